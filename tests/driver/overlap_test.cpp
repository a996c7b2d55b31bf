// Runs that overlap: two on one configuration, two configurations on one
// report, many failing runs appending to one error log, and another
// program appending to a file while a run appends to it. Nothing written by
// any of them may be lost or mixed.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "driver/fault_fixture.h"
#include "driver/run.h"
#include "driver/run_context.h"
#include "driver/run_diagnostics.h"
#include "driver/run_fixture.h"
#include "driver/stepped_run.h"
#include "support/tmux_terminal.h"
#include "terminal/standard_error.h"
#include "terminal/terminal.h"

namespace tervalis::testing {
namespace {

using namespace std::chrono_literals;

// Long enough that two runs started together overlap.
constexpr int net_lines = 20000;

std::vector<std::string> long_net() {
  const std::vector<std::string> twenty = fixture_lines("net_20.txt");
  std::vector<std::string> lines;
  for (int line = 0; line < net_lines; ++line) lines.push_back(twenty[line % twenty.size()]);
  return lines;
}

// Five header lines and one newsgroup: the first run appends an empty line.
std::vector<std::string> six_line_post_log() {
  std::vector<std::string> lines = standard_post_log;
  lines.push_back(post_log_line("  101", "BOOK TALK", "rec.arts.books", "12"));
  return lines;
}

void write_long_run(run_folder& run, const std::string& configuration = "tervalis.cfg") {
  run.write_lines(configuration, {"NET", "UUPCB.DBF", "LEAVE.OUT", std::to_string(net_lines), "Quorvan Flagship BBS",
                                  "", "Tervalis.PCB", "Y", "POSTLOG"});
  run.write_net(long_net());
  run.write_lines("POSTLOG", six_line_post_log());
  write_file(run.file("UUPCB.DBF"), complete_run_database());
  run.write_lines("LEAVE.OUT", {"ALT.TEST"});
}

std::future<run_result> start_run(const run_folder& run, const std::string& configuration = "tervalis.cfg") {
  return std::async(std::launch::async, [&run, configuration] { return run.run({configuration}); });
}

// An exclusive lock on `path` held by this test while the object lives (as
// another run holds it); not inherited by the runs this test starts.
class held_file {
 public:
  explicit held_file(const std::string& path) : descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(descriptor_, 0);
    EXPECT_EQ(::flock(descriptor_, LOCK_EX), 0);
  }
  ~held_file() { release(); }
  void release() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
  }

 private:
  int descriptor_;
};

TEST(Overlaps, TwoRunsOnOneConfigurationLeaveOneCompleteReportAndOneAppendedLine) {
  if (programs_run_under_emulator()) GTEST_SKIP() << emulator_forks_from_threads;
  // What one run leaves after another: the second sees seven post-log
  // lines and appends nothing.
  run_folder reference;
  write_long_run(reference);
  ASSERT_EQ(reference.run().exit_status, exit_completed);
  ASSERT_EQ(reference.run().exit_status, exit_completed);
  const std::string expected_report = reference.report();
  const std::string expected_post_log = crlf_lines(six_line_post_log()) + "\r\n";
  ASSERT_EQ(read_file(reference.file("POSTLOG")), expected_post_log);

  constexpr int pairs = 50;
  constexpr int pairs_at_once = 5;
  for (int first = 0; first < pairs; first += pairs_at_once) {
    std::vector<std::unique_ptr<run_folder>> folders;
    std::vector<std::future<run_result>> runs;
    for (int pair = first; pair < first + pairs_at_once; ++pair) {
      folders.push_back(std::make_unique<run_folder>());
      write_long_run(*folders.back());
    }
    for (const auto& folder : folders) {
      runs.push_back(start_run(*folder));
      runs.push_back(start_run(*folder));
    }
    for (std::size_t index = 0; index < folders.size(); ++index) {
      SCOPED_TRACE("pair " + std::to_string(first + static_cast<int>(index)));
      for (int run = 0; run < 2; ++run) {
        const run_result result = runs[2 * index + run].get();
        EXPECT_EQ(result.exit_status, exit_completed) << result.errors;
      }
      EXPECT_TRUE(folders[index]->report() == expected_report) << "the report of two runs is mixed";
      EXPECT_EQ(read_file(folders[index]->file("POSTLOG")), expected_post_log);
      EXPECT_EQ(folders[index]->error_log(), "");
    }
  }
}

