// What a run inherits from its caller and must not be led astray by:
// closed standard streams, and a signal mask that blocks everything with
// SIGIO ignored.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "driver/fault_fixture.h"
#include "driver/run_fixture.h"

namespace tervalis::testing {
namespace {

using namespace std::chrono_literals;

// Starts tervalis on tervalis.cfg in the run's folder after `prepare` has
// run in the child; its process id.
pid_t start_program(const run_folder& run, const std::function<void()>& prepare) {
  std::vector<std::string> words = {tervalis_binary(), "tervalis.cfg"};
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(run.folder().path().c_str()) != 0) ::_exit(126);
    prepare();
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    ::execvp(arguments[0], arguments.data());
    ::_exit(127);
  }
  return child;
}

int wait_for(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Waits, generously bounded, until `done` holds; false when it never did.
bool eventually(const std::function<bool()>& done) {
  for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Opens the FIFO `path` for writing once a reader has it open (generously
// bounded), blocking afterwards; -1 when no reader came.
int open_fifo_for_writing(const std::string& path) {
  int fifo = -1;
  eventually([&] { return (fifo = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; });
  if (fifo >= 0) ::fcntl(fifo, F_SETFL, 0);
  return fifo;
}

bool write_all(int fifo, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written = ::write(fifo, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

std::string descriptor_target(pid_t process, int descriptor) {
  char target[4096];
  const std::string link = "/proc/" + std::to_string(process) + "/fd/" + std::to_string(descriptor);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

TEST(InheritedState, ClosedStandardStreamsAreOpenedOnDevNullSoNoMessageReachesTheReport) {
  run_folder run;
  write_complete_run(run);
  set_configuration_line(run, 8, "N");
  // The exclusion file a FIFO: the run waits there, in the posting
  // statistics, with the report open.
  ::unlink(run.file("LEAVE.OUT").c_str());
  ASSERT_EQ(::mkfifo(run.file("LEAVE.OUT").c_str(), 0644), 0);
  const pid_t child = start_program(run, [] {
    ::close(0);
    ::close(1);
    ::close(2);
  });
  // Held open without a byte written: the run waits in its first reading.
  const int fifo = open_fifo_for_writing(run.file("LEAVE.OUT"));
  ASSERT_GE(fifo, 0);
  std::this_thread::sleep_for(100ms);
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    EXPECT_EQ(descriptor_target(child, descriptor), "/dev/null") << "descriptor " << descriptor;
  }
  ::kill(child, SIGTERM);
  const int status = wait_for(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  ::close(fifo);
  EXPECT_EQ(run.report().find("tervalis"), std::string::npos) << run.report();
}

// The post log a FIFO fed by this test: first for the count of its lines,
// then for the posting statistics, one data line before the exclusion file
// is rewritten and one after. The NET file, a FIFO too, tells when the
// count is over.
TEST(InheritedState, ACallerThatBlocksEverySignalAndIgnoresSigioHidesNoChangeOfTheExclusionFile) {
  run_folder run;
  write_complete_run(run);
  set_configuration_line(run, 8, "N");
  run.write_lines("LEAVE.OUT", {"ALT.TEST"});
  ::unlink(run.file("POSTLOG").c_str());
  ASSERT_EQ(::mkfifo(run.file("POSTLOG").c_str(), 0644), 0);
  ASSERT_EQ(::rename(run.file("NET").c_str(), run.file("NET.copy").c_str()), 0);
  ASSERT_EQ(::mkfifo(run.file("NET").c_str(), 0644), 0);
  const int notices = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(notices, 0);
  ASSERT_GE(::inotify_add_watch(notices, run.file("LEAVE.OUT").c_str(), IN_CLOSE_NOWRITE), 0);

  const pid_t child = start_program(run, [] {
    sigset_t every;
    sigfillset(&every);
    ::sigprocmask(SIG_BLOCK, &every, nullptr);
    ::signal(SIGIO, SIG_IGN);
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, 1);
  });
  const std::string first = post_log_line("  101", "BOOK TALK", "rec.arts.books", "12");
  const std::string second = post_log_line("  102", "MODEMS", "comp.dcom.modems", "7");
  // Five lines for the count: nothing is appended.
  int fifo = open_fifo_for_writing(run.file("POSTLOG"));
  ASSERT_GE(fifo, 0);
  ASSERT_TRUE(write_all(fifo, crlf_lines(standard_post_log)));
  ::close(fifo);
  // The NET file has a reader once the count is over; fed whole, and the
  // regular file in its place before the reader sees the end, for its
  // second opening.
  const int net = open_fifo_for_writing(run.file("NET"));
  ASSERT_GE(net, 0);
  ASSERT_TRUE(write_all(net, crlf_lines(fixture_lines("net_20.txt"))));
  ASSERT_EQ(::rename(run.file("NET.copy").c_str(), run.file("NET").c_str()), 0);
  ::close(net);
  // Now the reader of the post log is the posting statistics.
  fifo = open_fifo_for_writing(run.file("POSTLOG"));
  ASSERT_GE(fifo, 0);
  ASSERT_TRUE(write_all(fifo, crlf_lines(standard_post_log) + first + "\r\n"));
  // The first line's test read the exclusion file; from now on the run
  // waits for the next line.
  ASSERT_TRUE(eventually([&] {
    alignas(inotify_event) char buffer[4096];
    return ::read(notices, buffer, sizeof buffer) > 0;
  }));
  std::ofstream(run.file("LEAVE.OUT"), std::ios::binary | std::ios::trunc) << "ALT.TEST\r\nCOMP.DCOM.MODEMS\r\n";
  ASSERT_TRUE(write_all(fifo, second + "\r\n"));
  ::close(fifo);
  ::close(notices);
  const int status = wait_for(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == exit_completed) << status;
  const std::string report = run.report();
  EXPECT_NE(report.find("rec.arts.books"), std::string::npos);
  EXPECT_EQ(report.find("comp.dcom.modems"), std::string::npos) << "the rewritten exclusion file was not noticed";
}

// Under a small address-space limit the signal watch's thread cannot get
// its stack: the run goes on without it, and never aborts.
TEST(InheritedState, ARunUnderASmallAddressSpaceLimitCompletesOrFailsThroughTheTrap) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves far more address space than these limits";
#endif
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer reserves far more address space than the limit leaves";
#endif
  for (const rlim_t kibibytes : {8000, 10000, 12000, 14000, 20000}) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kibibytes));
    run_folder run;
    write_complete_run(run);
    const pid_t child = start_program(run, [kibibytes] {
      const int nothing = ::open("/dev/null", O_RDWR);
      ::dup2(nothing, 1);
      ::dup2(nothing, 2);
      const rlimit limit{kibibytes * 1024, kibibytes * 1024};
      ::setrlimit(RLIMIT_AS, &limit);
    });
    const int status = wait_for(child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == exit_completed) {
      EXPECT_EQ(run.error_log(), "");
    } else {
      EXPECT_EQ(WEXITSTATUS(status), exit_failed);
      EXPECT_NE(run.error_log(), "") << "a failed run without its error log line";
    }
  }
}

TEST(InheritedState, StandardOutputThatCannotBeWrittenIsToldAndTheStatusStays) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "there is no /dev/full";
  run_folder run;
  write_complete_run(run);
  int errors[2];
  ASSERT_EQ(::pipe(errors), 0);
  const pid_t child = start_program(run, [&] {
    const int full = ::open("/dev/full", O_WRONLY);
    ::dup2(full, 1);
    ::dup2(errors[1], 2);
    ::close(errors[0]);
  });
  ::close(errors[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t got; (got = ::read(errors[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(got));
  ::close(errors[0]);
  const int status = wait_for(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == exit_completed) << status;
  EXPECT_EQ(said,
            "tervalis: warning: standard output: the final screen could not be written: No space left on device\n");
  EXPECT_NE(run.report().find("@X03Tervalis V3.3@X07"), std::string::npos);
}

// A FIFO NET file whose writer opens it and then stalls: the run, holding
// its locks, says on standard error what it waits for, and goes on once
// the lines come.
TEST(InheritedState, ARunWaitingOnAStalledFifoSaysWhatItWaitsFor) {
  run_folder run;
  write_complete_run(run);
  ASSERT_EQ(::rename(run.file("NET").c_str(), run.file("NET.copy").c_str()), 0);
  ASSERT_EQ(::mkfifo(run.file("NET").c_str(), 0644), 0);
  int errors[2];
  ASSERT_EQ(::pipe(errors), 0);
  const pid_t child = start_program(run, [&] {
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, 1);
    ::dup2(errors[1], 2);
    ::close(errors[0]);
  });
  ::close(errors[1]);
  const int net = open_fifo_for_writing(run.file("NET"));
  ASSERT_GE(net, 0);
  // Nothing written: the line comes after about five seconds.
  std::string said;
  ASSERT_TRUE(eventually([&] {
    pollfd input{errors[0], POLLIN, 0};
    char buffer[4096];
    if (::poll(&input, 1, 0) > 0) {
      const ssize_t got = ::read(errors[0], buffer, sizeof buffer);
      if (got > 0) said.append(buffer, static_cast<std::size_t>(got));
    }
    return said.ends_with("\n");
  }));
  EXPECT_EQ(said,
            "tervalis: waiting for NET file \"NET\" (configuration line 1): nothing has come from it for 5 seconds; "
            "other runs on this configuration and its report wait too\n");
  ASSERT_TRUE(write_all(net, read_file(run.file("NET.copy"))));
  ASSERT_EQ(::rename(run.file("NET.copy").c_str(), run.file("NET").c_str()), 0);
  ::close(net);
  char buffer[4096];
  for (ssize_t got; (got = ::read(errors[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(errors[0]);
  const int status = wait_for(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == exit_completed) << status << said;
}

}  // namespace
}  // namespace tervalis::testing
