// Reading a file that a run holds: the reader waits for a shared lock, on
// a time a test can step, says once that it waits, and gives up after the
// limit with the file unread.
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "os/file_bytes.h"
#include "support/test_support.h"

namespace tervalis {
namespace {

using namespace std::chrono_literals;
using tervalis::testing::temporary_folder;
using tervalis::testing::write_file;

// Another open of the file, holding it as a run does.
struct exclusive_holder {
  explicit exclusive_holder(const std::string& path) : descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
  }
  ~exclusive_holder() { let_go(); }
  void let_go() {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
  }
  int descriptor;
};

// A wait whose clock moves only by the pauses it takes, at once; `pauses`
// counts them and `on_pause` runs at each.
struct stepped_wait {
  std::shared_ptr<std::chrono::steady_clock::duration> moved = std::make_shared<std::chrono::steady_clock::duration>();
  std::shared_ptr<int> pauses = std::make_shared<int>(0);
  std::shared_ptr<std::vector<int>> told = std::make_shared<std::vector<int>>();
  read_lock_wait wait(std::function<void(int)> on_pause = {}) const {
    read_lock_wait made;
    made.most = 60s;
    const auto start = std::chrono::steady_clock::now();
    made.now = [start, moved = moved] { return start + *moved; };
    made.sleep_for = [moved = moved, pauses = pauses,
                      on_pause = std::move(on_pause)](std::chrono::steady_clock::duration pause) {
      *moved += pause;
      ++*pauses;
      if (on_pause) on_pause(*pauses);
    };
    made.told_held = [told = told](int descriptor) { told->push_back(descriptor); };
    return made;
  }
};

TEST(ReadLockWait, AFileHeldThroughoutIsGivenUpAfterTheLimitUnread) {
  temporary_folder folder;
  write_file(folder.file("r.pcb"), "half a report");
  exclusive_holder run(folder.file("r.pcb"));
  const stepped_wait time;
  std::string bytes;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(read_whole_file(folder.file("r.pcb"), bytes, time.wait()));
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(bytes, "");
  EXPECT_GE(*time.moved, 60s);
  EXPECT_LT(*time.moved, 61s);
  EXPECT_EQ(time.told->size(), 1U);
  // Generous: the stepped clock waited, not this test.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

TEST(ReadLockWait, AFileLetGoDuringTheWaitIsReadAsItIsThen) {
  temporary_folder folder;
  write_file(folder.file("r.pcb"), "half");
  exclusive_holder run(folder.file("r.pcb"));
  const stepped_wait time;
  std::string bytes;
  const std::string path = folder.file("r.pcb");
  EXPECT_TRUE(read_whole_file(path, bytes, time.wait([&](int pause) {
    if (pause == 5) {
      write_file(path, "the whole report");
      run.let_go();
    }
  })));
  EXPECT_EQ(bytes, "the whole report");
  EXPECT_EQ(*time.pauses, 5);
  EXPECT_EQ(time.told->size(), 1U);
}

TEST(ReadLockWait, AFileNotHeldIsReadAtOnceAndOtherReadersDoNotWait) {
  temporary_folder folder;
  write_file(folder.file("r.pcb"), "report");
  const int other_reader = ::open(folder.file("r.pcb").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(other_reader, LOCK_SH | LOCK_NB), 0);
  const stepped_wait time;
  std::string bytes;
  EXPECT_TRUE(read_whole_file(folder.file("r.pcb"), bytes, time.wait()));
  ::close(other_reader);
  EXPECT_EQ(bytes, "report");
  EXPECT_EQ(*time.pauses, 0);
  EXPECT_TRUE(time.told->empty());
}

}  // namespace
}  // namespace tervalis
