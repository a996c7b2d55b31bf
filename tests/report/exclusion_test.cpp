#include "report/exclusion.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <functional>

#include <gtest/gtest.h>

#include "report/section_test_support.h"

namespace tervalis {
namespace {

using namespace std::string_literals;
using testing::exclusion_channel;
using testing::lines;
using testing::raised_error;
using testing::section_run;
using testing::write_file;

class Exclusion : public ::testing::Test {
 protected:
  bool excluded(std::string_view candidate) {
    return is_excluded(run_.context.files, run_.exclusions, run_.exclusion_file, candidate);
  }
  int error_for(std::string_view candidate) {
    return raised_error([&] { excluded(candidate); });
  }
  void write_list(const std::string& bytes) { write_file(run_.exclusion_path(), bytes); }

  section_run run_;
};

TEST_F(Exclusion, WholeLinesMatchWithAToZFolded) {
  write_list(lines({"Rec.Arts.Books", " alt.bbs", "comp.lang.c ", "rec.arts", "\x8Erger", "junk", "junk"}));
  const struct {
    const char* candidate;
    bool excluded;
  } cases[] = {
      {"rec.arts.books", true},
      {"REC.ARTS.BOOKS", true},
      {"alt.bbs", false},           // the line has a blank in front
      {"comp.lang.c", false},       // and this one a blank after
      {"rec.arts.books.d", false},  // no prefix matching
      {"rec", false},
      {"rec.arts", true},
      {"\x84rger", false},  // a with diaeresis is not folded
      {"\x8Erger", true},
      {"junk", true},
      {"", false},  // no empty line in the file
      {"rec.arts.books ", false},
  };
  for (const auto& example : cases) {
    EXPECT_EQ(excluded(example.candidate), example.excluded) << '"' << example.candidate << '"';
    EXPECT_FALSE(run_.context.files.is_open(exclusion_channel));
  }
}

TEST_F(Exclusion, AnEmptyLineExcludesTheEmptyName) {
  write_list(lines({"alt.bbs", "", "junk"}));
  EXPECT_TRUE(excluded(""));
  EXPECT_FALSE(excluded(" "));
}

TEST_F(Exclusion, LinesAreReadByTheFileLayerRules) {
  // LF alone is data, NUL bytes are dropped, a byte 26 ends the file.
  write_list(
      "alt.bbs\njunk\r\nco\0ntrol\r\nlast\x1A"s
      "hidden\r\n");
  EXPECT_TRUE(excluded("alt.bbs\njunk"));
  EXPECT_FALSE(excluded("junk"));
  EXPECT_TRUE(excluded("control"));
  EXPECT_TRUE(excluded("LAST"));
  EXPECT_FALSE(excluded("hidden"));
}

TEST_F(Exclusion, AnEmptyFileExcludesNothing) {
  write_list("");
  EXPECT_FALSE(excluded(""));
  EXPECT_FALSE(excluded("junk"));
}

TEST_F(Exclusion, AMissingFileRaises53AtEveryTest) {
  EXPECT_EQ(error_for("junk"), file_not_found);
  EXPECT_EQ(error_for("junk"), file_not_found);
}

TEST_F(Exclusion, AChangedFileIsReadAgain) {
  write_list(lines({"junk"}));
  EXPECT_TRUE(excluded("junk"));
  EXPECT_FALSE(excluded("control"));

  write_list(lines({"control"}));  // a different size
  EXPECT_FALSE(excluded("junk"));
  EXPECT_TRUE(excluded("control"));

  // The same size, only a new modification time.
  write_list(lines({"contro2"}));
  const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, run_.exclusion_path().c_str(), later, 0), 0);
  EXPECT_FALSE(excluded("control"));
  EXPECT_TRUE(excluded("contro2"));
}

// Once the run stops watching, the file's facts still tell a change.
TEST_F(Exclusion, AChangeAfterTheWatchStoppedIsStillSeen) {
  write_list(lines({"junk"}));
  EXPECT_TRUE(excluded("junk"));
  stop_watching(run_.exclusions);
  write_list(lines({"control"}));
  EXPECT_FALSE(excluded("junk"));
  EXPECT_TRUE(excluded("control"));
}

TEST_F(Exclusion, AFileRemovedAfterLoadingRaises53) {
  write_list(lines({"junk"}));
  EXPECT_TRUE(excluded("junk"));
  ASSERT_EQ(::unlink(run_.exclusion_path().c_str()), 0);
  EXPECT_EQ(error_for("junk"), file_not_found);
}

