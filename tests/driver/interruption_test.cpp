// The live screen when the run waits, is interrupted, stopped and continued,
// or its window changes size: the real binary in a tmux pane.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "driver/fault_fixture.h"
#include "driver/run_fixture.h"
#include "support/tmux_session.h"
#include "support/tmux_terminal.h"

namespace tervalis::testing {
namespace {

using namespace std::chrono_literals;

#define SKIP_WITHOUT_TMUX()                                                                     \
  if (find_program("tmux").empty()) {                                                           \
    GTEST_SKIP() << "tmux is not installed: the terminal tests need it (apt-get install tmux)"; \
  }

// What the pane prints once the program has ended, to show how the
// terminal was left: in the default colours, after any escape sequence.
constexpr const char* after_text = "after-the-run";

// Up to ten cells where two screens differ, or "" when they agree.
std::string differences(const terminal_screen& seen, const terminal_screen& expected, int rows = 25, int columns = 80) {
  std::string found;
  int count = 0;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const terminal_cell& a = seen.cell(row, column);
      const terminal_cell& b = expected.cell(row, column);
      if (a.glyph == b.glyph && a.foreground == b.foreground && a.background == b.background && a.blink == b.blink &&
          a.bold == b.bold)
        continue;
      if (++count <= 10) {
        found +=
            " (" + std::to_string(row) + "," + std::to_string(column) + ") \"" + a.glyph + "\" not \"" + b.glyph + "\"";
      }
    }
  }
  return count == 0 ? "" : std::to_string(count) + " cells differ:" + found;
}

// The final screen of the complete run, as a run nothing disturbs leaves it.
terminal_screen undisturbed_final_screen() {
  run_folder run;
  write_complete_run(run);
  return run_in_terminal(tervalis_binary(), {"tervalis.cfg"}, run.folder().path()).screen;
}

// The files of the complete run with `name` a FIFO: the run waits there
// until feed() writes the file's bytes to its first opening, after which
// the name is the file itself again for every later opening.
class waiting_run {
 public:
  explicit waiting_run(const std::string& name) : name_(name) {
    write_complete_run(run_);
    bytes_ = read_file(run_.file(name));
    write_file(run_.file(name + ".copy"), bytes_);
    ::unlink(run_.file(name).c_str());
    EXPECT_EQ(::mkfifo(run_.file(name).c_str(), 0644), 0);
  }
  ~waiting_run() {
    stopping_.store(true);
    if (feeder_.joinable()) feeder_.join();
  }

  const run_folder& folder() const { return run_; }

