/*
 * Checks the watch that tells a caller whether a file may have changed since the watch was
 * started. Starting one gives a number, which the caller later hands back to ask about that watch;
 * 0 means that none was started. The answer leans towards yes: a number whose watch was stopped,
 * ended early or replaced by a newer one counts as changed. Tests that need a running watch are
 * skipped where the temporary folder's file system is not watched.
 */
#include "os/file_change_watch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tervalis {
namespace {

using testing::temporary_folder;
using testing::write_file;

// Whether the temporary folders lie on a file system that is watched; on
// another one no watch starts, and the callers compare the file's status.
bool folders_are_watchable(const temporary_folder& folder) { return on_watched_file_system(folder.path()); }

// Each row gets a fresh folder and watch, makes one change and asks twice. What counts is what
// happens to the watched name as well as to its bytes, so a rename over it is noticed, while work
// on other files in the folder is not.
TEST(FileChangeWatch, NoticesEveryChangeToTheFileAndNothingElse) {
  struct row {
    const char* what;
    std::function<void(const temporary_folder&)> change;
    bool noticed;
  };
  const row rows[] = {
      {"nothing", [](const temporary_folder&) {}, false},
      {"the same bytes written again",
       [](const temporary_folder& folder) { write_file(folder.file("LEAVE.OUT"), "A\r\n"); }, true},
      {"appended",
       [](const temporary_folder& folder) {
         FILE* file = std::fopen(folder.file("LEAVE.OUT").c_str(), "ab");
         std::fputs("B\r\n", file);
         std::fclose(file);
       },
       true},
      {"its mode changed", [](const temporary_folder& folder) { ::chmod(folder.file("LEAVE.OUT").c_str(), 0600); },
       true},
      {"deleted", [](const temporary_folder& folder) { ::unlink(folder.file("LEAVE.OUT").c_str()); }, true},
      {"replaced by a rename",
       [](const temporary_folder& folder) {
         write_file(folder.file("NEW"), "B\r\n");
         // The rename puts a different file under the watched name without writing to the old one,
         // so watching the old file's contents alone would not be enough.
         std::rename(folder.file("NEW").c_str(), folder.file("LEAVE.OUT").c_str());
       },
       true},
      {"renamed away",
       [](const temporary_folder& folder) {
         std::rename(folder.file("LEAVE.OUT").c_str(), folder.file("OLD").c_str());
       },
       true},
      {"a name of other case created", [](const temporary_folder& folder) { write_file(folder.file("leave.out"), ""); },
       true},
      {"another file created and written",
       [](const temporary_folder& folder) {
         // The first write creates the file and the second changes an existing one; neither may
         // count.
         write_file(folder.file("REPORT.PCB"), "x");
         write_file(folder.file("REPORT.PCB"), "y");
       },
       false},
      {"the folder's other file read", [](const temporary_folder& folder) { testing::read_file(folder.file("OTHER")); },
       false},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.what);
    temporary_folder folder;
    write_file(folder.file("LEAVE.OUT"), "A\r\n");
    write_file(folder.file("OTHER"), "x");
    if (!folders_are_watchable(folder)) GTEST_SKIP() << "temporary folders lie on a file system not watched";
    // Started after both files are written, so that the setup itself is not noticed as a change.
    const change_watch_number watch = start_change_watch(folder.file("LEAVE.OUT"));
    ASSERT_NE(watch, 0u);
    EXPECT_FALSE(watched_file_may_have_changed(watch));
    testing::read_file(folder.file("LEAVE.OUT"));  // reading it is no change
    each.change(folder);
    EXPECT_EQ(watched_file_may_have_changed(watch), each.noticed);
    // Once noticed, it stays noticed until the next start.
    EXPECT_EQ(watched_file_may_have_changed(watch), each.noticed);
    stop_change_watch();
    // Holds for the rows without a change too: once the watch is stopped, nothing vouches for the
    // file any more.
    EXPECT_TRUE(watched_file_may_have_changed(watch));
  }
}

TEST(FileChangeWatch, AMissingFileStartsNoWatch) {
  temporary_folder folder;
  EXPECT_EQ(start_change_watch(folder.file("MISSING")), 0u);
  // The number for no watch answers as changed, so a caller can ask without checking for 0 first.
  EXPECT_TRUE(watched_file_may_have_changed(0));
}

TEST(FileChangeWatch, AWatchReplacedByAnotherCountsAsChanged) {
  temporary_folder folder;
  write_file(folder.file("FIRST"), "");
  write_file(folder.file("SECOND"), "");
  if (!folders_are_watchable(folder)) GTEST_SKIP() << "temporary folders lie on a file system not watched";
  const change_watch_number first = start_change_watch(folder.file("FIRST"));
  const change_watch_number second = start_change_watch(folder.file("SECOND"));
  // Starting the second watch ended the first. FIRST was not touched, but its number can no longer
  // promise that.
  EXPECT_TRUE(watched_file_may_have_changed(first));
  EXPECT_FALSE(watched_file_may_have_changed(second));
}

// A watch ended early answers as one replaced, and the next starts anew.
TEST(FileChangeWatch, AWatchEndedEarlyCountsAsChanged) {
  temporary_folder folder;
  write_file(folder.file("LIST"), "");
  if (!folders_are_watchable(folder)) GTEST_SKIP() << "temporary folders lie on a file system not watched";
  const change_watch_number ended = start_change_watch(folder.file("LIST"));
  ASSERT_NE(ended, 0u);
  end_change_watch_early();
  EXPECT_TRUE(watched_file_may_have_changed(ended));
  end_change_watch_early();  // nothing on: nothing to do

  const change_watch_number next = start_change_watch(folder.file("LIST"));
  ASSERT_NE(next, 0u);
  // The early end must leave nothing behind that marks the new watch as changed.
  EXPECT_FALSE(watched_file_may_have_changed(next));
  write_file(folder.file("LIST"), "changed");
  EXPECT_TRUE(watched_file_may_have_changed(next));
  stop_change_watch();
}

}  // namespace
}  // namespace tervalis
