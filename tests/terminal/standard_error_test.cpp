// The standard error lines: kept once each, and placed so that they never
// disturb the 80x25 screen.
#include "terminal/standard_error.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tervalis {
namespace {

using kind = standard_error_placement::kind;

TEST(StandardError, EachLineOnceInTheOrderAdded) {
  standard_error_lines lines;
  lines.add_warning("post log \"P\": it had six lines");
  lines.add_diagnostic("NET file \"NET\": No such file or directory (error 53, File not found)");
  lines.add_warning("post log \"P\": it had six lines");
  EXPECT_EQ(lines.lines(), (std::vector<std::string>{
                               "tervalis: warning: post log \"P\": it had six lines",
                               "tervalis: NET file \"NET\": No such file or directory (error 53, File not found)",
                           }));
}

TEST(StandardError, NothingInALineActsOnTheTerminal) {
  standard_error_lines lines;
  // Text quoted raw, as a rule broken by line 4 quotes it.
  lines.add_diagnostic("configuration file \"t.cfg\", line 4: \"\xC2\x9B\xE2\x80\xAE\xFF\x1B\" is odd");
  lines.add_warning("caf\xC3\xA9");
  EXPECT_EQ(lines.lines(),
            (std::vector<std::string>{
                "tervalis: configuration file \"t.cfg\", line 4: \"\\xC2\\x9B\\xE2\\x80\\xAE\\xFF\\x1B\" is odd",
                "tervalis: warning: caf\xC3\xA9",
            }));
}

struct placement_case {
  const char* name;
  std::vector<std::string> lines;
  standard_error_placement placement;
  std::string bytes;
};

TEST(StandardError, BytesForEachPlacement) {
  const std::string eighty(80, 'x');
  const std::vector<placement_case> cases = {
      {"a file or a pipe", {"one", "two"}, {kind::as_they_are}, "one\ntwo\n"},
      {"nothing to say", {}, {kind::below_the_screen, 30, 80}, ""},
      {"the screen's terminal of 25 rows", {"one"}, {kind::nowhere}, ""},
      {"below the screen, the cursor after the lines",
       {"one", "two"},
       {kind::below_the_screen, 30, 80},
       "\x1b[26;1Hone\r\ntwo\r\n"},
      {"the last row holds the last line and the cursor", {"one"}, {kind::below_the_screen, 26, 80}, "\x1b[26;1Hone"},
      {"lines that do not fit are left out",
       {"one", "two", "three"},
       {kind::below_the_screen, 27, 80},
       "\x1b[26;1Hone\r\ntwo"},
      {"a line as wide as the terminal takes one row",
       {eighty, "two"},
       {kind::below_the_screen, 27, 80},
       "\x1b[26;1H" + eighty + "\r\ntwo"},
      {"a wider line wraps onto the next row",
       {eighty + "yy", "two"},
       {kind::below_the_screen, 28, 80},
       "\x1b[26;1H" + eighty + "yy\r\ntwo"},
      {"a line cut where the terminal ends", {eighty + "yy"}, {kind::below_the_screen, 26, 80}, "\x1b[26;1H" + eighty},
      {"characters, not bytes, fill the cells",
       {"\xC3\xA9" + std::string(79, 'x') + "\xC3\xA9z"},
       {kind::below_the_screen, 26, 80},
       "\x1b[26;1H\xC3\xA9" + std::string(79, 'x')},
  };
  for (const placement_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(standard_error_bytes(c.lines, c.placement), c.bytes);
  }
}

TEST(StandardError, NotTheScreensTerminalMeansAsTheyAre) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(place_standard_error(true, pipe_ends[1], pipe_ends[1]).where, kind::as_they_are);
  EXPECT_EQ(place_standard_error(false, pipe_ends[1], pipe_ends[1]).where, kind::as_they_are);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace tervalis
