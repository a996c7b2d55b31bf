#include "driver/run.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/configuration.h"
#include "driver/error_trap.h"
#include "driver/exit_status.h"
#include "driver/net_file_count.h"
#include "driver/report_collision.h"
#include "driver/run_diagnostics.h"
#include "errors/diagnostic.h"
#include "errors/dos_error.h"
#include "files/dos_path.h"
#include "report/layout.h"
#include "report/mail_run.h"
#include "report/newsgroup_directory.h"
#include "report/posting.h"
#include "report/report_figures.h"
#include "screen/run_screens.h"
#include "screen/usage_screen.h"
#include "values/number.h"
#include "values/text.h"

namespace tervalis {

namespace {

// A failure that is not a numbered error still has to reach the trap: text
// memory running out is error 14, anything else an error without a text.
constexpr int internal_error = 51;

// A post log of exactly six lines gets one empty line appended. Held while
// it is counted and appended to, so that runs on other configurations
// naming it append one line between them, not one each.
void apply_post_log_rule(run_context& context) {
  channel_table& files = context.files;
  const std::string& post_log = context.config.post_log();
  files.open(post_log, post_log_count_channel, open_mode::reading, post_log_role);
  const std::optional<file_identity> held = files.hold_until_let_go(post_log_count_channel, run_lock_wait);
  const auto let_go = [&] {
    if (held) files.let_go(*held);
  };
  try {
    // Seven lines tell as much as the whole log: what lies past them is
    // never read.
    const auto count = static_cast<std::int32_t>(files.skip_lines(post_log_count_channel, 7));
    files.close(post_log_count_channel);
    if (count == 6) {
      files.open(post_log, post_log_count_channel, open_mode::appending, post_log_role);
      files.write_line(post_log_count_channel, "");
      files.close(post_log_count_channel);
      tell_warning(context, configured_file(context, post_log_role),
                   "it had six lines, so an empty line was appended to it");
    }
  } catch (...) {
    let_go();
    throw;
  }
  let_go();
}

// Another run on a configuration naming this report goes first, before
// anything of this run is read or written; a report that does not exist
// yet, or cannot be opened, is held once it is created.
void hold_the_report(run_context& context) {
  adding_context([&] { context.files.hold_existing_file_for_the_run(context.config.report_file(), run_lock_wait); },
                 [](dos_error& failure) {
                   failure.context().channel = mail_run_report_channel;
                   name_the_file(failure.context(), report_file_role);
                 });
}

// Runs `step`, turning every failure into the error it stands for.
// True when the step returned; false after an error, with it set.
template <typename Step>
bool run_catching(Step step, int& exit_status, dos_error& failure) {
  try {
    exit_status = step();
    return true;
  } catch (const dos_error& error) {
    failure = error;
  } catch (const std::bad_alloc&) {
    failure = dos_error(out_of_string_space);
  } catch (const std::length_error&) {
    failure = dos_error(out_of_string_space);
  } catch (...) {
    failure = dos_error(internal_error);
  }
  return false;
}

}  // namespace

// Line 4 as a 16-bit number. A failure names line 4 of the configuration
// file and, beyond the range, says so in words an operator acts on.
std::int16_t entries_to_keep(const run_context& context) {
  const std::string& text = context.config.entries_to_keep();
  return adding_context([&] { return round_to_16(number_value(text)); },
                        [&](dos_error& failure) {
                          error_context& where = failure.context();
                          std::string rule = std::move(where.broken_rule);
                          if (failure.number() == overflow) {
                            const bool negative = trim_leading(text).starts_with('-');
                            rule = "\"" + text + "\" is " +
                                   (negative ? "less than -32768, the least line 4 can hold"
                                             : "more than 32767, the most mail runs that can be listed");
                          }
                          where = configured_file(context, configuration_file_role(context));
                          where.line_number = 4;
                          where.broken_rule = std::move(rule);
                        });
}

// The last N lines are listed; more than the file has skips one line, not
// none, and leaves the first line out.
std::int32_t lines_to_skip(run_context& context, std::int32_t net_line_count, std::int16_t entries) {
  std::int32_t skip = wrapping_add_32(net_line_count, -static_cast<std::int32_t>(entries));
  if (skip < 0) {
    skip = 1;
    if (net_line_count > 0) {
      tell_warning(context, configured_file(context, net_file_role),
                   "it has " + std::to_string(net_line_count) + (net_line_count == 1 ? " line" : " lines") +
                       ", fewer than the " + std::to_string(entries) +
                       " that line 4 asks for, so its first line is not listed");
    }
  }
  return skip;
}

void refuse_a_report_over_an_input(const run_context& context, const std::string& configuration_path) {
  if (const std::optional<report_collision> collision =
          input_the_report_would_overwrite(context.config, configuration_path)) {
    error_context where = configured_file(context, report_file_role);
    where.resolved_path = collision->report_path;
    where.broken_rule = "it is " + collision->input + ", which emptying the report would destroy";
    throw dos_error(file_already_open, std::move(where));
  }
}

void tell_an_unread_database(run_context& context, const std::string& database_failure) {
  error_context database = configured_file(context, gateway_database_role);
  // A database that is not there is told with where it was looked for.
  if (database_failure == std::strerror(ENOENT)) {
    database.system_error = ENOENT;
    try_resolve_dos_path(context.config.gateway_database(), database.resolved_path);
  }
  tell_warning(context, database, database_failure + ", so the newsgroup directory is empty");
}

void refuse_a_json_file_over_a_run_file(const run_context& context, const std::string& configuration_path) {
  if (context.json_file.empty()) return;
  const std::optional<std::string> replaced = run_file_the_json_would_replace(
      context.config, configuration_path, context.configuration_read, context.json_file);
  if (!replaced) return;
  error_context where;
  where.role = "JSON file";
  where.name_as_written = context.json_file;
  where.broken_rule = "it is " + *replaced + ", which writing the figures would replace";
  throw dos_error(file_already_open, std::move(where));
}

void run_sequence(run_context& context, const std::string& configuration_path) {
  channel_table& files = context.files;
  screen& display = context.display;
  const configuration& config = context.config;

  read_configuration(context, configuration_path);
  hold_the_report(context);
  refuse_a_json_file_over_a_run_file(context, configuration_path);
  apply_post_log_rule(context);
  // What a count noticed stands before what the run warns of later.
  tell_notices(context);
  opening_screen(display);

  std::int16_t entries = 0;
  const auto count_the_net_file = [&] {
    const net_file_count net_count = count_net_file(files, config.net_file(), net_channel, net_file_role);
    tell_notices(context);
    // Open again, so that the section starts at the first line (or, the file
    // unchanged, at a line counted before the first listed one).
    files.open(config.net_file(), net_channel, open_mode::reading, net_file_role);
    entries = entries_to_keep(context);
    return start_near_first_listed_line(files, net_channel, net_count,
                                        lines_to_skip(context, net_count.lines, entries));
  };
  std::int32_t skip = count_the_net_file();

  // Emptying the report must not destroy one of the inputs; the NET file,
  // open on channel 1, is refused by the opening itself.
  refuse_a_report_over_an_input(context, configuration_path);
  // From here on the report has lost its old content. The NET file is the
  // one file open then.
  adding_context(
      [&] { files.open(config.report_file(), mail_run_report_channel, open_mode::writing, report_file_role); },
      [](dos_error& failure) {
        if (failure.number() == file_already_open) failure.context().broken_rule = report_is_the_net_file;
      });
  // A run on another configuration naming this report goes first. When the
  // report did not exist until then and this run had to wait, the NET file
  // is counted again: it is read as it is once the report is held.
  if (files.hold_for_the_run(mail_run_report_channel, run_lock_wait) == lock_outcome::taken_after_waiting) {
    files.close(net_channel);
    skip = count_the_net_file();
  }
  context.report_incomplete.store(true);
  files.close(mail_run_report_channel);
  report_header_message(display, config.report_file());

  files.open(config.report_file(), mail_run_report_channel, open_mode::appending, report_file_role);
  // A negative line 4 asks to skip more lines than the NET file has.
  adding_context(
      [&] { mail_run_section(context, net_channel, mail_run_report_channel, skip); },
      [&](dos_error& failure) {
        std::string& rule = failure.context().broken_rule;
        if (entries < 0 && failure.number() == input_past_end_of_file && failure.context().channel == net_channel) {
          rule = "line 4 is negative, so " + std::to_string(skip) + " lines are to be skipped, but " + rule;
        }
      });
  mail_run_done(display, config.report_file());

  // Line 8 adds the newsgroup directory ("Y") and the posting statistics
  // ("Y" or "N"), written on a channel of their own.
  int footer_channel = mail_run_report_channel;
  const std::string& choice = config.newsgroup_choice();
  if (choice == "N" || choice == "Y") {
    files.close(mail_run_report_channel);
    files.open(config.report_file(), report_channel, open_mode::appending, report_file_role);
    footer_channel = report_channel;
    if (choice == "Y") {
      const std::string database_failure = newsgroup_directory(context, report_channel, config.gateway_database(),
                                                               context.exclusions, config.exclusion_file());
      if (!database_failure.empty()) tell_an_unread_database(context, database_failure);
    }
    posting_section(context, report_channel, config.post_log(), post_log_role, context.exclusions,
                    config.exclusion_file());
    stop_watching(context.exclusions);
  }
  files.write_line(footer_channel, "");
  files.write_line(footer_channel, footer_line());
  files.close_all();
  context.report_incomplete.store(false);
  display.place_cursor(22, 1);
}

namespace {

// The last line told on standard error, without "tervalis: ".
std::string last_line_told(const run_context& context) {
  const std::vector<std::string>& lines = context.messages.lines();
  if (lines.empty()) return "";
  constexpr std::string_view prefix = "tervalis: ";
  const std::string& last = lines.back();
  return last.starts_with(prefix) ? last.substr(prefix.size()) : last;
}

// The run with the error trap in force; the failure's number and line go to
// `failure_told` when one ended it.
int execute_run_and_trap(run_context& context, const std::string& command,
                         std::optional<std::pair<int, std::string>>* failure_told) {
  int exit_status = exit_failed;
  dos_error failure(0);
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
      exit_status, failure);
  tell_notices(context);
  if (returned) return exit_status;
  tell_failure(context, failure.number(), failure.context());
  if (failure_told) *failure_told = std::make_pair(failure.number(), last_line_told(context));

