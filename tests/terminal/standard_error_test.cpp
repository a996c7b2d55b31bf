// The standard error lines: kept once each, and placed below the rows the
// final screen uses.
#include "terminal/standard_error.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tervalis {
namespace {

using kind = standard_error_placement::kind;

// A diagnostic stands between the two equal warnings, so comparing with only the latest line would
// not be enough to pass. The expected text also fixes the prefix of each kind of line.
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

// C2 9B is the control U+009B, which terminals may take as the start of a CSI; E2 80 AE is U+202E,
// which turns the text direction round; FF is not UTF-8, and 1B is ESC. Each of their bytes is
// expected spelled out as \xNN, while the valid letter in the second line passes unchanged.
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
  // The first number of a placement is the row where the lines start, the second the terminal's
  // last row. For 26 and 25 the cursor can only go to row 25, so a line break scrolls first. On
  // the terminal lines end in "\r\n", which returns to column 1 whatever its newline setting.
  const std::vector<placement_case> cases = {
      {"a file or a pipe", {"one", "two"}, {kind::as_they_are}, "one\ntwo\n"},
      {"nothing to say", {}, {kind::below_the_screen, 4, 24}, ""},
      {"below the screen's last used row, the cursor after the lines",
       {"one", "two"},
       {kind::below_the_screen, 4, 24},
       "\x1b[4;1Hone\r\ntwo\r\n"},
      {"on the last row: the terminal scrolls for the lines after it",
       {"one", "two"},
       {kind::below_the_screen, 25, 25},
       "\x1b[25;1Hone\r\ntwo\r\n"},
      {"below the terminal's last row: it scrolls once first",
       {"one"},
       {kind::below_the_screen, 26, 25},
       "\x1b[25;1H\r\none\r\n"},
      {"a line wider than the terminal is written whole, to wrap",
       {eighty + "yy"},
       {kind::below_the_screen, 23, 24},
       "\x1b[23;1H" + eighty + "yy\r\n"},
  };
  for (const placement_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(standard_error_bytes(c.lines, c.placement), c.bytes);
  }
}

TEST(StandardError, TheLastRowInUseShowsACharacter) {
  screen model;
  // Rows count from 1, so 0 stands for an empty screen.
  EXPECT_EQ(last_row_in_use(model), 0);
  model.place_cursor(3, 10);
  model.show_text("x", false);
  EXPECT_EQ(last_row_in_use(model), 3);
  // Blanks say nothing, on any background.
  model.set_colours(7, 1);
  model.place_cursor(6, 1);
  model.show_text("   ", false);
  EXPECT_EQ(last_row_in_use(model), 3);
  // The bottom-right corner: its glyph must stay on row 25 and not be scrolled up to 24.
  model.place_cursor(25, 80);
  model.show_text("z", false);
  EXPECT_EQ(last_row_in_use(model), 25);
}

TEST(StandardError, NotTheScreensTerminalMeansAsTheyAre) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const screen model;
  // A pipe is no terminal, so the first argument must make no difference here.
  EXPECT_EQ(place_standard_error(true, model, pipe_ends[1], pipe_ends[1]).where, kind::as_they_are);
  EXPECT_EQ(place_standard_error(false, model, pipe_ends[1], pipe_ends[1]).where, kind::as_they_are);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace tervalis
