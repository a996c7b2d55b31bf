/*
 * Checks how exclusive file locks pass between holders, with several held_locks objects in one
 * process standing for separate runs. Each holder locks through its own open of the file and gives
 * the file's identity and the longest wait it accepts. A lock that cannot be had in that time
 * raises error 70, while raised_error gives 0 when nothing was raised. Two tests let go from a
 * second thread, to show that a waiting holder goes on.
 */
#include "os/exclusive_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tervalis {
namespace {

using namespace std::chrono_literals;
using testing::raised_error;
using testing::read_file;
using testing::temporary_folder;
using testing::write_file;

// A separate open of the file, as another run makes.
int open_again(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

// value() throws when the descriptor's facts cannot be had, so no lock is tried under a made-up
// identity.
file_identity identity_of(int descriptor) { return facts_of_descriptor(descriptor).value().identity; }

TEST(ExclusiveLock, ASecondHolderWaitsThenGets70AndTheFileStaysAsItWas) {
  temporary_folder folder;
  const std::string path = folder.file("tervalis.cfg");
  write_file(path, "line\r\n");
  const int first_open = open_again(path);
  const int second_open = open_again(path);
  held_locks first;
  first.lock(first_open, identity_of(first_open), 0ms);
  held_locks second;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(raised_error([&] { second.lock(second_open, identity_of(second_open), 300ms); }), 70);
  // The refusal must not come before the whole 300 ms have been waited.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  EXPECT_EQ(read_file(path), "line\r\n");
  ::close(first_open);
  ::close(second_open);
}

TEST(ExclusiveLock, TheLockOutlivesTheDescriptorItWasTakenThroughAndGoesWithTheHolder) {
  temporary_folder folder;
  const std::string path = folder.file("Tervalis.PCB");
  write_file(path, "");
  const int other_open = open_again(path);
  {
    held_locks run;
    const int descriptor = open_again(path);
    run.lock(descriptor, identity_of(descriptor), 0ms);
    ::close(descriptor);
    held_locks other;
    // The descriptor is closed by now, yet the lock must still stand, because it belongs to `run`
    // and not to the caller's descriptor.
    EXPECT_EQ(raised_error([&] { other.lock(other_open, identity_of(other_open), 50ms); }), 70);
  }
  held_locks other;
  // The block's end destroyed `run`, so even a wait of 0 ms is enough.
  EXPECT_EQ(raised_error([&] { other.lock(other_open, identity_of(other_open), 0ms); }), 0);
  ::close(other_open);
}

TEST(ExclusiveLock, AWaitingHolderGetsTheLockOnceTheOtherLetsGo) {
  temporary_folder folder;
  const std::string path = folder.file("tervalis.cfg");
  write_file(path, "");
  const int waiting_open = open_again(path);
  // Kept by pointer so that the other thread can end this holder at a chosen moment.
  auto first = std::make_unique<held_locks>();
  const int first_open = open_again(path);
  first->lock(first_open, identity_of(first_open), 0ms);
  ::close(first_open);
  std::thread letting_go([&] {
    std::this_thread::sleep_for(200ms);
    first.reset();
  });
  held_locks waiting;
  // The 120 seconds are only an upper bound: the wait ends soon after the release, about 200 ms
  // in.
  EXPECT_EQ(raised_error([&] { waiting.lock(waiting_open, identity_of(waiting_open), 120s); }), 0);
  letting_go.join();
  ::close(waiting_open);
}

TEST(ExclusiveLock, AFileHeldAlreadyIsNotLockedAgainAndCanBeLetGoOf) {
  temporary_folder folder;
  const std::string path = folder.file("POSTLOG");
  write_file(path, "");
  const int first_open = open_again(path);
  const int second_open = open_again(path);
  const int other_open = open_again(path);
  held_locks run;
  EXPECT_EQ(run.lock(first_open, identity_of(first_open), 0ms), lock_outcome::taken_at_once);
  // Through another open of this run's: not a wait for itself.
  EXPECT_EQ(run.lock(second_open, identity_of(second_open), 0ms), lock_outcome::held_already);
  held_locks other;
  EXPECT_EQ(raised_error([&] { other.lock(other_open, identity_of(other_open), 0ms); }), 70);
  // One let_go is enough after two calls of lock, so holds are not counted: the next line gets the
  // lock at once.
  run.let_go(identity_of(first_open));
  EXPECT_EQ(other.lock(other_open, identity_of(other_open), 0ms), lock_outcome::taken_at_once);
  std::thread letting_go([&] {
    std::this_thread::sleep_for(100ms);
    other.let_go(identity_of(other_open));
  });
  // The thread's 100 ms pause gives this call time to find the lock held; on a free lock the
  // outcome would be taken_at_once.
  EXPECT_EQ(run.lock(first_open, identity_of(first_open), 120s), lock_outcome::taken_after_waiting);
  letting_go.join();
  ::close(first_open);
  ::close(second_open);
  ::close(other_open);
}

}  // namespace
}  // namespace tervalis
