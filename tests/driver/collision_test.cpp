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
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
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

// The run in `folder` under the pinned clock, stopped after two minutes and
// unable to write files beyond 8 MiB: the faults tested here once filled
// the disk.
run_result bounded_run_in(const std::string& folder) {
  std::vector<std::string> command = {"-c", "ulimit -f 16384 && exec /usr/bin/timeout 120 \"$@\"", "sh"};
  for (const std::string& word : pinned_clock_command()) command.push_back(word);
  command.insert(command.end(), {tervalis_binary(), "tervalis.cfg"});
  // The preloaded library comes before a sanitizer's runtime.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string sanitizer_options =
      (sanitizer != nullptr ? std::string(sanitizer) + ":" : "") + "verify_asan_link_order=0";
  return run_program("/bin/sh", command, folder, {{"ASAN_OPTIONS", sanitizer_options}});
}

run_result bounded_run(const run_folder& run) { return bounded_run_in(run.folder().path()); }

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

TEST(Collisions, AReportThatIsTheErrorLogStopsTheRunWith55AndKeepsItsLines) {
  struct error_log_case {
    const char* report_line;
    bool error_log_exists;
    bool hard_link;  // line 7 names a hard link to the error log
  };
  const std::vector<error_log_case> cases = {
      {"Tervalis.err", true, false},  {"TERVALIS.ERR", true, false}, {"TERVALIS.ERR", false, false},
      {"Tervalis.err", false, false}, {"LINK.PCB", true, true},
  };
  const std::string old_lines = "Error code [ 53]   07-01-2026 01:02:03\r\n";
  for (const error_log_case& c : cases) {
    SCOPED_TRACE(std::string("line 7 \"") + c.report_line + "\"" + (c.error_log_exists ? "" : ", no error log yet"));
    run_folder run;
    write_complete_run(run);
    set_configuration_line(run, 7, c.report_line);
    if (c.error_log_exists) write_file(run.file("Tervalis.err"), old_lines);
    if (c.hard_link) {
      ASSERT_EQ(::link(run.file("Tervalis.err").c_str(), run.file(c.report_line).c_str()), 0);
    }
    const run_result result = bounded_run(run);
    EXPECT_EQ(result.exit_status, exit_failed) << result.errors;
    EXPECT_EQ(run.error_log(), (c.error_log_exists ? old_lines : "") + pinned_log_line(log_text_for(55)));
    EXPECT_NE(result.errors.find("it is the error log Tervalis.err, which emptying the report would destroy"),
              std::string::npos)
        << result.errors;
  }
}

