// --help, -h and /? print the help text on standard output and succeed.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "driver/run_fixture.h"
#include "support/golden_files.h"

namespace tervalis::testing {
namespace {

TEST(Help, PrintsTheHelpTextAndTouchesNoFile) {
  for (const char* argument : {"--help", "-h", "/?", "--HELP", "-H", "  --Help"}) {
    SCOPED_TRACE(argument);
    // A fresh folder for each spelling, so a file left by one run cannot fail the next.
    run_folder run;
    const run_result result = run.run({argument});
    EXPECT_EQ(result.exit_status, exit_completed);
    expect_golden("driver", "help.txt", result.output);
    EXPECT_EQ(result.errors, "");
    EXPECT_FALSE(file_exists(run.file("Tervalis.PCB")));
    // A spelling taken for a configuration path would end in the trap and leave this log.
    EXPECT_FALSE(file_exists(run.file("Tervalis.err")));
  }
}

TEST(Help, AnythingAfterTheOptionMakesItAConfigurationPath) {
  run_folder run;
  const run_result result = run.run({"--help", "me"});
  // No file bears the name given, so the run fails with 53, file not found, where the option alone
  // exits with success.
  EXPECT_EQ(result.exit_status, exit_failed);
  EXPECT_EQ(run.error_log(), pinned_log_line("Error code [ 53]  "));
}

}  // namespace
}  // namespace tervalis::testing