  // The trap is entered once; what fails inside it is not trapped again.
  dos_error untrapped(0);
  const bool trapped = run_catching(
      [&] {
        error_trap(context, failure.number());
        return exit_failed;
      },
      exit_status, untrapped);
  if (trapped) return exit_status;
  tell_failure(context, untrapped.number(), untrapped.context());
  try {
    untrapped_error(context, untrapped.number());
  } catch (...) {
    // Nothing is left to tell the user with; the status still says it failed.
  }
  return exit_failed;
}

// The figures of the run just ended into the --json file: every figure
// after a completed run, the failure object after a failed one (unless the
// file is one of the run's own). A file that cannot be written is told on
// standard error and fails the run.
int write_figures(run_context& context, report_figures& figures, const std::string& command, int exit_status,
                  std::optional<std::pair<int, std::string>> failure) {
  if (exit_status == exit_usage) return exit_status;
  bool written = true;
  if (!failure) {
    written = figures.completed();
  } else {
    if (run_file_the_json_would_replace(context.config, command, context.configuration_read, context.json_file)) {
      return exit_status;
    }
    written = figures.failed(failure->first, failure->second);
  }
  if (written) return exit_status;
  error_context file;
  file.role = "JSON file";
  file.name_as_written = context.json_file;
  std::string why = "it cannot be written: " + std::string(std::strerror(figures.failure()));
  if (!failure) why += "; the report itself is complete";
  context.messages.add_diagnostic(describe_file(file, "") + ": " + why);
  return exit_failed;
}

}  // namespace

int execute_run(run_context& context, const std::string& command) {
  if (context.json_file.empty()) return execute_run_and_trap(context, command, nullptr);
  report_figures figures(context.json_file);
  context.figures = &figures;
  std::optional<std::pair<int, std::string>> failure;
  const int exit_status = execute_run_and_trap(context, command, &failure);
  context.figures = nullptr;
  return write_figures(context, figures, command, exit_status, std::move(failure));
}

}  // namespace tervalis
