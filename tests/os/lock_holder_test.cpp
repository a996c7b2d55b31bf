// Who holds a lock, read from the system's list of locks.
#include "os/lock_holder.h"

#include <sys/file.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/file_identity.h"
#include "support/test_support.h"

namespace tervalis {
namespace {

// Runs the parser on made-up lists, so the result does not depend on the locks of the machine.
TEST(LockHolder, ReadsTheHolderOfTheFileFromTheList) {
  // The list writes the device in hexadecimal and the inode in decimal, so this file appears there
  // as fd:01:1234567.
  const file_identity file{::makedev(0xfd, 0x01), 1234567};
  struct holder_case {
    const char* name;
    std::string locks;
    std::optional<long> holder;
  };
  const std::vector<holder_case> cases = {
      {"granted", "1: FLOCK  ADVISORY  WRITE 4321 fd:01:1234567 0 EOF\n", 4321},
      {"among others, the waiting one passed over",
       "1: POSIX  ADVISORY  WRITE 99 08:02:1234567 0 EOF\n"
       "2: FLOCK  ADVISORY  WRITE 4321 fd:01:1234567 0 EOF\n"
       "2: -> FLOCK  ADVISORY  WRITE 777 fd:01:1234567 0 EOF\n",
       4321},
      {"only this process", "1: FLOCK  ADVISORY  WRITE 500 fd:01:1234567 0 EOF\n", std::nullopt},
      {"another file", "1: FLOCK  ADVISORY  WRITE 4321 fd:01:1234568 0 EOF\n", std::nullopt},
      {"no last line end", "1: FLOCK  ADVISORY  WRITE 4321 fd:01:1234567 0 EOF", 4321},
      {"nothing listed", "", std::nullopt},
      {"a line it cannot read", "1: FLOCK ADVISORY WRITE x fd:01:1234567\nbroken\n", std::nullopt},
  };
  for (const holder_case& c : cases) {
    SCOPED_TRACE(c.name);
    // 500 stands for the asking process, whose own lock is passed over: the row held by 500 gives
    // no holder, while 4321 is reported.
    EXPECT_EQ(lock_holder_in(c.locks, file, 500), c.holder);
  }
}

TEST(LockHolder, FindsAnotherProcessHoldingARealLock) {
  testing::temporary_folder folder;
  const std::string path = folder.file("held");
  testing::write_file(path, "x");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened after the fork, so the lock belongs to the child's own open and not to one shared
    // with the parent.
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    ::flock(descriptor, LOCK_EX);
    ::pause();
    ::_exit(0);
  }
  const std::optional<file_facts> facts = facts_of_path(path);
  ASSERT_TRUE(facts);
  std::optional<long> holder;
  // The child takes the lock soon; a generous bound.
  for (int attempt = 0; attempt < 1000 && !holder; ++attempt) {
    // Gives nothing until the child has its lock. With 10 ms between tries, 1000 tries allow about
    // 10 seconds.
    holder = process_holding_lock(facts->identity);
    if (!holder) ::usleep(10000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // Checked after the child has been killed and waited for, so a wrong answer does not leave it
  // behind.
  EXPECT_EQ(holder, child);
}

}  // namespace
}  // namespace tervalis
