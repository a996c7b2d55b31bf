// tervalis-view and a run that holds its report: the viewer waits, says so
// at once on standard error, and reads the report as the run left it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tervalis::view {
namespace {

using tervalis::testing::read_file;
using tervalis::testing::run_program;
using tervalis::testing::run_result;
using tervalis::testing::started_program;
using tervalis::testing::temporary_folder;
using tervalis::testing::write_file;

bool has_text(const std::string& path) { return tervalis::testing::file_exists(path) && !read_file(path).empty(); }

TEST(ViewerReportLock, WaitsForTheRunThatHoldsTheReportAndReadsWhatItLeft) {
  temporary_folder folder;
  const std::string report = folder.file("r.pcb");
  write_file(report, "@X0Chalf");
  // The run: an exclusive lock, let go once the viewer has said it waits.
  const int run = ::open(report.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(run, LOCK_EX | LOCK_NB), 0);
  std::atomic<bool> viewer_ended = false;
  std::thread finishing_run([&] {
    const auto given_up = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    while (std::chrono::steady_clock::now() < given_up && !viewer_ended && !has_text(folder.file("errors"))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    write_file(report, "@X0Cwhole\r\n");
    ::close(run);
  });
  const run_result viewer = run_program(
      "/bin/sh", {"-c", std::string("exec '") + started_program(TERVALIS_VIEW_BINARY) + "' --to text r.pcb 2>errors"},
      folder.path());
  viewer_ended = true;
  finishing_run.join();
  EXPECT_EQ(viewer.exit_status, 0);
  EXPECT_EQ(viewer.output, "whole\r\n");
  EXPECT_EQ(read_file(folder.file("errors")), "tervalis-view: waiting for another run (process " +
                                                  std::to_string(::getpid()) +
                                                  ") to finish with report \"r.pcb\"; giving up after 60 seconds\n");
}

}  // namespace
}  // namespace tervalis::view