  void feed() {
    feeder_ = std::thread([this] {
      // Not blocking: should the run be gone, nobody ever opens it.
      int fifo = -1;
      while (!stopping_.load() && (fifo = ::open(run_.file(name_).c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        std::this_thread::sleep_for(5ms);
      }
      if (fifo < 0) return;
      ::fcntl(fifo, F_SETFL, 0);
      std::size_t done = 0;
      while (done < bytes_.size()) {
        const ssize_t written = ::write(fifo, bytes_.data() + done, bytes_.size() - done);
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
      }
      // Before the reader sees the end, so that its next opening finds the file.
      ::rename(run_.file(name_ + ".copy").c_str(), run_.file(name_).c_str());
      ::close(fifo);
    });
  }

 private:
  run_folder run_;
  std::string name_;
  std::string bytes_;
  std::atomic<bool> stopping_{false};
  std::thread feeder_;
};

// The opening panels, as the undisturbed run leaves them: rows 1-2 and
// 11-17 change no more once they are painted.
bool shows_opening_panels(const terminal_screen& seen, const terminal_screen& final_screen) {
  if (seen.cells.size() < 25 || seen.cells[0].size() < 80) return false;
  for (int row : {1, 2, 11, 12, 13, 14, 15, 16, 17}) {
    for (int column = 1; column <= 80; ++column) {
      const terminal_cell& a = seen.cell(row, column);
      const terminal_cell& b = final_screen.cell(row, column);
      if (a.glyph != b.glyph || a.foreground != b.foreground || a.background != b.background) return false;
    }
  }
  return true;
}

// The terminal as the run left it: autowrap on, and the text printed after
// it in the default colours, not swallowed by half an escape sequence.
void expect_terminal_left_normal(const tmux_session& session) {
  EXPECT_EQ(session.format("#{wrap_flag}"), "1") << "autowrap left off";
  const terminal_screen seen = session.still_screen();
  bool found = false;
  for (int row = 1; row <= 25 && !found; ++row) {
    // Wrapped onto the next row when the run left the cursor near the edge.
    const std::string row_text = seen.text(row);
    const std::string text = row < 25 ? row_text + seen.text(row + 1) : row_text;
    const std::size_t at = text.find(after_text);
    if (at == std::string::npos || at >= row_text.size()) continue;
    found = true;
    // Every glyph before it on the row is one byte or a box-drawing
    // character; count columns, not bytes.
    int column = 1;
    for (std::size_t byte = 0; byte < at; ++column) byte += seen.cell(row, column).glyph.size();
    const terminal_cell& first = seen.cell(row, column);
    EXPECT_EQ(first.foreground, default_colour);
    EXPECT_EQ(first.background, default_colour);
    EXPECT_FALSE(first.blink);
  }
  EXPECT_TRUE(found) << "the text after the run is not on the screen";
}

TEST(LiveScreen, ShowsTheOpeningPanelsWhileTheRunWaitsOnItsNetFile) {
  SKIP_WITHOUT_TMUX();
  const terminal_screen expected = undisturbed_final_screen();
  waiting_run run("NET");
  tmux_session session(tervalis_binary(), {"tervalis.cfg"}, run.folder().folder().path());
  EXPECT_TRUE(session.wait_for_screen([&](const terminal_screen& seen) {
    return shows_opening_panels(seen, expected);
  })) << "the panels the screen model holds were not drawn while the run waited";
  run.feed();
  EXPECT_EQ(session.wait_for_exit(), 0);
  EXPECT_EQ(differences(session.still_screen(), expected), "");
}

TEST(LiveScreen, AfterTheWindowShrinksAndGrowsTheScreenIsWhole) {
  SKIP_WITHOUT_TMUX();
  const terminal_screen expected = undisturbed_final_screen();
  waiting_run run("NET");
  tmux_session session(tervalis_binary(), {"tervalis.cfg"}, run.folder().folder().path());
  ASSERT_TRUE(
      session.wait_for_screen([&](const terminal_screen& seen) { return shows_opening_panels(seen, expected); }));
  session.resize(12, 40);
  // The smaller window shows the top left of the screen, nothing else.
  EXPECT_TRUE(session.wait_for_screen([&](const terminal_screen& seen) {
    return seen.cells.size() == 12 && seen.cells[0].size() == 40 && seen.text(2, 1, 40) == expected.text(2, 1, 40) &&
           seen.text(12, 1, 40) == expected.text(12, 1, 40);
  })) << "the smaller window was not drawn anew";
  session.resize(25, 80);
  EXPECT_TRUE(session.wait_for_screen([&](const terminal_screen& seen) {
    return shows_opening_panels(seen, expected);
  })) << "the grown window was not drawn anew";
  run.feed();
  EXPECT_EQ(session.wait_for_exit(), 0);
  EXPECT_EQ(differences(session.still_screen(), expected), "");
}

TEST(LiveScreen, AfterAStopAndContinueTheScreenIsWhole) {
  SKIP_WITHOUT_TMUX();
  const terminal_screen expected = undisturbed_final_screen();
  waiting_run run("NET");
  // In a process group of its own, as a shell's job is: the stop signal
  // of a terminal does not stop an orphaned group.
  tmux_session session("/usr/bin/perl", {"-e", "setpgrp(0, 0); exec @ARGV or die", tervalis_binary(), "tervalis.cfg"},
                       run.folder().folder().path());
  ASSERT_TRUE(
      session.wait_for_screen([&](const terminal_screen& seen) { return shows_opening_panels(seen, expected); }));
  ::kill(session.program_id(), SIGTSTP);
  ASSERT_TRUE(wait_until_stopped(session.program_id()));
  EXPECT_EQ(session.format("#{wrap_flag}"), "1");
  // Meanwhile the shell and other programs use the terminal.
  session.write_to_terminal("\x1b[0m\x1b[H\x1b[2J[1]+  Stopped                 tervalis tervalis.cfg\r\n$ ls\r\n");
  ::kill(session.program_id(), SIGCONT);
  run.feed();
  EXPECT_EQ(session.wait_for_exit(), 0);
  EXPECT_EQ(differences(session.still_screen(), expected), "");
}

TEST(Interruptions, AnInterruptedRunLeavesTheTerminalNormalAndSaysTheReportIsIncomplete) {
  SKIP_WITHOUT_TMUX();
  // The run waits for the exclusion file, after the report was emptied.
  waiting_run run("LEAVE.OUT");
  tmux_session session(tervalis_binary(), {"tervalis.cfg"}, run.folder().folder().path(), {}, after_text);
  ASSERT_TRUE(
      session.wait_for_screen([](const terminal_screen& seen) { return seen.text(9, 4, 16) == "All done ! - "; }));
  ::kill(session.program_id(), SIGINT);
  EXPECT_EQ(session.wait_for_exit(), 128 + SIGINT);
  expect_terminal_left_normal(session);
  EXPECT_EQ(session.errors(), "tervalis: interrupted by SIGINT; the report \"Tervalis.PCB\" is incomplete\n");
}

TEST(Interruptions, ASignalTheCallerIgnoresStaysIgnored) {
  SKIP_WITHOUT_TMUX();
  const terminal_screen expected = undisturbed_final_screen();
  waiting_run run("NET");
  tmux_session session("/bin/sh", {"-c", "trap '' INT && exec \"$0\" tervalis.cfg", tervalis_binary()},
                       run.folder().folder().path());
  ASSERT_TRUE(
      session.wait_for_screen([&](const terminal_screen& seen) { return shows_opening_panels(seen, expected); }));
  ::kill(session.program_id(), SIGINT);
  run.feed();
  EXPECT_EQ(session.wait_for_exit(), 0);
  EXPECT_EQ(differences(session.still_screen(), expected), "");
}

// The program's whole output when SIGINT strikes while it is blocked in the
// middle of writing a frame: its terminal is a pseudo-terminal this test
// fills first and then empties slowly, so that every write of the program
// blocks part way.
std::string output_interrupted_in_a_frame(const run_folder& run, int& wait_status) {
  int controller = -1;
  int terminal = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  EXPECT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, &size), 0);
  termios raw{};
  ::tcgetattr(terminal, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(terminal, TCSANOW, &raw);
  // Filled through an opening of its own, so that the program's stays blocking.
  const int filler = ::open(::ttyname(terminal), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(filler, 0);
  std::size_t filled = 0;
  for (const std::string block(256, 'x'); ::write(filler, block.data(), block.size()) > 0;) filled += 256;
  ::close(filler);

  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::dup2(terminal, 1);
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, 0);
    ::dup2(nothing, 2);
    if (::chdir(run.folder().path().c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::unsetenv("NO_COLOR");
    ::execl(tervalis_binary().c_str(), tervalis_binary().c_str(), "tervalis.cfg", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(terminal);
  // Room for part of the first frame only; the program then blocks in it.
  std::string output;
  char buffer[65536];
  const ssize_t first = ::read(controller, buffer, 512);
  if (first > 0) output.append(buffer, static_cast<std::size_t>(first));
  EXPECT_TRUE(wait_until_blocked_on_terminal(child));
  ::kill(child, SIGINT);
  for (;;) {
    const ssize_t got = ::read(controller, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO: the program is gone
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(controller);
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  // Without the filler.
  std::size_t start = 0;
  while (start < output.size() && start < filled && output[start] == 'x') ++start;
  return output.substr(start);
}

TEST(Interruptions, AnInterruptInTheMiddleOfAFrameLeavesTheTerminalNormal) {
  SKIP_WITHOUT_TMUX();
  run_folder run;
  write_complete_run(run);
  int wait_status = 0;
  const std::string output = output_interrupted_in_a_frame(run, wait_status);
  EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGINT) << wait_status;
  ASSERT_FALSE(output.empty());
  // What the program wrote, shown by a real terminal, then the text after it.
  write_file(run.file("output"), output);
  tmux_session session("/bin/cat", {"output"}, run.folder().path(), {}, after_text);
  EXPECT_EQ(session.wait_for_exit(), 0);
  expect_terminal_left_normal(session);
}

}  // namespace
}  // namespace tervalis::testing
