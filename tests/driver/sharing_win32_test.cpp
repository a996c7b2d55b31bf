// A whole run of the bundled example, made in this process, while another
// program holds its report open: one that shares it, and one that shares
// nothing. The run's clock moves only while it pauses, so its minute of
// waiting takes no time.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "driver/run.h"
#include "driver/run_context.h"
#include "driver/run_diagnostics.h"
#include "driver/stepped_run.h"
#include "support/test_support.h"
#include "terminal/standard_error.h"
#include "terminal/terminal.h"

namespace tervalis {
namespace {

using namespace std::chrono_literals;
using testing::file_exists;
using testing::read_file;
using testing::run_in_this_process;
using testing::source_directory;
using testing::temporary_folder;
using testing::write_file;

const std::string old_report = "OLD REPORT\r\n";

clock_reading pinned_moment() { return {2026, 7, 4, 9, 5, 7, 0}; }

// The example's run in `folder`, as the program's entry makes it.
run_in_this_process run_example(const temporary_folder& folder) {
  return testing::run_on_stepped_time(folder.path(), pinned_moment);
}

void copy_example(const temporary_folder& folder) {
  std::filesystem::copy(std::filesystem::path(source_directory()) / "examples", folder.path(),
                        std::filesystem::copy_options::recursive);
  write_file(folder.file("Tervalis.PCB"), old_report);
}

// The report held by another program with `sharing` while the run goes.
run_in_this_process run_with_report_held(const temporary_folder& folder, DWORD sharing) {
  const HANDLE other = ::CreateFileW(std::filesystem::path(folder.file("Tervalis.PCB")).wstring().c_str(), GENERIC_READ,
                                     sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(other, INVALID_HANDLE_VALUE) << ::GetLastError();
  const run_in_this_process result = run_example(folder);
  ::CloseHandle(other);
  return result;
}

TEST(WindowsSharingRun, AReaderThatSharesTheReportLeavesTheRunAsIfAlone) {
  temporary_folder alone;
  copy_example(alone);
  const run_in_this_process reference = run_example(alone);
  ASSERT_EQ(reference.exit_status, exit_completed) << reference.errors;

  temporary_folder folder;
  copy_example(folder);
  const run_in_this_process result =
      run_with_report_held(folder, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_EQ(result.exit_status, exit_completed) << result.errors;
  EXPECT_EQ(result.waited, 0s);
  EXPECT_EQ(result.errors, reference.errors);
  EXPECT_EQ(result.screen, reference.screen);
  EXPECT_TRUE(read_file(folder.file("Tervalis.PCB")) == read_file(alone.file("Tervalis.PCB")));
  EXPECT_FALSE(file_exists(folder.file("Tervalis.err")));
}

TEST(WindowsSharingRun, AReportHeldWithoutSharingFailsWith70AfterAMinuteAndSaysWhy) {
  temporary_folder folder;
  copy_example(folder);
  const std::string post_log = read_file(folder.file("POSTLOG"));
  const auto started = std::chrono::steady_clock::now();
  const run_in_this_process result = run_with_report_held(folder, 0);
  // Generous: the run's clock waited, not this test.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  EXPECT_GE(result.waited, 60s);
  EXPECT_LT(result.waited, 61s);
  EXPECT_EQ(result.exit_status, exit_failed);
  EXPECT_EQ(result.screen.substr(0, result.screen.find('\n')), "Error code [ 70 ]");
  EXPECT_EQ(read_file(folder.file("Tervalis.err")), "Error code [ 70]   07-04-2026 09:05:07\r\n");
  EXPECT_EQ(result.errors,
            "tervalis: waiting for another program to close report \"Tervalis.PCB\", which it holds open without"
            " sharing; giving up after 60 seconds\n"
            "tervalis: report file \"Tervalis.PCB\" (configuration line 7): another program still held it open"
            " without sharing it after 60 seconds (error 70, Permission denied)\n");
  // Nothing of the run reached its files.
  EXPECT_EQ(read_file(folder.file("Tervalis.PCB")), old_report);
  EXPECT_EQ(read_file(folder.file("POSTLOG")), post_log);
}

}  // namespace
}  // namespace tervalis