TEST(Overlaps, ARunWaitsWhileAnotherHoldsItsReport) {
  run_folder run;
  write_long_run(run);
  write_file(run.file("Tervalis.PCB"), old_report);
  std::future<run_result> waiting;
  {
    held_file other_run(run.file("Tervalis.PCB"));
    waiting = start_run(run);
    // However long it is given, it neither ends nor touches the report.
    EXPECT_EQ(waiting.wait_for(1500ms), std::future_status::timeout);
    EXPECT_EQ(run.report(), old_report);
  }
  const run_result result = waiting.get();
  EXPECT_EQ(result.exit_status, exit_completed) << result.errors;
  run_folder reference;
  write_long_run(reference);
  ASSERT_EQ(reference.run().exit_status, exit_completed);
  EXPECT_TRUE(run.report() == reference.report());
}

// The run of `run`'s configuration in this process, under the pinned clock,
// on stepped time.
run_in_this_process run_on_stepped_time(const run_folder& run) {
  return testing::run_on_stepped_time(run.folder().path(), pinned_reading);
}

// A file another run keeps: the run waits its minute, fails with 70 and
// touches nothing. The holder is this very process, which the run does not
// name as another's.
TEST(Overlaps, ARunWhoseConfigurationOrReportStaysHeldFailsWith70AfterAMinuteAndTouchesNothing) {
  struct held_case {
    const char* held;
    std::string errors;
  };
  const held_case cases[] = {
      {"tervalis.cfg",
       "tervalis: waiting for another run"
       " to finish with configuration file \"tervalis.cfg\"; giving up after 60 seconds\n"
       "tervalis: configuration file \"tervalis.cfg\": another run still held it after 60 "
       "seconds (error 70, Permission denied)\n"},
      {"Tervalis.PCB",
       "tervalis: waiting for another run"
       " to finish with report \"Tervalis.PCB\"; giving up after 60 seconds\n"
       "tervalis: report file \"Tervalis.PCB\" (configuration line 7): another run still held it after 60 "
       "seconds (error 70, Permission denied)\n"},
  };
  for (const held_case& test : cases) {
    SCOPED_TRACE(test.held);
    run_folder run;
    write_long_run(run);
    write_file(run.file("Tervalis.PCB"), old_report);
    held_file other_run(run.file(test.held));
    const auto started = std::chrono::steady_clock::now();
    const run_in_this_process result = run_on_stepped_time(run);
    EXPECT_GE(result.waited, 60s);
    EXPECT_LT(result.waited, 61s);
    // Generous: the run's clock waited, not this test.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    EXPECT_EQ(result.exit_status, exit_failed);
    EXPECT_EQ(screen_rows(result.screen).at(0), screen_text_for(70));
    EXPECT_EQ(run.error_log(), pinned_log_line(log_text_for(70)));
    EXPECT_EQ(result.errors, test.errors);
    EXPECT_EQ(run.report(), old_report);
    // The six-line post log did not get its empty line.
    EXPECT_EQ(read_file(run.file("POSTLOG")), crlf_lines(six_line_post_log()));
  }
}

TEST(Overlaps, AWaitingRunSaysSoAtOnceAndOnlyOnce) {
  run_folder run;
  write_long_run(run);
  write_file(run.file("Tervalis.PCB"), old_report);
  const std::string waiting_line = "tervalis: waiting for another run (process " + std::to_string(::getpid()) +
                                   ") to finish with report \"Tervalis.PCB\"; giving up after 60 seconds\n";
  std::future<run_result> waiting;
  {
    held_file other_run(run.file("Tervalis.PCB"));
    // Standard error to a file, to be read while the run waits.
    waiting = std::async(std::launch::async, [&run] {
      return run_program("/bin/sh", {"-c", "exec \"$0\" tervalis.cfg 2>errors.txt", tervalis_binary()},
                         run.folder().path());
    });
    // At once: well before the minute is up, however loaded the machine.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline &&
           !(file_exists(run.file("errors.txt")) && read_file(run.file("errors.txt")) == waiting_line)) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(read_file(run.file("errors.txt")), waiting_line);
    EXPECT_EQ(waiting.wait_for(0ms), std::future_status::timeout) << "the run waits";
  }
  EXPECT_EQ(waiting.get().exit_status, exit_completed);
  // Said once, not again at the end, where the run's own warning follows.
  EXPECT_EQ(read_file(run.file("errors.txt")),
            waiting_line +
                "tervalis: warning: post log \"POSTLOG\" (configuration line 9): it had six lines, so an "
                "empty line was appended to it\n");
}

