#include "driver/run.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "driver/configuration.h"
#include "errors/dos_error.h"
#include "errors/error_trap.h"
#include "report/layout.h"
#include "report/mail_run.h"
#include "report/newsgroup_directory.h"
#include "report/posting.h"
#include "screen/panel.h"
#include "screen/usage_screen.h"
#include "textio/number.h"
#include "textio/run_end.h"
#include "textio/text.h"

namespace tervalis {

namespace {

// A failure that is not a numbered error still has to reach the trap: text
// memory running out is error 14, anything else an error without a text.
constexpr int internal_error = 51;

// The number of lines the line reading finds, read on `channel` and closed.
std::int32_t count_lines(channel_table& files, const std::string& path, int channel) {
  files.open(path, channel, open_mode::reading);
  // Counted in 32 bits, wrapping like every other count.
  const auto count = static_cast<std::int32_t>(files.skip_lines(channel, std::numeric_limits<std::int64_t>::max()));
  files.close(channel);
  return count;
}

// A post log of exactly six lines gets one empty line appended.
void apply_post_log_rule(channel_table& files, const std::string& post_log) {
  if (count_lines(files, post_log, post_log_count_channel) != 6) return;
  files.open(post_log, post_log_count_channel, open_mode::appending);
  files.write_line(post_log_count_channel, "");
  files.close(post_log_count_channel);
}

void paint_opening_screen(screen& display) {
  panel_parameters outer{1, 78, 16, 1, 14, 3, 1, 1, "", 0, 8, 8};
  panel(display, outer);
  display.set_colours(11, 3);
  display.place_cursor(15, 4);
  display.show_text(std::string("Tervalis ") + version_text, true);
  panel_parameters inner{2, 74, 12, 3, 14, 4, 2, 1, "", 1, 8, 8};
  panel(display, inner);
}

// The last N lines are listed; more than the file has skips one line, not
// none.
std::int32_t lines_to_skip(std::int32_t net_line_count, const std::string& entries_to_keep) {
  const std::int16_t entries = round_to_16(number_value(entries_to_keep));
  std::int32_t skip = wrapping_add_32(net_line_count, -static_cast<std::int32_t>(entries));
  if (skip < 0) skip = 1;
  return skip;
}

void show_completion(screen& display, const std::string& report_file) {
  display.set_colours(14, 4);
  display.place_cursor(5, 4);
  display.show_text("Copyright notice - printed to outfile", true);
  display.set_colours(14, 4);
  display.place_cursor(9, 4);
  display.show_text("All done ! - " + upper_case(report_file), false);
  display.show_text(" has been created", true);
  display.set_colours(14, 4);
  display.place_cursor(10, 3);
  // Across the second panel (width 74), edge to edge.
  display.show_text(panel_divider(74), true);
  display.set_colours(7, 0);
  display.place_cursor(14, 1);
}

[[noreturn]] void show_usage(run_context& context, int exit_status) {
  usage_screen(context.display);
  end_the_run(context.files, exit_status);
}

bool asks_for_help(const std::string& command) {
  return command == "--HELP" || command == "-H" || command == "/?";
}

// Runs `step`, turning every failure into the error number it stands for.
// Returns the status of a run that ended, or nothing after an error.
template <typename Step>
bool run_catching(Step step, int& exit_status, int& error_number) {
  try {
    step();
  } catch (const run_ended& ended) {
    exit_status = ended.exit_status;
    return true;
  } catch (const dos_error& error) {
    error_number = error.number();
  } catch (const std::bad_alloc&) {
    error_number = out_of_string_space;
  } catch (const std::length_error&) {
    error_number = out_of_string_space;
  } catch (...) {
    error_number = internal_error;
  }
  return false;
}

}  // namespace

void run_sequence(run_context& context, const std::string& configuration_path) {
  channel_table& files = context.files;
  screen& display = context.display;
  const configuration& config = context.config;

  read_configuration(context, configuration_path);
  apply_post_log_rule(files, config.post_log());
  paint_opening_screen(display);

  const std::int32_t net_line_count = count_lines(files, config.net_file(), net_channel);
  // Open again, so that the section starts at the first line.
  files.open(config.net_file(), net_channel, open_mode::reading);
  const std::int32_t skip = lines_to_skip(net_line_count, config.entries_to_keep());

  // From here on the report has lost its old content.
  files.open(config.report_file(), mail_run_report_channel, open_mode::writing);
  files.close(mail_run_report_channel);

  display.set_colours(14, 4);
  display.place_cursor(3, 4);
  display.show_text("PCB @X header - printed to ", false);
  display.show_text(config.report_file(), true);
  display.set_colours(0, 7);

  files.open(config.report_file(), mail_run_report_channel, open_mode::appending);
  mail_run_section(context, skip);
  show_completion(display, config.report_file());

  const std::string& choice = config.newsgroup_choice();
  if (choice == "N" || choice == "Y") {
    files.close(mail_run_report_channel);
    files.open(config.report_file(), report_channel, open_mode::appending);
    if (choice == "Y") newsgroup_directory(context);  // continues into the posting statistics
    posting_section(context);
  }
  files.write_line(mail_run_report_channel, "");
  files.write_line(mail_run_report_channel, footer_line());
  files.close_all();
  display.place_cursor(22, 1);
  end_the_run(files, exit_completed);
}

int execute_run(run_context& context, const std::string& command) {
  int exit_status = exit_failed;
  int error_number = 0;
  const bool ended = run_catching(
      [&] {
        context.display.clear();
        if (command.empty()) show_usage(context, exit_usage);
        if (asks_for_help(command)) show_usage(context, exit_completed);
        run_sequence(context, command);
      },
      exit_status, error_number);
  if (ended) return exit_status;

  // The trap is entered once; what fails inside it is not trapped again.
  int untrapped_number = 0;
  if (run_catching([&] { error_trap(context, error_number); }, exit_status, untrapped_number)) {
    return exit_status;
  }
  try {
    untrapped_error(context, untrapped_number);
  } catch (...) {
    // Nothing is left to tell the user with; the status still says it failed.
  }
  return exit_failed;
}

}  // namespace tervalis
