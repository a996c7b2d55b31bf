/*
 * Checks how a DOS file name becomes a POSIX path and how errno values become DOS error numbers.
 * Refused names give 52 or 64; accepted ones lose their drive and trailing blanks, get slashes for
 * backslashes and have their components matched against real files in a temporary folder. The
 * raising call and the one that returns false are held to the same rules.
 */
#include "files/dos_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "errors/dos_error.h"
#include "support/test_support.h"

namespace tervalis {
namespace {

using testing::raised_error;
using testing::temporary_folder;
using testing::write_file;

// The DOS spelling of an absolute POSIX path: backslashes and a drive.
std::string as_dos_name(const std::string& posix_path) {
  // With this, "/tmp/a" becomes "O:\tmp\a".
  std::string name = "O:" + posix_path;
  for (char& byte : name) {
    if (byte == '/') byte = '\\';
  }
  return name;
}

TEST(DosPath, RefusesEmptyAndInvalidNames) {
  struct refused {
    std::string name;
    int error;
  };
  // A drive with nothing after it gives 64, not the 52 of an empty name, and a colon is refused
  // unless a single letter stands before it. The NUL case needs its length given, since a plain
  // literal would end at the "a". The last name is one byte over the limit of 128.
  const refused cases[] = {
      {"", 52},
      {"    ", 52},
      {"a*b", 64},
      {"a?b", 64},
      {"a\"b", 64},
      {"a|b", 64},
      {"a+b", 64},
      {"a,b", 64},
      {"a;b", 64},
      {"a<b", 64},
      {"a=b", 64},
      {"a>b", 64},
      {"a[b", 64},
      {"a]b", 64},
      {"net:x", 64},
      {"AB:x", 64},
      {"1:x", 64},
      {"O:x:y", 64},
      {"O:", 64},
      {"O:   ", 64},
      {"a\tb", 64},
      {"net\r", 64},
      {std::string("a\0b", 3), 64},
      {"\x1b[31m", 64},
      {std::string(129, 'n'), 64},
  };
  for (const refused& entry : cases) {
    EXPECT_EQ(raised_error([&] { resolve_dos_path(entry.name); }), entry.error) << '"' << entry.name << '"';
    // A refusal must leave the caller's string alone; the starting value would show an overwrite.
    std::string untouched = "kept";
    EXPECT_FALSE(try_resolve_dos_path(entry.name, untouched)) << '"' << entry.name << '"';
    EXPECT_EQ(untouched, "kept");
  }
}

TEST(DosPath, AcceptsTheLongestNameAndIgnoresTrailingBlanks) {
  // Trailing blanks do not count toward the 128 bytes: DOS drops them.
  const std::string longest(128, 'n');
  EXPECT_EQ(resolve_dos_path(longest), longest);
  EXPECT_EQ(resolve_dos_path(longest + "   "), longest);
  EXPECT_EQ(resolve_dos_path("NET  "), "NET");
  // Leading blanks belong to the name; only trailing ones go.
  EXPECT_EQ(resolve_dos_path(" NET"), " NET");
  EXPECT_EQ(resolve_dos_path("x:report.pcb"), "report.pcb");
  // Bytes from 127 up are allowed, unlike the control bytes refused above.
  EXPECT_EQ(resolve_dos_path("\xe4\x7f.txt"), "\xe4\x7f.txt");
}

TEST(DosPath, MatchesComponentsWithoutRegardToCase) {
  temporary_folder folder;
  ::mkdir(folder.file("Admin").c_str(), 0755);
  write_file(folder.file("Admin/NET"), "");
  write_file(folder.file("tervalis.cfg"), "");
  // These three spellings must be separate files, so the test needs a file system that tells case
  // apart. In byte order "MIXED" comes first, because "I" (0x49) sorts before "i" (0x69).
  write_file(folder.file("Mixed"), "");
  write_file(folder.file("mixed"), "");
  write_file(folder.file("MIXED"), "");
  write_file(folder.file("caf\x84.txt"), "");

  struct resolution {
    std::string name;
    std::string expected;  // relative to the folder
  };
  const resolution cases[] = {
      {"TERVALIS.CFG", "tervalis.cfg"},
      {"Tervalis.Cfg   ", "tervalis.cfg"},
      {"ADMIN\\net", "Admin/NET"},
      {"admin/Net", "Admin/NET"},
      {"admin\\\\NET", "Admin/NET"},
      {"admin\\", "Admin/"},
      {"mixed", "mixed"},  // taken as written when it exists
      {"MiXeD", "MIXED"},  // else the first match in byte order
      {"CAF\x84.TXT", "caf\x84.txt"},
      {"CAF\x94.TXT", "CAF\x94.TXT"},  // only a-z fold: 0x84 and 0x94 differ
      {"new.txt", "new.txt"},          // a missing file keeps the name as written
      {"NoDir\\ADMIN", "NoDir/ADMIN"},
      {"ADMIN\\NoDir\\Net", "Admin/NoDir/Net"},
  };
  for (const resolution& entry : cases) {
    EXPECT_EQ(resolve_dos_path(as_dos_name(folder.path()) + "\\" + entry.name), folder.file(entry.expected))
        << entry.name;
  }
  // Forward slashes and a missing drive are accepted too.
  std::string resolved;
  ASSERT_TRUE(try_resolve_dos_path(folder.path() + "/admin/net", resolved));
  EXPECT_EQ(resolved, folder.file("Admin/NET"));
}

TEST(DosPath, ResolvesRelativeNamesInTheCurrentDirectory) {
  temporary_folder folder;
  write_file(folder.file("tervalis.cfg"), "");
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(folder.path().c_str()), 0);
  // The current directory belongs to the whole process, so both results are stored and the old
  // directory restored before anything is compared. A relative name stays relative: the folder is
  // not put in front.
  std::string resolved = resolve_dos_path("TERVALIS.CFG");
  std::string missing = resolve_dos_path("Tervalis.err");
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(resolved, "tervalis.cfg");
  EXPECT_EQ(missing, "Tervalis.err");
}

TEST(DosPath, MapsErrnoToDosErrors) {
  struct mapping {
    int error_code;
    int reading;  // opening for reading
    int other;    // opening for writing or appending, reading, writing
  };
  // Only ENOENT and EXDEV depend on the operation: a missing file is 53 when opened for reading,
  // but 76 otherwise.
  const mapping cases[] = {
      {ENOENT, 53, 76}, {ENOTDIR, 76, 76}, {ELOOP, 76, 76},        {EACCES, 75, 75}, {EPERM, 75, 75}, {EISDIR, 75, 75},
      {EROFS, 70, 70},  {ETXTBSY, 70, 70}, {ENOSPC, 61, 61},       {EDQUOT, 61, 61}, {EFBIG, 61, 61}, {EMFILE, 67, 67},
      {ENFILE, 67, 67}, {EIO, 57, 57},     {ENAMETOOLONG, 64, 64}, {ENXIO, 68, 68},  {EXDEV, 53, 57},
  };
  for (const mapping& entry : cases) {
    EXPECT_EQ(dos_error_for_errno(entry.error_code, true), entry.reading) << entry.error_code;
    EXPECT_EQ(dos_error_for_errno(entry.error_code, false), entry.other) << entry.error_code;
  }
}

}  // namespace
}  // namespace tervalis
