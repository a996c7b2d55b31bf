// Runs that end in the error trap: the error screen, the error log line, what
// the report holds and the exit status.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "driver/run_fixture.h"

namespace tervalis::testing {
namespace {

struct failure_case {
  const char* name;
  std::function<void(run_folder&)> setup;
  std::vector<std::string> screen;
  std::string log_text;
  std::string report;  // what Tervalis.PCB holds afterwards
  std::vector<std::string> arguments = {"tervalis.cfg"};
};

TEST(Failures, EndInTheErrorTrap) {
  const std::vector<std::string> net = fixture_lines("net_20.txt");
  std::vector<std::string> net_with_bad_line = net;
  // Line 15 of 20, the seventh listed: its packet counts have no blank between them.
  net_with_bad_line[14] = "05-Jul-94  00:00-00:20  netcom.com  7012345678901234 12604911   1702cps";

  const std::vector<failure_case> cases = {
      {"configuration missing",
       [](run_folder&) {},
       known_error_screen("53", "Meaning : File not found"),
       "Error code [ 53]  ",
       old_report,
       {"missing.cfg"}},
      {"configuration of eight lines",
       [](run_folder& run) {
         run.write_lines("tervalis.cfg", {"NET", "UUPCB.DBF", "LEAVE.OUT", "12", "BBS", "", "Tervalis.PCB", "X"});
       },
       known_error_screen("62", "Meaning : Input past end of file"), "Error code [ 62]  ", old_report},
      {"post log missing, before line 4 is converted",
       [](run_folder& run) {
         std::filesystem::remove(run.file("POSTLOG"));
         run.write_configuration({"99999"});
       },
       known_error_screen("53", "Meaning : File not found"), "Error code [ 53]  ", old_report},
      {"NET file missing", [](run_folder& run) { std::filesystem::remove(run.file("NET")); },
       known_error_screen("53", "Meaning : File not found"), "Error code [ 53]  ", old_report},
      {"line 4 beyond 16 bits", [](run_folder& run) { run.write_configuration({"32767.5"}); },
       known_error_screen("6", "Meaning : Overflow - Send Haskerby a copy of your NET file"),
       "Error 6 - Send Haskerby a copy of your NET file : ", old_report},
      {"line 7 naming the NET file",
       [](run_folder& run) {
         run.write_configuration({"12", "X", "net"});
       },
       {"Unknown error code [ 55 ] please notify author"},
       "Unknown error code [ 55] please notify author",
       old_report},
      {"a listed line without a blank in its packet fields",
       [&](run_folder& run) { run.write_net(net_with_bad_line); },
       {"Unknown error code [ 5 ] please notify author"},
       "Unknown error code [ 5] please notify author",
       golden_lines("twelve_of_twenty.txt", 6 + 6)},
      {"line 4 negative", [](run_folder& run) { run.write_configuration({"-1"}); },
       known_error_screen("62", "Meaning : Input past end of file"), "Error code [ 62]  ",
       golden_lines("twelve_of_twenty.txt", 6)},
      {"empty NET file with entries to keep", [](run_folder& run) { run.write_net({}); },
       known_error_screen("62", "Meaning : Input past end of file"), "Error code [ 62]  ",
       golden_lines("twelve_of_twenty.txt", 6)},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.name);
    run_folder run;
    write_failure_case_start(run, net);
    c.setup(run);
    const std::string net_before = file_exists(run.file("NET")) ? read_file(run.file("NET")) : "";
    const run_result result = run.run(c.arguments);
    EXPECT_EQ(result.exit_status, exit_failed);
    EXPECT_EQ(screen_rows(result.output), c.screen);
    EXPECT_EQ(run.error_log(), pinned_log_line(c.log_text));
    EXPECT_EQ(run.report(), c.report);
    if (!net_before.empty()) {
      EXPECT_EQ(read_file(run.file("NET")), net_before) << "the NET file is only read";
    }
  }
}

TEST(Failures, EachFailedRunAppendsOneLogLine) {
  run_folder run;
  ASSERT_EQ(run.run({"missing.cfg"}).exit_status, exit_failed);
  run.write_configuration({"12", "X", "report.pcb"});
  ASSERT_EQ(run.run().exit_status, exit_failed);  // the post log is missing
  EXPECT_EQ(run.error_log(), pinned_log_line("Error code [ 53]  ") + pinned_log_line("Error code [ 53]  "));
}

TEST(Failures, ErrorInsideTheTrapShowsTheStandardTextAndEndsTheRun) {
  run_folder run;
  // The error log cannot be opened for appending.
  std::filesystem::create_directory(run.file("Tervalis.err"));
  const run_result before_any_panel = run.run({"missing.cfg"});
  EXPECT_EQ(before_any_panel.exit_status, exit_failed);
  EXPECT_EQ(screen_rows(before_any_panel.output), std::vector<std::string>{"Path/File access error"});

  // After the panels the screen keeps them; the second panel leaves the
  // cursor on row 14, so the text starts row 15, over the version banner.
  run.write_standard_post_log();
  const run_result after_the_panels = run.run();
  EXPECT_EQ(after_the_panels.exit_status, exit_failed);
  std::vector<std::string> expected = screen_rows(read_test_file("golden/screen_twelve_of_twenty.txt"));
  for (int row : {3, 4, 5, 9}) expected[row - 1] = expected[7];  // before the messages: empty panel rows
  expected[9] = expected[7];
  expected[14] = "Path/File access error" + std::string(56, ' ') + "│";
  EXPECT_EQ(screen_rows(after_the_panels.output), expected);
  EXPECT_TRUE(std::filesystem::is_directory(run.file("Tervalis.err")));
}

}  // namespace
}  // namespace tervalis::testing
