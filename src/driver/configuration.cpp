#include "driver/configuration.h"

#include "driver/run_context.h"
#include "driver/run_diagnostics.h"
#include "values/text.h"

namespace tervalis {

void read_configuration(run_context& context, const std::string& path) {
  channel_table& files = context.files;
  files.open(path, configuration_channel, open_mode::reading, configuration_file_role(context));
  // Another run on this configuration goes first: its report, post log and
  // error log line stay whole.
  files.hold_for_the_run(configuration_channel, run_lock_wait);
  read_configuration_lines(context);
  files.close(configuration_channel);
  context.configuration_read = true;
}

void read_configuration_lines(run_context& context) {
  for (std::size_t index = 0; index < context.config.lines.size(); ++index) {
    context.config.lines[index] = context.files.read_line(configuration_channel);
    // y and n select like Y and N.
    if (index == 7) context.config.lines[index] = upper_case(context.config.lines[index]);
  }
}

}  // namespace tervalis