TEST_F(Exclusion, TheNameIsADosName) {
  write_file(run_.folder.file("LEAVE.OUT"), lines({"junk"}));
  run_.exclusion_file = run_.folder.path() + "\\leave.out ";
  EXPECT_TRUE(excluded("JUNK"));
  run_.exclusion_file = run_.folder.path() + "\\lea*ve.out";
  EXPECT_EQ(error_for("JUNK"), bad_file_name);
}

TEST_F(Exclusion, ADirectoryRaisesTheOpenError) {
  ASSERT_EQ(::mkdir(run_.exclusion_path().c_str(), 0755), 0);
  EXPECT_EQ(error_for("junk"), path_file_access_error);
}

TEST_F(Exclusion, ALineThatCannotBeReadStopsOnlyTheNamesNotFoundBeforeIt) {
  // A scan from the top stops at the first match, so it reaches the bad line
  // only for names not listed above it.
  write_list(lines({"junk", std::string(40000, 'x'), "control"}));
  EXPECT_TRUE(excluded("junk"));
  EXPECT_FALSE(run_.context.files.is_open(exclusion_channel));
  EXPECT_EQ(error_for("control"), out_of_string_space);
}

struct timespec modification_time_of(const std::string& path) {
  struct stat information {};
  ::stat(path.c_str(), &information);
  return information.st_mtim;
}

// A memory file system that the change watch does not trust (ramfs), on
// `path` while the object lives; only root can mount it.
class unwatched_folder {
 public:
  explicit unwatched_folder(const std::string& path) : path_(path) {
    ::mkdir(path.c_str(), 0755);
    mounted_ = ::geteuid() == 0 && ::mount("ramfs", path.c_str(), "ramfs", 0, nullptr) == 0;
  }
  ~unwatched_folder() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  unwatched_folder(const unwatched_folder&) = delete;
  unwatched_folder& operator=(const unwatched_folder&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// The file changed between two tests: the second uses the new list, both
// where a watch tells of the change and where each test compares the
// file's status (same size and modification time: only the inode change
// time or the identity tells).
TEST(ExclusionChanges, TheTestAfterAChangeUsesTheNewList) {
  struct change {
    const char* what;
    // Changes the file at the path; false when it could not.
    std::function<bool(const std::string&)> made;
    bool junk_after;
    int error_after;
  };
  const change changes[] = {
      {"rewritten, same size, modification time put back",
       [](const std::string& path) { return testing::rewrite_with_time_put_back(path, lines({"jun2"})); }, false, 0},
      {"renamed over by a file of the same size and time",
       [](const std::string& path) {
         const std::string other = path + ".new";
         write_file(other, lines({"jun2"}));
         const struct timespec times[2] = {{0, UTIME_OMIT}, modification_time_of(path)};
         return ::utimensat(AT_FDCWD, other.c_str(), times, 0) == 0 && std::rename(other.c_str(), path.c_str()) == 0;
       },
       false, 0},
      {"deleted", [](const std::string& path) { return ::unlink(path.c_str()) == 0; }, false, file_not_found},
  };
  for (const bool watched : {true, false}) {
    for (const change& each : changes) {
      SCOPED_TRACE(std::string(each.what) + (watched ? ", watched" : ", not watched"));
      section_run run;
      unwatched_folder ramfs(run.folder.file("ramfs"));
      if (watched && !on_watched_file_system(run.folder.path())) {
        // The temporary folders are not watched here: the rows below use
        // the comparison of the file's status.
        continue;
      }
      if (!watched) {
        if (!ramfs.mounted()) GTEST_SKIP() << "mounting a ramfs needs root";
        run.exclusion_file = run.folder.file("ramfs/LEAVE.OUT");
      }
      const std::string path = watched ? run.exclusion_path() : run.folder.file("ramfs/LEAVE.OUT");
      write_file(path, lines({"junk"}));
      auto excluded = [&](std::string_view candidate) {
        return is_excluded(run.context.files, run.exclusions, run.exclusion_file, candidate);
      };
      EXPECT_TRUE(excluded("junk"));
      EXPECT_EQ(run.exclusions.watch != 0, watched);
      ASSERT_TRUE(each.made(path));
      if (each.error_after != 0) {
        EXPECT_EQ(raised_error([&] { excluded("junk"); }), each.error_after);
        continue;
      }
      EXPECT_EQ(excluded("junk"), each.junk_after);
      EXPECT_TRUE(excluded("jun2"));
    }
  }
}

}  // namespace
}  // namespace tervalis
