// Failures and warnings in words: which parts of the context show, and how.
#include "errors/diagnostic.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tervalis {
namespace {

// Where the runs of these tests are, and that folder as a relative path's
// start: Windows joins with a backslash, and gives a name from the root
// the current drive.
#if defined(_WIN32)
constexpr const char* here = "C:\\srv\\bbs";
const std::string from_here = "C:\\srv\\bbs\\";
// The slash leans forward because the path looked for is already written with forward slashes;
// only the drive is put before it. The cases add their path without its leading slash.
const std::string from_the_root = "C:/";
#else
// Handed to describe_failure as text, so the expected paths do not depend on where the tests run.
constexpr const char* here = "/srv/bbs";
const std::string from_here = "/srv/bbs/";
const std::string from_the_root = "/";
#endif

struct describe_case {
  const char* name;
  int error_number;
  // In order, as far as the texts show it: the file's role, its name as written, the configuration
  // line, the path used, a value for that path, the line within the file, the operating system's
  // error and a reason in words. A 0 or "" for a line, error or reason leaves that part out.
  error_context context;
  std::string text;
};

// The path used is added when it tells something new. With ENOENT it is "looked for as", even if
// it equals the name; otherwise "found as", and just when it differs by more than separators and
// trailing blanks. The reason is the context's own words first, then the operating system's, then
// the standard text of the error number.
TEST(Diagnostic, DescribesTheFileAndTheReason) {
  const std::vector<describe_case> cases = {
      {"the operating system's reason",
       53,
       {"NET file", "NET", 1, "NET", 1, 0, ENOENT, ""},
       "NET file \"NET\" (configuration line 1, looked for as " + from_here +
           "NET): No such file or directory (error 53, File not found)"},
      {"drive dropped, nothing there: looked for as",
       53,
       {"NET file", "O:\\ADMIN\\NETT", 1, "/ADMIN/NETT", 1, 0, ENOENT, ""},
       "NET file \"O:\\ADMIN\\NETT\" (configuration line 1, looked for as " + from_the_root +
           "ADMIN/NETT): No such file or directory (error 53, File not found)"},
      {"case matched, relative: found as, from the current directory",
       5,
       {"NET file", "net", 1, "admin/NET", 1, 21, 0, "the line is empty"},
       "NET file \"net\" (configuration line 1, found as " + from_here +
           "admin/NET), line 21: the line is empty (error 5, Illegal function call)"},
      {"separators and trailing blanks alone say nothing new",
       75,
       {"report file", "OUT\\NEW.PCB  ", 7, "OUT/NEW.PCB", 2, 0, EACCES, ""},
       "report file \"OUT\\NEW.PCB  \" (configuration line 7): Permission denied (error 75, Path/File access error)"},
      {"nothing there: where it was looked for, even as written",
       76,
       {"report file", "OUT\\NEW.PCB  ", 7, "OUT/NEW.PCB", 2, 0, ENOENT, ""},
       "report file \"OUT\\NEW.PCB  \" (configuration line 7, looked for as " + from_here +
           "OUT/NEW.PCB): No such file or directory (error 76, Path not found)"},
      {"the rule goes before the operating system's reason",
       55,
       {"report file", "NET", 7, "NET", 2, 0, EBUSY, "it is the NET file"},
       "report file \"NET\" (configuration line 7): it is the NET file (error 55, File already open)"},
      {"no configuration line",
       75,
       {"error log", "Tervalis.err", 0, "Tervalis.err", 1, 0, EISDIR, ""},
       "error log \"Tervalis.err\": Is a directory (error 75, Path/File access error)"},
      {"a line of the configuration file itself",
       6,
       {"configuration file", "tervalis.cfg", 0, "", 0, 4, 0, "\"99999\" is more than 32767"},
       "configuration file \"tervalis.cfg\", line 4: \"99999\" is more than 32767 (error 6, Overflow)"},
      {"control bytes in a name are shown, not sent",
       64,
       {"post log", "P\x1b[2J\t", 9, "", 0, 0, 0, "bad"},
       "post log \"P\\x1B[2J\\x09\" (configuration line 9): bad (error 64, Bad file name)"},
      {"no file and no reason: the standard text", 14, {}, "Out of string space (error 14, Out of string space)"},
      {"a number without a text", 51, {}, "Unprintable error (error 51, Unprintable error)"},
  };
  // In the control-byte case the escape byte becomes \x1B and the tab \x09, while the printable
  // "[2J" between them stays, so a file name cannot steer the terminal.
  for (const describe_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe_failure(c.error_number, c.context, here), c.text);
  }
}

TEST(Diagnostic, ARelativePathIsShownFromTheCurrentDirectory) {
  struct path_case {
    const char* name;
    std::string path;
    // Given by the case, not taken from the process; "" stands for an unknown folder and leaves
    // the path as it is.
    std::string current_directory;
    std::string shown;
  };
  // A separator is added unless the folder ends in one: "/" and "NET" give "/NET". On Windows a
  // path from the root takes just the drive, so "\BBS\NET" under "D:\WORK" is "D:\BBS\NET"; under
  // a share there is no drive to take and it stays unchanged. A path with its own drive is left
  // alone there, but on Linux it is an ordinary relative name.
  const std::vector<path_case> cases = {
    {"no current directory", "NET", "", "NET"},
#if defined(_WIN32)
    {"Windows: relative", "ADMIN\\NET", "C:\\BBS", "C:\\BBS\\ADMIN\\NET"},
    {"Windows: from a drive's root", "NET", "C:\\", "C:\\NET"},
    {"Windows: a drive", "C:\\BBS\\NET", "D:\\WORK", "C:\\BBS\\NET"},
    {"Windows: a drive in lower case", "c:NET", "D:\\WORK", "c:NET"},
    {"Windows: the current drive's root", "\\BBS\\NET", "D:\\WORK", "D:\\BBS\\NET"},
    {"Windows: the root of a current share", "\\BBS\\NET", "\\\\server\\bbs", "\\BBS\\NET"},
    {"Windows: a share", "\\\\server\\bbs\\NET", "D:\\WORK", "\\\\server\\bbs\\NET"},
    {"Windows: a forward slash", "/BBS/NET", "D:\\WORK", "D:/BBS/NET"},
#else
    {"relative", "NET", "/srv/bbs", "/srv/bbs/NET"},
    {"absolute", "/srv/NET", "/home", "/srv/NET"},
    {"from the root", "NET", "/", "/NET"},
    {"a drive is a name like another on Linux", "C:\\BBS", "/srv", "/srv/C:\\BBS"},
#endif
  };
  for (const path_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(absolute_path(c.path, c.current_directory), c.shown);
  }
}

// A warning names the file by the same rules as a failure but ends with its reason, without an
// error number.
TEST(Diagnostic, WarningsNameTheFileAndSayWhy) {
  // No operating system error is set, so the path that lost its drive reads "found as". It starts
  // at the root, so "/srv" is not put before it.
  const error_context database{"gateway database", "O:\\UUPCB\\UUPCB.DBF", 2, "/UUPCB/UUPCB.DBF", 0, 0, 0, ""};
  EXPECT_EQ(describe_warning(database, "Is a directory, so the newsgroup directory is empty", "/srv"),
            "gateway database \"O:\\UUPCB\\UUPCB.DBF\" (configuration line 2, found as /UUPCB/UUPCB.DBF): Is a "
            "directory, so the newsgroup directory is empty");
}

}  // namespace
}  // namespace tervalis
