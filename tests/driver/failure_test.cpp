// Runs that end in the error trap: the error screen, the error log line, what
// the report holds and the exit status.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "driver/failure_cases.h"
#include "driver/run_fixture.h"

namespace tervalis::testing {
namespace {

TEST(Failures, EndInTheErrorTrap) {
  const std::vector<std::string> net = failure_case_net();
  const std::vector<failure_case> cases = failure_table();
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.name);
    run_folder run;
    set_up_failure_case(run, c, net);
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
  std::vector<std::string> expected = golden_screen("screen_twelve_of_twenty.txt");
  for (int row : {3, 4, 5, 9}) expected[row - 1] = expected[7];  // before the messages: empty panel rows
  expected[9] = expected[7];
  expected[14] = "Path/File access error" + std::string(56, ' ') + "│";
  EXPECT_EQ(screen_rows(after_the_panels.output), expected);
  EXPECT_TRUE(std::filesystem::is_directory(run.file("Tervalis.err")));
}

}  // namespace
}  // namespace tervalis::testing
