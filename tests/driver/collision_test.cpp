// A report path that names one of the run's own files, or a terminal.
//
// The report is emptied and rewritten; when it is one of the inputs, that
// input would be lost (a report on the post log even reads back its own rows
// until the disk is full). Each such run must stop with 55 before anything
// is written, whichever name reaches the file: the exact name, another
// case, a hard link. A report on a terminal would send raw data bytes to it:
// 75 before writing.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "driver/fault_fixture.h"
#include "driver/run_fixture.h"

namespace tervalis::testing {
namespace {

const std::vector<std::string> input_names = {"tervalis.cfg", "NET", "POSTLOG", "UUPCB.DBF", "LEAVE.OUT"};

std::map<std::string, std::string> input_bytes(const run_folder& run) {
  std::map<std::string, std::string> bytes;
  for (const std::string& name : input_names) bytes[name] = read_file(run.file(name));
  return bytes;
}

// The inputs whose bytes differ from `before`, by name.
std::string changed_inputs(const std::map<std::string, std::string>& before, const run_folder& run) {
  std::string changed;
  for (const auto& [name, bytes] : input_bytes(run)) {
    if (bytes != before.at(name)) changed += " " + name;
  }
  return changed;
}

// The run under the pinned clock, stopped after two minutes and unable to
// write files beyond 8 MiB: the faults tested here once filled the disk.
run_result bounded_run(const run_folder& run) {
  std::vector<std::string> command = {"-c", "ulimit -f 16384 && exec /usr/bin/timeout 120 \"$@\"", "sh"};
  for (const std::string& word : pinned_clock_command()) command.push_back(word);
  command.insert(command.end(), {tervalis_binary(), "tervalis.cfg"});
  // The preloaded library comes before a sanitizer's runtime.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string sanitizer_options =
      (sanitizer != nullptr ? std::string(sanitizer) + ":" : "") + "verify_asan_link_order=0";
  return run_program("/bin/sh", command, run.folder().path(), {{"ASAN_OPTIONS", sanitizer_options}});
}

struct collision_case {
  const char* report_line;  // line 7
  const char* link_to;      // when set, line 7 names a hard link to this input
};

TEST(Collisions, AReportThatIsOneOfTheInputsStopsTheRunWith55) {
  const std::vector<collision_case> cases = {
      {"tervalis.cfg", nullptr}, {"TERVALIS.CFG", nullptr}, {"LINK.PCB", "tervalis.cfg"}, {"NET", nullptr},
      {"net", nullptr},          {"LINK.PCB", "NET"},       {"POSTLOG", nullptr},         {"PostLog", nullptr},
      {"LINK.PCB", "POSTLOG"},   {"UUPCB.DBF", nullptr},    {"uupcb.dbf", nullptr},       {"LINK.PCB", "UUPCB.DBF"},
      {"LEAVE.OUT", nullptr},    {"Leave.Out", nullptr},    {"LINK.PCB", "LEAVE.OUT"},
  };
  for (const collision_case& c : cases) {
    SCOPED_TRACE(std::string("line 7 \"") + c.report_line + "\"" +
                 (c.link_to ? std::string(" linked to ") + c.link_to : ""));
    run_folder run;
    write_complete_run(run);
    set_configuration_line(run, 7, c.report_line);
    if (c.link_to != nullptr) {
      ASSERT_EQ(::link(run.file(c.link_to).c_str(), run.file(c.report_line).c_str()), 0);
    }
    const std::map<std::string, std::string> before = input_bytes(run);

    const run_result result = bounded_run(run);
    EXPECT_EQ(result.exit_status, exit_failed) << result.errors;
    EXPECT_EQ(run.error_log(), pinned_log_line(log_text_for(55)));
    EXPECT_EQ(screen_rows(result.output).at(0), screen_text_for(55));
    EXPECT_EQ(changed_inputs(before, run), "");
    EXPECT_TRUE(read_file(run.file("Tervalis.PCB")) == old_report);
  }
}

TEST(Collisions, AReportOnATerminalIsRefusedWith75BeforeAnythingIsWritten) {
  int controller = -1;
  int terminal = -1;
  ASSERT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  const std::string terminal_name = ::ttyname(terminal);
  run_folder run;
  write_complete_run(run);
  set_configuration_line(run, 7, terminal_name);
  const std::map<std::string, std::string> before = input_bytes(run);

  const run_result result = bounded_run(run);
  EXPECT_EQ(result.exit_status, exit_failed) << result.errors;
  EXPECT_EQ(run.error_log(), pinned_log_line(log_text_for(75)));
  EXPECT_EQ(changed_inputs(before, run), "");
  ::fcntl(controller, F_SETFL, O_NONBLOCK);
  char received[256];
  EXPECT_EQ(::read(controller, received, sizeof received), -1) << "the terminal received report bytes";
  EXPECT_EQ(errno, EAGAIN);
  ::close(terminal);
  ::close(controller);
}

TEST(Collisions, AReportOnTheNullDeviceStillCompletes) {
  run_folder run;
  write_complete_run(run);
  set_configuration_line(run, 7, "/dev/null");
  const run_result result = bounded_run(run);
  EXPECT_EQ(result.exit_status, exit_completed) << result.errors;
  EXPECT_EQ(run.error_log(), "");
}

}  // namespace
}  // namespace tervalis::testing
