// The viewer's -o output with each of its system calls made to fail in
// turn (a build with the fault seam: TERVALIS_FAIL_AT=N fails the Nth call):
// the target is either the new file whole or the old one untouched, the
// failure is one message and exit status 1, and nothing is left beside it.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tervalis::view {
namespace {

using tervalis::testing::fault_seam_built;
using tervalis::testing::read_file;
using tervalis::testing::run_program;
using tervalis::testing::run_result;
using tervalis::testing::started_program;
using tervalis::testing::temporary_folder;
using tervalis::testing::write_file;

// A report of `size` bytes or more, whose conversion is written in
// several pieces, codes and line ends across their boundaries.
std::string report_of_size(std::size_t size) {
  std::string report;
  for (int line = 0; report.size() < size; ++line) {
    report += "@X" + std::string(1, "0123456789ABCDEF"[line % 16]) + "Fline " + std::to_string(line) + "\r\n";
  }
  return report;
}

TEST(FaultCountdown, ViewerOutputFileIsWholeOrUntouched) {
  if (!fault_seam_built) GTEST_SKIP() << "needs the fault seam (the faults preset)";
  struct fault_case {
    const char* what;
    std::string report;
    int most_calls;     // more calls than its conversion makes
    const char* error;  // the failure's errno
    const char* reason;
  };
  const std::vector<fault_case> cases = {
      {"written at the end", "@X0Ca\r\n", 40, "EIO", "Input/output error"},
      // Failures between the pieces: a read after part of the output went
      // out, a write after part was read.
      {"written in pieces", report_of_size(400'000), 80, "EIO", "Input/output error"},
      {"written in pieces, the disk full", report_of_size(400'000), 80, "ENOSPC", "No space left on device"},
  };
  for (const fault_case& example : cases) {
    SCOPED_TRACE(example.what);
    temporary_folder folder;
    write_file(folder.file("r.pcb"), example.report);
    const run_result whole =
        run_program(started_program(TERVALIS_VIEW_BINARY), {"--to", "pcb", "r.pcb"}, folder.path());
    ASSERT_EQ(whole.exit_status, 0);
    int failures = 0;
    bool last_completed = false;
    for (int fail_at = 1; fail_at <= example.most_calls; ++fail_at) {
      SCOPED_TRACE("TERVALIS_FAIL_AT=" + std::to_string(fail_at));
      write_file(folder.file("out.pcb"), "old\r\n");
      const run_result run =
          run_program(started_program(TERVALIS_VIEW_BINARY), {"--to", "pcb", "-o", "out.pcb", "r.pcb"}, folder.path(),
                      {{"TERVALIS_FAIL_AT", std::to_string(fail_at)}, {"TERVALIS_FAIL_ERRNO", example.error}});
      const std::string out = read_file(folder.file("out.pcb"));
      last_completed = run.exit_status == 0;
      if (run.exit_status == 0) {
        // The call failed was one the viewer rides out (closing the file it
        // read, the status of a target that is replaced anyway), or none.
        EXPECT_TRUE(out == whole.output) << "the output is not the whole conversion";
        EXPECT_EQ(run.errors, "");
      } else {
        ++failures;
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(out, "old\r\n");
        EXPECT_TRUE(run.errors.starts_with("tervalis-view: cannot read r.pcb: ") ||
                    run.errors.starts_with("tervalis-view: cannot write out.pcb: "))
            << run.errors;
        EXPECT_TRUE(run.errors.ends_with(std::string(": ") + example.reason + "\n")) << run.errors;
      }
      EXPECT_EQ(
          std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 2)
          << "a file was left beside the output";
    }
    EXPECT_GT(failures, 5);
    EXPECT_TRUE(last_completed);
  }
}

}  // namespace
}  // namespace tervalis::view
