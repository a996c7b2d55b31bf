// One whole run of the program's run sequence in a process of its own, for
// the countdown fault tests: the fault seam reads its plan from the
// environment once per process, so each failing call needs a fresh one.
// child_run.cpp makes the process with fork on POSIX systems,
// child_run_win32.cpp starts the test program again on Windows.
#ifndef TERVALIS_TESTS_DRIVER_CHILD_RUN_H
#define TERVALIS_TESTS_DRIVER_CHILD_RUN_H

#include <optional>
#include <string>
#include <vector>

#include "driver/run.h"
#include "driver/run_context.h"
#include "driver/run_fixture.h"
#include "os/system_calls.h"
#include "screen/text_screen.h"

namespace tervalis::testing {

struct child_run {
  bool finished = false;            // execute_run returned and the child reported
  std::string ending;               // how the child ended when it did not finish (a signal, an exit code)
  int exit_status = -1;             // what execute_run returned
  long calls = 0;                   // I/O calls the seam counted
  std::vector<std::string> screen;  // 25 rows of 80 bytes
  std::optional<std::string> report;
  std::string error_log;  // "" when there is none
};

// One whole run in a child process in `folder`, with the clock pinned and
// the Nth call of the seam failing with `error_name` (fail_at 0: no
// failure).
child_run run_in_child(const std::string& folder, long fail_at, const std::string& error_name);

// In the child, with the run's folder current and the fault plan in the
// environment: the run made, and what the parent reads of it: the exit
// status and the calls counted on a line, then the screen's cells.
inline std::string run_in_this_process() {
  run_context context;
  context.clock = pinned_reading;
  const int status = execute_run(context, "tervalis.cfg");
  std::string message = std::to_string(status) + " " + std::to_string(system_calls::calls_counted()) + "\n";
  for (int row = 1; row <= tervalis::screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column)
      message.push_back(static_cast<char>(context.display.cell(row, column).character));
  }
  return message;
}

// In the parent, once the child has ended: its message (when it ended
// normally) and the files the run left in `folder`.
inline child_run child_run_from(bool ended_normally, const std::string& ending, const std::string& message,
                                const std::string& folder) {
  child_run result;
  const std::size_t line_end = message.find('\n');
  if (ended_normally && line_end != std::string::npos &&
      message.size() == line_end + 1 + tervalis::screen_rows * screen_columns) {
    result.finished = true;
    result.exit_status = std::stoi(message.substr(0, message.find(' ')));
    result.calls = std::stol(message.substr(message.find(' ') + 1));
    for (int row = 0; row < tervalis::screen_rows; ++row)
      result.screen.push_back(message.substr(line_end + 1 + row * screen_columns, screen_columns));
  } else {
    result.ending = ended_normally ? "a message of " + std::to_string(message.size()) + " bytes" : ending;
  }
  const std::string report_path = folder + "/Tervalis.PCB";
  if (file_exists(report_path)) result.report = read_file(report_path);
  const std::string log_path = folder + "/Tervalis.err";
  if (file_exists(log_path)) result.error_log = read_file(log_path);
  return result;
}

}  // namespace tervalis::testing

#endif