// An overlay mounted for one test, unmounted when it goes. It is mounted
// in a mount namespace of this test's own (which the runs it starts
// share): every run reads the mount table, so an overlay that the other
// programs of the machine saw would change what their runs do, and the
// count of their system calls that the fault tests step through.
class overlay_folder {
 public:
  overlay_folder() {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      failure_ = std::string("a mount namespace of its own: ") + std::strerror(errno);
      return;
    }
    for (const char* name : {"lower", "upper", "work", "merged"}) {
      ::mkdir(file(name).c_str(), 0755);
    }
    const std::string options = "lowerdir=" + file("lower") + ",upperdir=" + file("upper") + ",workdir=" + file("work");
    if (::mount("overlay", file("merged").c_str(), "overlay", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      failure_ = std::strerror(errno);
    }
  }
  ~overlay_folder() {
    if (mounted_) ::umount2(file("merged").c_str(), MNT_DETACH);
  }
  overlay_folder(const overlay_folder&) = delete;
  overlay_folder& operator=(const overlay_folder&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& failure() const { return failure_; }
  std::string file(const std::string& name) const { return folder_.file(name); }

 private:
  temporary_folder folder_;
  bool mounted_ = false;
  std::string failure_;
};

// Inputs under an overlay's mount point and line 7 naming one of them
// through the upper or the lower folder, or the other way round: the same
// data under another device and inode.
TEST(Collisions, AReportReachingAnInputThroughAnOverlayStopsTheRunWith55) {
  struct overlay_case {
    const char* input;      // the input's file name
    const char* run_in;     // where the run and its inputs are: "merged" or "upper"
    const char* report_in;  // the folder line 7 names the input under
    bool input_in_lower;    // the input is only in the lower folder (not copied up)
  };
  const std::vector<overlay_case> cases = {
      {"POSTLOG", "merged", "upper", false},      {"NET", "merged", "upper", false},
      {"LEAVE.OUT", "merged", "upper", false},    {"UUPCB.DBF", "merged", "upper", false},
      {"tervalis.cfg", "merged", "upper", false}, {"POSTLOG", "merged", "lower", true},
      {"NET", "merged", "lower", true},           {"POSTLOG", "upper", "merged", false},
      {"NET", "upper", "merged", false},
  };
  for (const overlay_case& c : cases) {
    SCOPED_TRACE(std::string("run in ") + c.run_in + ", line 7 the " + c.input + " under " + c.report_in);
    overlay_folder overlay;
    if (!overlay.mounted()) GTEST_SKIP() << "an overlay cannot be mounted here (" << overlay.failure() << ")";
    run_folder made;
    write_complete_run(made);
    set_configuration_line(made, 7, overlay.file(std::string(c.report_in) + "/" + c.input));
    const std::string run_folder_path = overlay.file(c.run_in);
    std::map<std::string, std::string> before;
    for (const std::string& name : input_names) {
      before[name] = read_file(made.file(name));
      const bool in_lower = c.input_in_lower && name == c.input;
      write_file(overlay.file(std::string(in_lower ? "lower" : c.run_in) + "/" + name), before[name]);
    }
    const run_result result = bounded_run_in(run_folder_path);
    EXPECT_EQ(result.exit_status, exit_failed) << result.errors;
    EXPECT_NE(result.errors.find("which emptying the report would destroy (error 55"), std::string::npos)
        << result.errors;
    for (const std::string& name : input_names) {
      EXPECT_TRUE(read_file(run_folder_path + "/" + name) == before[name]) << name << " changed";
    }
  }
}

TEST(Collisions, AReportOnAFifoThatNothingReadsFailsAtOnceAndOneThatIsReadGetsTheReport) {
  run_folder reference;
  write_complete_run(reference);
  ASSERT_EQ(reference.run().exit_status, exit_completed);

  run_folder run;
  write_complete_run(run);
  set_configuration_line(run, 7, "REPORT.FIFO");
  ASSERT_EQ(::mkfifo(run.file("REPORT.FIFO").c_str(), 0644), 0);
  const auto started = std::chrono::steady_clock::now();
  const run_result unread = bounded_run(run);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  EXPECT_EQ(unread.exit_status, exit_failed) << unread.errors;
  EXPECT_NE(unread.errors.find("\"REPORT.FIFO\" (configuration line 7): it is a FIFO, and nothing reads it (error 68"),
            std::string::npos)
      << unread.errors;
  EXPECT_EQ(run.error_log(), pinned_log_line(log_text_for(68)));

  // With a reader, the report goes through the FIFO as it did. Opened for
  // reading and writing, the reader sees no end between the run's two
  // openings (emptying, then appending); it reads up to the footer.
  std::string received;
  const int fifo = ::open(run.file("REPORT.FIFO").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  std::thread reader([&] {
    const std::string footer = "@X03Tervalis V3.3@X07\r\n";
    char buffer[4096];
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !received.ends_with(footer) && std::chrono::steady_clock::now() < deadline;) {
      const ssize_t got = ::read(fifo, buffer, sizeof buffer);
      if (got > 0) {
        received.append(buffer, static_cast<std::size_t>(got));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  });
  const run_result read = bounded_run(run);
  reader.join();
  ::close(fifo);
  EXPECT_EQ(read.exit_status, exit_completed) << read.errors;
  EXPECT_TRUE(received == reference.report()) << received.size();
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