TEST(Overlaps, AWaitOnTheScreensTerminalLeavesTheFinalScreenAsWithoutIt) {
  if (find_program("tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  run_folder run;
  write_long_run(run);
  const auto in_terminal = [&run] {
    return run_in_terminal(tervalis_binary(), {"tervalis.cfg"}, run.folder().path(), {}, 30);
  };
  const terminal_run without_wait = in_terminal();
  write_long_run(run);
  std::thread other_run([&run] {
    held_file report(run.file("Tervalis.PCB"));
    std::this_thread::sleep_for(1500ms);
  });
  // The other run holds the report before this one gets to it.
  std::this_thread::sleep_for(200ms);
  const auto started = std::chrono::steady_clock::now();
  const terminal_run with_wait = in_terminal();
  const auto waited = std::chrono::steady_clock::now() - started;
  other_run.join();
  EXPECT_GE(waited, 1s) << "the run did not wait";
  EXPECT_EQ(with_wait.exit_status, exit_completed);
  for (int row = 1; row <= 30; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const terminal_cell& want = without_wait.screen.cell(row, column);
      const terminal_cell& got = with_wait.screen.cell(row, column);
      ASSERT_TRUE(got.glyph == want.glyph && got.foreground == want.foreground && got.background == want.background &&
                  got.blink == want.blink)
          << "row " << row << " column " << column << ": " << with_wait.screen.text(row);
    }
  }
  EXPECT_EQ(with_wait.screen.cursor_row, without_wait.screen.cursor_row);
  EXPECT_EQ(with_wait.screen.cursor_column, without_wait.screen.cursor_column);
}

TEST(Overlaps, RunsOnConfigurationsSharingAReportAndASixLinePostLogAppendOneLineBetweenThem) {
  if (programs_run_under_emulator()) GTEST_SKIP() << emulator_forks_from_threads;
  constexpr int runs_at_once = 8;
  constexpr int trials = 50;
  run_folder run;
  write_long_run(run);
  // Short runs: eight in a row stay far within the minute a run waits.
  run.write_net(fixture_lines("net_20.txt"));
  for (int index = 0; index < runs_at_once; ++index) {
    run.write_lines("run" + std::to_string(index) + ".cfg",
                    {"NET", "UUPCB.DBF", "LEAVE.OUT", "12", "", "", "Tervalis.PCB", "N", "POSTLOG"});
  }
  const std::vector<std::string> post_log = six_line_post_log();
  const std::string expected_post_log = crlf_lines(post_log) + "\r\n";
  int right = 0;
  for (int trial = 0; trial < trials; ++trial) {
    run.write_lines("POSTLOG", post_log);
    std::vector<std::future<run_result>> runs;
    for (int index = 0; index < runs_at_once; ++index)
      runs.push_back(start_run(run, "run" + std::to_string(index) + ".cfg"));
    for (auto& each : runs) {
      const run_result result = each.get();
      EXPECT_EQ(result.exit_status, exit_completed) << result.errors;
    }
    if (read_file(run.file("POSTLOG")) == expected_post_log) ++right;
  }
  EXPECT_EQ(right, trials) << "trials in which the post log gained exactly one empty line";
}

TEST(Overlaps, ThePostLogIsHeldWhileItsLinesAreCountedAndItsEmptyLineAppended) {
  run_folder run;
  write_long_run(run);
  std::future<run_result> waiting;
  {
    held_file other_run(run.file("POSTLOG"));
    waiting = start_run(run);
    EXPECT_EQ(waiting.wait_for(1500ms), std::future_status::timeout);
    EXPECT_EQ(read_file(run.file("POSTLOG")), crlf_lines(six_line_post_log()));
  }
  const run_result result = waiting.get();
  EXPECT_EQ(result.exit_status, exit_completed) << result.errors;
  EXPECT_EQ(read_file(run.file("POSTLOG")), crlf_lines(six_line_post_log()) + "\r\n");
}

TEST(Overlaps, TheNetFileIsReadAsItIsOnceTheReportIsHeld) {
  // Twelve lines, listed whole: what the run must give once it holds the report.
  const std::vector<std::string> twenty = fixture_lines("net_20.txt");
  const std::vector<std::string> twelve(twenty.begin(), twenty.begin() + 12);
  run_folder reference;
  write_long_run(reference);
  reference.write_net(twelve);
  ASSERT_EQ(reference.run().exit_status, exit_completed);

  run_folder run;
  write_long_run(run);
  write_file(run.file("Tervalis.PCB"), old_report);
  std::future<run_result> waiting;
  {
    held_file other_run(run.file("Tervalis.PCB"));
    waiting = start_run(run);
    EXPECT_EQ(waiting.wait_for(1500ms), std::future_status::timeout);
    // Rewritten in place while the run waits: the same file, other lines.
    std::ofstream(run.file("NET"), std::ios::binary | std::ios::trunc) << crlf_lines(twelve);
  }
  const run_result result = waiting.get();
  EXPECT_EQ(result.exit_status, exit_completed) << result.errors;
  EXPECT_TRUE(run.report() == reference.report()) << run.report().substr(0, 2000);
}

// Each run its own configuration (so no lock holds them apart), all with a
// missing NET file, all appending to the one error log.
void write_failing_runs(run_folder& run, int count) {
  run.write_standard_post_log();
  for (int index = 0; index < count; ++index) {
    run.write_lines("run" + std::to_string(index) + ".cfg",
                    {"MISSING", "UUPCB.DBF", "LEAVE.OUT", "12", "", "", "Tervalis.PCB", "Y", "POSTLOG"});
  }
}

void run_failing_runs(const run_folder& run, int count, int at_once) {
  std::atomic<int> next{0};
  std::vector<std::thread> workers;
  for (int worker = 0; worker < at_once; ++worker) {
    workers.emplace_back([&] {
      for (int index; (index = next++) < count;) {
        const run_result result = run.run({"run" + std::to_string(index) + ".cfg"});
        // A run that did not end in its error trap wrote no line: say why.
        EXPECT_EQ(result.exit_status, 1) << "run " << index << ", signal " << result.signal << ": " << result.errors;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
}

TEST(Overlaps, FailingRunsInParallelKeepEveryErrorLogLine) {
  if (programs_run_under_emulator()) GTEST_SKIP() << emulator_forks_from_threads;
  constexpr int runs = 200;
  run_folder run;
  write_failing_runs(run, runs);
  run_failing_runs(run, runs, 16);
  std::string expected;
  for (int index = 0; index < runs; ++index) expected += pinned_log_line(log_text_for(53));
  EXPECT_EQ(run.error_log().size(), expected.size());
  EXPECT_TRUE(run.error_log() == expected) << "error log lines were lost or overwritten";
}

TEST(Overlaps, LinesAnotherProgramAppendsMeanwhileAllSurvive) {
  if (programs_run_under_emulator()) GTEST_SKIP() << emulator_forks_from_threads;
  constexpr int runs = 100;
  run_folder run;
  write_failing_runs(run, runs);
  std::atomic<bool> done{false};
  int appended = 0;
  std::thread appender([&] {
    const int log = ::open(run.file("Tervalis.err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(log, 0);
    while (!done.load()) {
      const std::string line = "appended by another program " + std::to_string(appended) + "\r\n";
      ASSERT_EQ(::write(log, line.data(), line.size()), static_cast<ssize_t>(line.size()));
      ++appended;
      std::this_thread::sleep_for(100us);
    }
    ::close(log);
  });
  run_failing_runs(run, runs, 8);
  done.store(true);
  appender.join();

  const std::string log = run.error_log();
  std::multiset<std::string> lines;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = log.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    lines.insert(log.substr(start, end + 2 - start));
    start = end + 2;
  }
  EXPECT_EQ(lines.count(pinned_log_line(log_text_for(53))), static_cast<std::size_t>(runs));
  for (int index = 0; index < appended; ++index) {
    EXPECT_EQ(lines.count("appended by another program " + std::to_string(index) + "\r\n"), 1u) << index;
  }
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(runs + appended));
}

}  // namespace
}  // namespace tervalis::testing
