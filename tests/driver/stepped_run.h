// A whole run made in this process, in its folder, under a given clock and
// on a steady time that moves only while the run pauses, by each pause at
// once: a minute of waiting for another run or program takes no time.
#ifndef TERVALIS_TESTS_DRIVER_STEPPED_RUN_H
#define TERVALIS_TESTS_DRIVER_STEPPED_RUN_H

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "driver/run.h"
#include "driver/run_context.h"
#include "driver/run_diagnostics.h"
#include "terminal/standard_error.h"
#include "terminal/terminal.h"

namespace tervalis::testing {

// What the run left: its exit status, its final screen as printed, its
// standard error (as written where it is a file) and how long its clock
// says it waited.
struct run_in_this_process {
  int exit_status = -1;
  std::string screen;
  std::string errors;
  std::chrono::steady_clock::duration waited{};
};

// The run of the folder's TERVALIS.CFG (typed as "tervalis.cfg"). Its waits
// are told as the program's entry tells them: at once, before the run's
// own lines.
inline run_in_this_process run_on_stepped_time(const std::filesystem::path& folder, const clock_source& clock) {
  auto moved = std::make_shared<std::chrono::steady_clock::duration>();
  const auto start = std::chrono::steady_clock::now();
  run_context context;
  context.clock = clock;
  context.time.now = [start, moved] { return start + *moved; };
  context.time.sleep_for = [moved](std::chrono::steady_clock::duration pause, const std::stop_token&) {
    *moved += pause;
  };
  context.typed_configuration_name = "tervalis.cfg";
  standard_error_lines waits;
  context.files.tell_lock_waits({[&waits](const file_role& role, const std::string& name, std::optional<long> holder) {
                                   waits.add_diagnostic(waiting_for_another_run(role, name, holder));
                                 },
                                 {},
                                 [&waits](const file_role& role, const std::string& name) {
                                   waits.add_diagnostic(waiting_for_sharing(role, name));
                                 }});
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  run_in_this_process result;
  result.exit_status = execute_run(context, "TERVALIS.CFG");
  std::filesystem::current_path(previous);
  result.screen = screen_as_text(context.display);
  result.errors = standard_error_bytes(waits.lines(), {}) + standard_error_bytes(context.messages.lines(), {});
  result.waited = *moved;
  return result;
}

}  // namespace tervalis::testing

#endif  // TERVALIS_TESTS_DRIVER_STEPPED_RUN_H
