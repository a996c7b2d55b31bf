// Windows' share modes and the run's lock, between the run's opens and
// other programs' (other handles here: Windows, and Wine's server, check
// share modes and byte-range locks between handles as between processes).
// The run's clock is stepped, so its minute of waiting takes no time.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/dos_error.h"
#include "files/channels.h"
#include "os/file_bytes.h"
#include "os/system_calls.h"
#include "support/test_support.h"

namespace tervalis {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::temporary_folder;
using testing::write_file;

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
const file_role report_role{"report file", 7, ""};
const std::string old_report = "the old report\r\n";

// Another program's open of `path`, with the access and sharing it asks
// for; closed when the object goes, or by let_go.
class other_program_open {
 public:
  // Windows checks the share modes inside CreateFileW, so a refusal shows here as an invalid
  // handle. OPEN_EXISTING keeps a wrong path from creating a file, and the error is read only
  // after a failure, as it tells nothing after a success.
  other_program_open(const std::string& path, DWORD access, DWORD sharing)
      : handle_(::CreateFileW(std::filesystem::path(path).wstring().c_str(), access, sharing, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)),
        error_(handle_ == INVALID_HANDLE_VALUE ? ::GetLastError() : 0) {}
  ~other_program_open() { let_go(); }
  other_program_open(const other_program_open&) = delete;
  other_program_open& operator=(const other_program_open&) = delete;

  bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }
  DWORD error() const { return error_; }
  HANDLE handle() const { return handle_; }
  // Marks the handle invalid after closing it, so a second call, or the destructor after an early
  // let_go, does nothing.
  void let_go() {
    if (opened()) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  // Must stay declared before error_: members are initialised in this order, and error_ is worked
  // out from handle_.
  HANDLE handle_;
  DWORD error_;
};

// A clock that moves only by the pauses taken on it, at once; `on_pause`
// runs at each, with their count so far.
struct stepped_time {
  // Shared with the functions in `time`, so the test reads the very clock they move, even through
  // copies of them and a const stepped_time.
  std::shared_ptr<std::chrono::steady_clock::duration> moved = std::make_shared<std::chrono::steady_clock::duration>();
  std::shared_ptr<int> pauses = std::make_shared<int>(0);
  steady_time time;
  explicit stepped_time(std::function<void(int pauses)> on_pause = {}) {
    const auto start = std::chrono::steady_clock::now();
    // The real clock is read once, for the start; after that the time is the start plus the
    // pauses. The pointer is captured instead of `this`, so the function does not depend on where
    // this object lies.
    time.now = [start, moved = moved] { return start + *moved; };
    time.sleep_for = [moved = moved, pauses = pauses, on_pause = std::move(on_pause)](
                         std::chrono::steady_clock::duration pause, const std::stop_token&) {
      *moved += pause;
      ++*pauses;
      // Called after the pause has been added and counted, so 20 means that the twentieth pause is
      // over. Calling an empty function would throw, hence the check.
      if (on_pause) on_pause(*pauses);
    };
  }
};

// What the run's waits were told.
struct told_waits {
  std::vector<std::string> for_sharing;  // the role and name of each
  int for_runs = 0;
  int ended = 0;
  // The callbacks keep a pointer to this object, so it must outlive the table they are given to;
  // the tests declare it first.
  channel_table::lock_wait_notices notices() {
    return {[this](const file_role&, const std::string&, std::optional<long>) { ++for_runs; }, [this] { ++ended; },
            [this](const file_role& role, const std::string& name) {
              // The hold by name is taken without a role, so its wait comes with an empty one.
              for_sharing.push_back((role.role.empty() ? "held by name" : role.role) + ": " + name);
            }};
  }
};

// The report as a run takes it: held by its name, opened for writing on
// channel 2, locked, one line written and the channel closed.
void rewrite_as_a_run(channel_table& files, const std::string& name) {
  // The name is held before the open that cuts the file, so a run that cannot have the report
  // stops with the old text still there. Channel 2 must be open before hold_for_the_run can use
  // it.
  files.hold_existing_file_for_the_run(name, run_lock_wait);
  files.open(name, 2, open_mode::writing, report_role);
  files.hold_for_the_run(2, run_lock_wait);
  files.write_line(2, "the new report");
  files.close(2);
}

// In each case another program opens the report first, and the whole rewrite then runs against it.
// Windows checks a new open both ways: its access against the sharing of the earlier opens, and
// its sharing against their access. A refused open is tried again until the stepped minute is
// over, and then permission_denied is raised.
TEST(WindowsSharing, TheRunOpensTheReportWhenOthersShareItAndWaitsThenGives70WhenTheyDoNot) {
  struct sharing_case {
    const char* what;
    DWORD access;
    DWORD sharing;
    int error_number;  // 0: the run rewrites the report at once
  };
  // What decides is whether the other program shares writing. An open for attributes alone takes
  // no part in the share check, so it holds nobody up although it shares nothing.
  const sharing_case cases[] = {
      {"a reader sharing reading, writing and deleting", GENERIC_READ, share_all, 0},
      {"a reader sharing reading and writing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0},
      {"a writer sharing reading and writing", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0},
      {"a program asking only for its attributes, sharing nothing", FILE_READ_ATTRIBUTES, 0, 0},
      {"a reader that lets others read but not write", GENERIC_READ, FILE_SHARE_READ, permission_denied},
      {"a reader sharing nothing", GENERIC_READ, 0, permission_denied},
      {"a writer sharing nothing", GENERIC_READ | GENERIC_WRITE, 0, permission_denied},
  };
  for (const sharing_case& each : cases) {
    SCOPED_TRACE(each.what);
    temporary_folder folder;
    const std::string name = folder.file("Tervalis.PCB");
    write_file(name, old_report);
    other_program_open other(name, each.access, each.sharing);
    ASSERT_TRUE(other.opened()) << other.error();
    const stepped_time clock;
    told_waits told;
    int raised = 0;
    {
      // Lives in a block of its own, so the table is gone before the report is read below.
      channel_table files(clock.time);
      files.tell_lock_waits(told.notices());
      try {
        rewrite_as_a_run(files, name);
      } catch (const dos_error& failure) {
        raised = failure.number();
        EXPECT_EQ(failure.context().name_as_written, name);
        EXPECT_EQ(failure.context().system_error, held_without_sharing_errno);
        EXPECT_EQ(failure.context().broken_rule,
                  "another program still held it open without sharing it after 60 seconds");
      }
    }
    EXPECT_EQ(raised, each.error_number);
    EXPECT_EQ(told.for_runs, 0);
    // Must come before read_file, whose own open would be refused while a program shares nothing.
    other.let_go();
    if (each.error_number == 0) {
      EXPECT_EQ(*clock.moved, 0s);
      EXPECT_TRUE(told.for_sharing.empty());
      EXPECT_EQ(read_file(name), "the new report\r\n");
      continue;
    }
    // A reader that shares reading lets the run hold the report by its
    // name; the opening for writing then waits. One that shares nothing
    // keeps the run from the report from the first open on.
    const std::string first_wait = each.sharing == FILE_SHARE_READ ? "report file: " + name : "held by name: " + name;
    // One entry, however often the open is tried again: a wait is told once, at the step where it
    // began.
    EXPECT_EQ(told.for_sharing, std::vector<std::string>{first_wait});
    EXPECT_EQ(told.ended, 1);
    EXPECT_GE(*clock.moved, 60s);
    // The last pause may carry the clock past 60 seconds, but by less than one.
    EXPECT_LT(*clock.moved, 61s);
    // A refused run must leave the old text whole, so nothing may be cut before the file can be
    // had.
    EXPECT_EQ(read_file(name), old_report);
  }
}

TEST(WindowsSharing, AProgramThatClosesTheReportDuringTheWaitLetsTheRunGoOn) {
  temporary_folder folder;
  const std::string name = folder.file("Tervalis.PCB");
  write_file(name, old_report);
  other_program_open other(name, GENERIC_READ | GENERIC_WRITE, 0);
  ASSERT_TRUE(other.opened());
  const stepped_time clock([&other](int pauses) {
    // The program goes between two tries, so the next try finds the report free. `other` is
    // declared before the clock and outlives this reference.
    if (pauses == 20) other.let_go();
  });
  told_waits told;
  {
    channel_table files(clock.time);
    files.tell_lock_waits(told.notices());
    rewrite_as_a_run(files, name);
  }
  // Exactly 20 shows that the run went on at the first try after the close, and that its later
  // steps took no pause of their own.
  EXPECT_EQ(*clock.pauses, 20);
  EXPECT_EQ(told.for_sharing, std::vector<std::string>{"held by name: " + name});
  EXPECT_EQ(told.ended, 1);
  EXPECT_EQ(read_file(name), "the new report\r\n");
}

TEST(WindowsSharing, EveryFileOfTheRunIsWaitedForAndNamedByItsRole) {
  temporary_folder folder;
  const std::string name = folder.file("NET");
  write_file(name, "a line\r\n");
  other_program_open other(name, GENERIC_READ | GENERIC_WRITE, 0);
  ASSERT_TRUE(other.opened());
  const stepped_time clock;
  told_waits told;
  channel_table files(clock.time);
  files.tell_lock_waits(told.notices());
  try {
    // No hold by name comes before this open, so it does the waiting itself, and both the notice
    // and the error carry the role given here.
    files.open(name, 1, open_mode::reading, {"NET file", 1, ""});
    ADD_FAILURE() << "the open went through";
  } catch (const dos_error& failure) {
    EXPECT_EQ(failure.number(), permission_denied);
    EXPECT_EQ(failure.context().role, "NET file");
    EXPECT_EQ(failure.context().configuration_line, 1);
    EXPECT_EQ(failure.context().channel, 1);
  }
  EXPECT_FALSE(files.is_open(1));
  EXPECT_EQ(told.for_sharing, std::vector<std::string>{"NET file: " + name});
  EXPECT_GE(*clock.moved, 60s);
}

TEST(WindowsSharing, ReadersDuringARunAreNotRefusedUnlessTheyKeepOthersFromWriting) {
  temporary_folder folder;
  const std::string name = folder.file("Tervalis.PCB");
  write_file(name, old_report);
  channel_table files;
  files.hold_existing_file_for_the_run(name, run_lock_wait);
  files.open(name, 2, open_mode::writing, report_role);
  files.hold_for_the_run(2, run_lock_wait);
  // More than a buffer's worth, so that the start is on the disk.
  const std::string line(78, 'x');
  for (int count = 0; count < 10; ++count) files.write_line(2, line);
  // Each line is 80 bytes with its line end, and ten make 800. The first 64 fall inside the 78
  // characters of the first line, so this is 64 times x.
  const std::string on_disk = std::string(line + "\r\n").substr(0, 64);

  struct reader_case {
    const char* what;
    DWORD sharing;
    bool refused;
  };
  const reader_case cases[] = {
      {"a reader sharing reading, writing and deleting", share_all, false},
      {"a reader sharing reading and writing, as a BBS's display does", FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      // Windows refuses an open that would keep the run's writing out.
      {"a reader that lets others read but not write", FILE_SHARE_READ, true},
  };
  for (const reader_case& each : cases) {
    SCOPED_TRACE(each.what);
    other_program_open reader(name, GENERIC_READ, each.sharing);
    if (each.refused) {
      EXPECT_FALSE(reader.opened());
      EXPECT_EQ(reader.error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      continue;
    }
    ASSERT_TRUE(reader.opened()) << reader.error();
    // The run's lock lies beyond the end: the bytes read as they are.
    char bytes[64];
    DWORD got = 0;
    // Windows applies a byte-range lock to plain reads through other handles too: a lock over
    // these 64 bytes would make ReadFile fail.
    EXPECT_TRUE(::ReadFile(reader.handle(), bytes, sizeof bytes, &got, nullptr)) << ::GetLastError();
    EXPECT_EQ(std::string(bytes, got), on_disk);
  }

  // As the viewer opens and reads it, without waiting for the run.
  const int viewer = system_calls::open_file(name.c_str(), system_calls::open_intent::reading);
  ASSERT_GE(viewer, 0) << errno;
  char bytes[64];
  EXPECT_EQ(system_calls::read_file(viewer, bytes, sizeof bytes), 64);
  EXPECT_EQ(std::string(bytes, 64), on_disk);
  // Its shared lock is what waits for the run, and only that.
  EXPECT_EQ(system_calls::try_lock_file(viewer, system_calls::lock_kind::shared), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  system_calls::close_file(viewer);
  std::string whole;
  EXPECT_TRUE(read_whole_file(name, whole));
  // Only the start is compared, as the last lines may still be in the run's buffer.
  EXPECT_EQ(whole.substr(0, 64), on_disk);
}

TEST(WindowsSharing, TheViewerWaitsForAProgramThatSharesNothingAsARunWould) {
  struct viewer_case {
    const char* what;
    int let_go_at_pause;  // 0: never
    bool read;
  };
  const viewer_case cases[] = {
      {"the program closes the report during the wait", 30, true},
      {"the program holds it throughout", 0, false},
  };
  for (const viewer_case& each : cases) {
    SCOPED_TRACE(each.what);
    temporary_folder folder;
    const std::string name = folder.file("Tervalis.PCB");
    write_file(name, old_report);
    other_program_open other(name, GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_TRUE(other.opened());
    // The pause function of read_lock_wait takes no stop token, unlike the one in stepped_time, so
    // the stepped clock is built again here.
    auto moved = std::make_shared<std::chrono::steady_clock::duration>();
    read_lock_wait wait;
    const auto start = std::chrono::steady_clock::now();
    wait.now = [start, moved] { return start + *moved; };
    wait.sleep_for = [moved, &other, &each, pauses = 0](std::chrono::steady_clock::duration pause) mutable {
      *moved += pause;
      // The count is 1 at the first pause, so 0 never matches and the program holds on; with 30 it
      // closes once the thirtieth pause has been added.
      if (++pauses == each.let_go_at_pause) other.let_go();
    };
    std::string bytes;
    EXPECT_EQ(read_whole_file(name, bytes, wait), each.read);
    if (each.read) {
      EXPECT_EQ(bytes, old_report);
      EXPECT_LT(*moved, 60s);
    } else {
      EXPECT_EQ(errno, held_without_sharing_errno);
      EXPECT_EQ(bytes, "");
      EXPECT_GE(*moved, 60s);
      EXPECT_LT(*moved, 61s);
    }
  }
}

TEST(WindowsSharing, ASecondRunWaitsForTheFirstRunsLockAndGives70) {
  temporary_folder folder;
  const std::string name = folder.file("Tervalis.PCB");
  write_file(name, old_report);
  channel_table first;
  first.open(name, 2, open_mode::writing, report_role);
  first.hold_for_the_run(2, run_lock_wait);
  const stepped_time clock;
  told_waits told;
  channel_table second(clock.time);
  second.tell_lock_waits(told.notices());
  try {
    // Two runs share the file with each other, so the open is not refused and the wait is for the
    // lock alone. That is why for_runs is 1 below and for_sharing stays empty.
    second.hold_existing_file_for_the_run(name, run_lock_wait);
    ADD_FAILURE() << "the second run took the lock";
  } catch (const dos_error& failure) {
    EXPECT_EQ(failure.number(), permission_denied);
    EXPECT_EQ(failure.context().broken_rule, "another run still held it after 60 seconds");
  }
  EXPECT_EQ(told.for_runs, 1);
  EXPECT_TRUE(told.for_sharing.empty());
  EXPECT_GE(*clock.moved, 60s);
  first.close(2);
  // The first run opened the report for writing and wrote no line, so an empty file is what it
  // leaves.
  EXPECT_EQ(read_file(name), "");
}

TEST(WindowsSharing, AReportAnotherProgramHasMappedCannotBeCutAndGives70) {
  temporary_folder folder;
  const std::string name = folder.file("Tervalis.PCB");
  write_file(name, old_report);
  // Shares everything, so that the mapping alone can be the reason for the refusal.
  other_program_open other(name, GENERIC_READ, share_all);
  ASSERT_TRUE(other.opened());
  const HANDLE mapping = ::CreateFileMappingW(other.handle(), nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  // Windows refuses to shorten a file while a view of it is mapped. The zero length maps the whole
  // file.
  void* const view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  int raised = 0;
  // Opening, writing and closing are all inside, so the test does not depend on which of them
  // reports the refusal.
  try {
    channel_table files;
    files.open(name, 2, open_mode::writing, report_role);
    files.write_line(2, "short");
    files.close(2);
  } catch (const dos_error& failure) {
    raised = failure.number();
    EXPECT_EQ(failure.context().system_error, mapped_elsewhere_errno);
    EXPECT_EQ(failure.context().role, "report file");
  }
  EXPECT_EQ(raised, permission_denied);
  ::UnmapViewOfFile(view);
  ::CloseHandle(mapping);
}

}  // namespace
}  // namespace tervalis
