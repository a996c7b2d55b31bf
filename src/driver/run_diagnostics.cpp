/*
 * Puts a run's failures, warnings and notices into words and adds them to run.messages, and builds
 * the texts for a run that has to wait. Each failure or warning is worded by the describe
 * functions, with the current directory asked for anew for that line. Notices pile up in
 * run.notices until tell_notices turns them into warnings; tell_failure does that first, so they
 * stand before the failure. The waiting texts are only returned and change nothing in the run.
 */
#include "driver/run_diagnostics.h"

#include <chrono>
#include <string>
#include <utility>

#include "driver/run_context.h"
#include "errors/diagnostic.h"
#include "os/system_calls.h"

namespace tervalis {

namespace {

// Relative paths are shown from here; "" when it cannot be told.
std::string current_directory() {
  std::string here;
  // With "" absolute_path gives a relative path back unchanged, so a failed lookup costs the
  // message its folder and nothing else.
  return system_calls::current_directory(here) ? here : std::string();
}

}  // namespace

file_role configuration_file_role(const run_context& run) {
  return {"configuration file", 0, run.typed_configuration_name};
}

error_context configured_file(const run_context& run, const file_role& file) {
  error_context named;
  named.role = file.role;
  named.configuration_line = file.configuration_line;
  named.name_as_written =
      file.configuration_line == 0 ? file.name_as_written : run.config.lines[file.configuration_line - 1];
  return named;
}

void tell_failure(run_context& run, int error_number, const error_context& context) {
  tell_notices(run);
  run.messages.add_diagnostic(describe_failure(error_number, context, current_directory()));
}

void tell_warning(run_context& run, const error_context& file, std::string_view reason) {
  run.messages.add_warning(describe_warning(file, reason, current_directory()));
}

std::string waiting_for_input(const error_context& file) {
  return "waiting for " + describe_file(file, current_directory()) + ": nothing has come from it for " +
         std::to_string(slow_input_notice_milliseconds / 1000) +
         " seconds; other runs on this configuration and its report wait too";
}

namespace {

// The file a wait is for, as the wait's line names it.
std::string waited_for_file(const file_role& role, const std::string& name_as_written) {
  // A file held by its name is the report.
  if (role.role.empty() || role.configuration_line == report_file_role.configuration_line) {
    return "report " + quoted_name(name_as_written);
  }
  // The configuration file is named as typed.
  if (role.configuration_line == 0 && !role.name_as_written.empty()) {
    return role.role + " " + quoted_name(role.name_as_written);
  }
  return role.role + " " + quoted_name(name_as_written);
}

std::string giving_up_after_the_wait() {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(run_lock_wait).count();
  return "; giving up after " + std::to_string(seconds) + " seconds";
}

}  // namespace

std::string waiting_for_another_run(const file_role& role, const std::string& name_as_written,
                                    std::optional<long> holder) {
  std::string text = "waiting for another run";
  // Tests that a number is there, not that it differs from 0.
  if (holder) text += " (process " + std::to_string(*holder) + ")";
  return text + " to finish with " + waited_for_file(role, name_as_written) + giving_up_after_the_wait();
}

std::string waiting_for_sharing(const file_role& role, const std::string& name_as_written) {
  return "waiting for another program to close " + waited_for_file(role, name_as_written) +
         ", which it holds open without sharing" + giving_up_after_the_wait();
}

void tell_notices(run_context& run) {
  // The list is emptied before the first notice is told, so none is told twice, and the loop runs
  // over its own copy whatever happens to run.notices meanwhile.
  for (const channel_table::notice& notice : std::exchange(run.notices, {})) {
    switch (notice.what) {
      case channel_table::notice::kind::linux_line_ends:
        tell_warning(run, notice.file, "it has Linux line ends, so it reads as one line; convert it with unix2dos");
        break;
    }
  }
}

}  // namespace tervalis
