#include "driver/run.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "driver/configuration.h"
#include "driver/exit_status.h"
#include "errors/error_trap.h"
#include "report/layout.h"
#include "report/mail_run.h"
#include "report/newsgroup_directory.h"
#include "report/posting.h"
#include "screen/run_screens.h"
#include "screen/usage_screen.h"
#include "textio/number.h"
#include "textio/dos_error.h"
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

// The last N lines are listed; more than the file has skips one line, not
// none.
std::int32_t lines_to_skip(std::int32_t net_line_count, const std::string& entries_to_keep) {
  const std::int16_t entries = round_to_16(number_value(entries_to_keep));
  std::int32_t skip = wrapping_add_32(net_line_count, -static_cast<std::int32_t>(entries));
  if (skip < 0) skip = 1;
  return skip;
}

// Runs `step`, turning every failure into the error number it stands for.
// True when the step returned; false after an error, with its number set.
template <typename Step>
bool run_catching(Step step, int& exit_status, int& error_number) {
  try {
    exit_status = step();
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
  opening_screen(display);

  const std::int32_t net_line_count = count_lines(files, config.net_file(), net_channel);
  // Open again, so that the section starts at the first line.
  files.open(config.net_file(), net_channel, open_mode::reading);
  const std::int32_t skip = lines_to_skip(net_line_count, config.entries_to_keep());

  // From here on the report has lost its old content.
  files.open(config.report_file(), mail_run_report_channel, open_mode::writing);
  files.close(mail_run_report_channel);
  report_header_message(display, config.report_file());

  files.open(config.report_file(), mail_run_report_channel, open_mode::appending);
  mail_run_section(context, net_channel, mail_run_report_channel, skip);
  mail_run_done(display, config.report_file());

  // Line 8 adds the newsgroup directory ("Y") and the posting statistics
  // ("Y" or "N"), written on a channel of their own.
  int footer_channel = mail_run_report_channel;
  const std::string& choice = config.newsgroup_choice();
  if (choice == "N" || choice == "Y") {
    files.close(mail_run_report_channel);
    files.open(config.report_file(), report_channel, open_mode::appending);
    footer_channel = report_channel;
    if (choice == "Y") {
      newsgroup_directory(context, report_channel, config.gateway_database(), context.exclusions,
                          config.exclusion_file());
    }
    posting_section(context, report_channel, config.post_log(), context.exclusions, config.exclusion_file());
  }
  files.write_line(footer_channel, "");
  files.write_line(footer_channel, footer_line());
  files.close_all();
  display.place_cursor(22, 1);
}

int execute_run(run_context& context, const std::string& command) {
  int exit_status = exit_failed;
  int error_number = 0;
  const bool returned = run_catching(
      [&] {
        context.display.clear();
        if (command.empty()) {
          usage_screen(context.display);
          return exit_usage;
        }
        run_sequence(context, command);
        return exit_completed;
      },
      exit_status, error_number);
  if (returned) return exit_status;

  // The trap is entered once; what fails inside it is not trapped again.
  int untrapped_number = 0;
  const bool trapped = run_catching(
      [&] {
        error_trap(context, error_number);
        return exit_failed;
      },
      exit_status, untrapped_number);
  if (trapped) return exit_status;
  try {
    untrapped_error(context, untrapped_number);
  } catch (...) {
    // Nothing is left to tell the user with; the status still says it failed.
  }
  return exit_failed;
}

}  // namespace tervalis
