// --check: one fixture per finding, a file with none, and the report that
// tervalis writes from the bundled example.
#include "view/display_check.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "view/report_fixture.h"
#include "view/sauce_record.h"

namespace tervalis::view {

// GoogleTest finds this through the type's own namespace, so it must stay outside the unnamed one
// below, where that lookup would miss it.
void PrintTo(const display_finding& finding, std::ostream* out) {
  *out << finding.line << ":" << finding.column << ": " << finding.message;
}

namespace {

using namespace std::string_literals;

struct check_case {
  const char* what;
  std::string file;
  // Compared as a whole list, so a missing, extra or reordered finding fails the case.
  std::vector<display_finding> findings;
};

// Takes its argument by value, since the record is appended in place and the cases pass literals.
std::string with_sauce_record(std::string file) {
  append_sauce_record(file, sauce_record{});
  return file;
}

TEST(CheckDisplayFile, ListsEachFindingAtItsLineAndColumn) {
  const std::string invisible = "text in the colour of its background cannot be seen";
  // Columns count the file's bytes from 1, codes included, while the width counts only shown
  // characters. In the wide line two codes take 8 bytes and 79 b's and the "c" fill 80 columns, so
  // the "d" at byte 89 is the first too many. Macro pairs, invisible text and UTF-8 are listed
  // once a line, at the first place. LF line ends get one finding for the file, at the first of
  // them, with the number of lines. Background 8 shows as blinking black, so black text on it is
  // invisible.
  const check_case cases[] = {
      {"clean", "@X0Ca @ b | c@X07\r\n\r\n@X3E\xC9\xCD\xBB@X07\r\n", {}},
      {"lower-case digit",
       "ab@X0c\r\n@Xa1x@XA1@Xff\r\n",
       {{1, 3, "lower-case digit in \"@X0c\": strict readers take only upper case"},
        {2, 1, "lower-case digit in \"@Xa1\": strict readers take only upper case"},
        {2, 10, "lower-case digit in \"@Xff\": strict readers take only upper case"}}},
      {"non-hex after @X",
       "@XG1 x@X1\r\n@X\r\n@X0",
       {{1, 1, "\"@X\" without two hexadecimal digits after it"},
        {1, 7, "\"@X\" without two hexadecimal digits after it"},
        {2, 1, "\"@X\" without two hexadecimal digits after it"},
        {3, 1, "\"@X\" without two hexadecimal digits after it"}}},
      {"macro pair",
       "mail user@host today\r\nHello @USER@, at @POS:40@\r\n@ a @ @@\r\n",
       {{2, 7, "\"@...@\" would be replaced by a reader that expands macros"}}},
      {"macro pair before a code",
       "@FIRST@X0Cname",
       {{1, 1, "\"@...@\" would be replaced by a reader that expands macros"}}},
      {"invisible text", "@X44    @X11ab @X3E@X33x\r\n@X80blink@X08dark\r\n", {{1, 13, invisible}, {2, 5, invisible}}},
      {"invisible blanks are fine", "@X11   \r\n", {}},
      {"wide line",
       std::string(80, 'a') + "\r\n@X0C" + std::string(79, 'b') + "@X0Ecd\r\n",
       {{2, 89, "line wider than 80 columns"}}},
      {"utf-8",
       "caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90\r\n\xC9\xCD\xBB \xCD\xBB\r\n",
       {{1, 4, "UTF-8 bytes, not code page 437"}}},
      {"lf line ends", "a\r\nb\nc\nd\r\n", {{2, 2, "line ends with LF alone, not CR LF (2 lines)"}}},
      {"lf line end after other findings",
       "@X0c\n",
       {{1, 1, "lower-case digit in \"@X0c\": strict readers take only upper case"},
        {1, 5, "line ends with LF alone, not CR LF (1 line)"}}},
      {"byte 26 before the end",
       "a\r\nb\x1A"
       "c\r\n",
       {{2, 2, "byte 26 before the end: readers stop here"}}},
      {"byte 26 at the end", "a\r\n\x1A", {}},
      {"byte 26 before a sauce record", with_sauce_record("a\r\n"), {}},
  };
  for (const check_case& example : cases) {
    EXPECT_EQ(check_display_file(example.file), example.findings) << example.what;
  }
}

TEST(CheckDisplayFile, TheSmallReportIsClean) {
  EXPECT_EQ(check_display_file(testing::small_report()), std::vector<display_finding>{});
}

TEST(CheckDisplayFile, TheReportOfTheBundledExampleIsClean) {
  // The program runs on a copy, so what it writes stays out of the source tree.
  tervalis::testing::temporary_folder folder;
  for (const auto& entry : std::filesystem::directory_iterator(tervalis::testing::source_directory() + "/examples")) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename();
    // Left out so that the report read below can only be one this run has written.
    if (name == "Tervalis.PCB" || name == "Tervalis.err") continue;
    std::filesystem::copy_file(entry.path(), folder.file(name));
  }
  // The folder is the working directory, so the relative name of the configuration finds the copy.
  const auto run =
      tervalis::testing::run_program(tervalis::testing::tervalis_binary(), {"tervalis.cfg"}, folder.path());
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::string report = tervalis::testing::read_file(folder.file("Tervalis.PCB"));
  // An empty or barely started report would have no findings either, so its size is checked before
  // the result counts for anything.
  ASSERT_GT(report.size(), 1000U);
  EXPECT_EQ(check_display_file(report), std::vector<display_finding>{});
}

}  // namespace
}  // namespace tervalis::view
