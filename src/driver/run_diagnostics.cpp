#include "driver/run_diagnostics.h"

#include <chrono>
#include <string>

#include "driver/run_context.h"
#include "errors/diagnostic.h"
#include "os/system_calls.h"
#include "report/exclusion.h"
#include "report/posting.h"

namespace tervalis {

namespace {

std::string_view role_of_line(int line) {
  switch (line) {
    case 0:
      return "configuration file";
    case 1:
      return "NET file";
    case 2:
      return "gateway database";
    case 3:
      return "exclusion file";
    case 7:
      return "report file";
    case 9:
      return "post log";
    default:
      return "file";
  }
}

// The configuration line of the file on `channel` at this point of the run;
// -1 when the channel has no fixed use.
int line_of_channel(const run_context& run, int channel) {
  switch (channel) {
    case net_channel:
      return run.channel_one_line;
    case mail_run_report_channel:
    case report_channel:
      return 7;
    case post_log_channel:
      return 9;
    case exclusion_channel:
      return 3;
    default:
      return -1;
  }
}

// Relative paths are shown from here; "" when it cannot be told.
std::string current_directory() {
  std::string here;
  return system_calls::current_directory(here) ? here : std::string();
}

}  // namespace

error_context configured_file(const run_context& run, int line) {
  error_context file;
  file.role = std::string(role_of_line(line));
  file.configuration_line = line;
  file.name_as_written = line == 0 ? run.typed_configuration_name : run.config.lines[line - 1];
  return file;
}

void name_the_file(const run_context& run, error_context& context) {
  if (!context.role.empty()) return;
  const int line = line_of_channel(run, context.channel);
  if (line < 0) return;
  const error_context file = configured_file(run, line);
  context.role = file.role;
  context.configuration_line = file.configuration_line;
  // The configuration file was opened under the upper-cased command text.
  if (line == 0) context.name_as_written = file.name_as_written;
}

void tell_failure(run_context& run, int error_number, error_context context) {
  tell_line_ends(run);
  name_the_file(run, context);
  run.messages.add_diagnostic(describe_failure(error_number, context, current_directory()));
}

void tell_warning(run_context& run, const error_context& file, std::string_view reason) {
  run.messages.add_warning(describe_warning(file, reason, current_directory()));
}

std::string waiting_for_input(const run_context& run, error_context file) {
  name_the_file(run, file);
  return "waiting for " + describe_file(file, current_directory()) + ": nothing has come from it for " +
         std::to_string(slow_input_notice_milliseconds / 1000) +
         " seconds; other runs on this configuration and its report wait too";
}

std::string waiting_for_another_run(const run_context& run, int channel, const std::string& name_as_written,
                                    std::optional<long> holder) {
  // Channel 1 holds the configuration file, then the post log; the report
  // is held by its name (channel 0) or on its own channels.
  std::string file = "report " + quoted_name(name_as_written);
  if (channel == configuration_channel && run.channel_one_line == 0) {
    file = "configuration file " + quoted_name(run.typed_configuration_name);
  } else if (channel == post_log_count_channel && run.channel_one_line == 9) {
    file = "post log " + quoted_name(name_as_written);
  }
  std::string text = "waiting for another run";
  if (holder) text += " (process " + std::to_string(*holder) + ")";
  text += " to finish with " + file;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(run_lock_wait).count();
  return text + "; giving up after " + std::to_string(seconds) + " seconds";
}

void tell_line_ends(run_context& run) {
  for (const channel_table::line_end_notice& notice : run.files.take_line_end_notices()) {
    error_context file;
    file.channel = notice.channel;
    file.name_as_written = notice.name_as_written;
    file.resolved_path = notice.resolved_path;
    name_the_file(run, file);
    tell_warning(run, file, "it has Linux line ends, so it reads as one line; convert it with unix2dos");
  }
}

}  // namespace tervalis
