// The real program in a real terminal: what tmux shows after the run,
// cell by cell, against the screen the run must leave.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cp437/cp437.h"
#include "cp437/palette.h"
#include "screen/panel.h"
#include "screen/screen_cells.h"
#include "screen/text_screen.h"
#include "screen/usage_screen.h"
#include "support/input_builders.h"
#include "support/test_support.h"
#include "support/tmux_terminal.h"

namespace tervalis {
namespace {

using testing::crlf_lines;
using testing::post_log_line;
using testing::repeat;
using testing::terminal_cell;
using testing::terminal_screen;

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in:
// expanded in the test body it ends the test, while in a helper it would end just the helper and
// the test would run on.
#define SKIP_WITHOUT_TMUX()                                                       \
  if (testing::find_program("tmux").empty()) {                                    \
    GTEST_SKIP() << "tmux is not installed: the terminal tests need it (apt-get " \
                    "install tmux)";                                              \
  }

// A NET line of a mail run on 07-04-94 from 09:05 to 09:17.
std::string net_line(const std::string& host, const std::string& sent, const std::string& received,
                     const std::string& rate) {
  return testing::net_line("07-04-94", "09:05 09:17", host,
                           testing::right_aligned(sent, 8) + "  " + testing::padded(received, 8), rate);
}

// The files of a run that lists three mail runs and the posting
// statistics ("N" on line 8).
void write_run_files(const testing::temporary_folder& folder, const std::string& entries_to_keep) {
  testing::write_file(folder.file("TERVALIS.CFG"),
                      crlf_lines({"NET", "UUPCB.DBF", "LEAVE.OUT", entries_to_keep, "Quorvan Flagship BBS", "",
                                  "Tervalis.PCB", "N", "POSTLOG"}));
  testing::write_file(folder.file("NET"),
                      crlf_lines({net_line("uunet", "12", "3456", "2400cps"), net_line("demon", "7", "120", "14400cps"),
                                  net_line("uunet", "1", "88", "9600cps")}));
  // This newsgroup also has a line in the posting log below, so the run meets one entry that is
  // listed here and two that are not.
  testing::write_file(folder.file("LEAVE.OUT"), crlf_lines({"alt.binaries.test"}));
  // Five header lines come before the first entry, the same number as in the fixture's standard
  // posting log.
  testing::write_file(folder.file("POSTLOG"), crlf_lines({"header 1", "header 2", "header 3", "header 4", "header 5",
                                                          post_log_line("101", "BOOK TALK", "rec.arts.books", "12"),
                                                          post_log_line("7", "BINARIES", "alt.binaries.test", "99"),
                                                          post_log_line("205", "LINUX", "comp.os.linux.misc", "3")}));
}

// Compares every cell with the screen model: the glyph of its code page
// 437 byte and the ANSI colours of its attribute.
void expect_terminal_shows(const terminal_screen& shown, const screen& expected) {
  // Counts all differing cells, though just the first ten are described, so a badly wrong screen
  // does not flood the log with thousands of messages.
  int mismatches = 0;
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      const screen_cell& want = expected.cell(row, column);
      std::string glyph;
      append_cp437_glyph(glyph, want.character);
      const terminal_cell& got = shown.cell(row, column);
      // The attribute byte holds the foreground in bits 0 to 3, the background in bits 4 to 6 and
      // blink in bit 7. For example 0x3B is CGA foreground 11 on background 3 without blink. CGA
      // and ANSI number the colours differently (yellow is CGA 14 but ANSI 11), hence the table.
      const int foreground = cga_to_ansi[want.attribute & 0x0F];
      const int background = cga_to_ansi[(want.attribute >> 4) & 0x07];
      const bool blink = (want.attribute & 0x80) != 0;
      if (got.glyph != glyph || got.foreground != foreground || got.background != background || got.blink != blink) {
        // ADD_FAILURE does not end the function, so the scan goes on after a mismatch and the
        // final count covers the whole screen.
        if (++mismatches <= 10) {
          ADD_FAILURE() << "row " << row << " column " << column << ": shows \"" << got.glyph << "\" in ANSI "
                        << got.foreground << " on " << got.background << ", expected \"" << glyph << "\" in "
                        << foreground << " on " << background;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

void expect_cursor(const terminal_screen& shown, int row, int column) {
  EXPECT_EQ(shown.cursor_row, row);
  EXPECT_EQ(shown.cursor_column, column);
}

// Foreground and background of a cell, as CGA colours seen through the
// ANSI table.
void expect_colours(const terminal_screen& shown, int row, int first, int last, int foreground, int background) {
  // Both ends are included: the 13 characters of "Tervalis V3.3" from column 4 are checked as 4 to
  // 16.
  for (int column = first; column <= last; ++column) {
    // Compares with ANSI palette numbers, so it suits runs without COLORTERM=truecolor; there the
    // cells hold direct colours instead.
    EXPECT_EQ(shown.cell(row, column).foreground, cga_to_ansi[foreground]) << "row " << row << " column " << column;
    EXPECT_EQ(shown.cell(row, column).background, cga_to_ansi[background]) << "row " << row << " column " << column;
  }
}

// std::filesystem::is_empty throws when the path does not exist, so a vanished folder fails the
// test instead of counting as empty.
bool folder_is_empty(const std::string& path) { return std::filesystem::is_empty(path); }

// The capture reader itself: a wrong reading would let the terminal tests
// compare the wrong colours.
TEST(TerminalCapture, ReadsGlyphsAndSgrColoursPerCell) {
  // Covers the forms a colour can take: bright codes (93, 104), plain codes (46, 30, 47), a 24-bit
  // colour (38;2;r;g;b), a palette index (48;5;n) and the defaults (39, 49). Several settings
  // share one sequence, and the 0 in the second group resets what came before it.
  const std::string captured =
      "\x1b[93m\x1b[46m┌─\x1b[0;5;30;47mA\x1b[38;2;255;85;0;48;5;12mB\x1b[39;49m \n"
      "\x1b[1;97;104mx\x1b[22;25mé\n";
  // Asks for 3 rows of 6 columns, more than the captured text fills, so that the checks below also
  // reach cells the capture lacks.
  const terminal_screen shown = testing::parse_capture(captured, 3, 6);
  EXPECT_EQ(testing::without_escapes(captured), "┌─AB \nxé\n");
  EXPECT_EQ(shown.text(1, 1, 6), "┌─AB  ");
  // 93 is the bright form of colour 3, so 8 + 3 = 11. The cell is the second one, which has no
  // escape of its own: colours carry on until changed.
  EXPECT_EQ(shown.cell(1, 2).foreground, 11);
  EXPECT_EQ(shown.cell(1, 2).background, 6);
  EXPECT_TRUE(shown.cell(1, 3).blink);
  EXPECT_EQ(shown.cell(1, 3).foreground, 0);
  EXPECT_EQ(shown.cell(1, 3).background, 7);
  EXPECT_EQ(shown.cell(1, 4).foreground, testing::direct_colour(0xFF5500));
  // The index follows the 24-bit colour in the same sequence, so this holds only if the reader
  // takes exactly three numbers for the red, green and blue before it.
  EXPECT_EQ(shown.cell(1, 4).background, 12);
  EXPECT_EQ(shown.cell(1, 5).foreground, testing::default_colour);
  EXPECT_EQ(shown.cell(1, 6).background, testing::default_colour);  // not covered: blank
  EXPECT_TRUE(shown.cell(2, 1).bold);
  EXPECT_EQ(shown.cell(2, 1).foreground, 15);
  EXPECT_EQ(shown.cell(2, 1).background, 12);
  // Two bytes in UTF-8 but one cell: the reader must count characters, not bytes.
  EXPECT_EQ(shown.cell(2, 2).glyph, "é");
  EXPECT_FALSE(shown.cell(2, 2).bold);
  EXPECT_EQ(shown.text(3, 1, 6), std::string(6, ' '));
}

TEST(Terminal, UsageScreenWithoutAnArgument) {
  SKIP_WITHOUT_TMUX();
  testing::temporary_folder folder;
  const testing::terminal_run run = testing::run_in_terminal(testing::tervalis_binary(), {}, folder.path());
  EXPECT_EQ(run.exit_status, 2);
  screen expected;
  usage_screen(expected);
  expect_terminal_shows(run.screen, expected);
  // The expected screen above comes from the program's own usage_screen, so a mistake there would
  // show on both sides. These literal checks do not depend on it.
  EXPECT_EQ(run.screen.text(21, 4, 16), "Tervalis V3.3");
  expect_colours(run.screen, 21, 4, 16, 11, 3);
  // One corner piece, 70 lines and one corner piece make the 72 columns from 4 to 75.
  EXPECT_EQ(run.screen.text(7, 4, 75), "├" + repeat("─", 70) + "┤");
  expect_cursor(run.screen, 24, 1);
  EXPECT_TRUE(folder_is_empty(folder.path())) << "the usage screen touches no file";
}

TEST(Terminal, HelpArgumentsPrintTheHelpTextAndSucceed) {
  SKIP_WITHOUT_TMUX();
  for (const char* argument : {"--help", "-h", "/?", "--HELP"}) {
    SCOPED_TRACE(argument);
    // A new folder for each argument, so a file left by one form cannot be blamed on the next.
    testing::temporary_folder folder;
    const testing::terminal_run run = testing::run_in_terminal(testing::tervalis_binary(), {argument}, folder.path());
    EXPECT_EQ(run.exit_status, 0);
    // Plain lines, not the usage screen: the terminal scrolled to their end.
    EXPECT_EQ(run.screen.text(17, 1, 12), "Exit status:");
    EXPECT_EQ(run.screen.text(24, 1, 16), "See tervalis(1).");
    EXPECT_TRUE(folder_is_empty(folder.path()));
  }
}

TEST(Terminal, TruecolorTerminalsGetTheVgaPalette) {
  SKIP_WITHOUT_TMUX();
  testing::temporary_folder folder;
  const testing::terminal_run run =
      testing::run_in_terminal(testing::tervalis_binary(), {}, folder.path(), {{"COLORTERM", "truecolor"}});
  const terminal_cell& banner = run.screen.cell(21, 4);
  EXPECT_EQ(banner.glyph, "T");
  // The RGB table is indexed by the CGA number itself, without cga_to_ansi: a direct colour has no
  // ANSI number. The same cell is 11 on 3 in the usage screen test.
  EXPECT_EQ(banner.foreground, testing::direct_colour(vga_rgb[11]));
  EXPECT_EQ(banner.background, testing::direct_colour(vga_rgb[3]));
  const terminal_cell& shadow = run.screen.cell(20, 40);
  EXPECT_EQ(shadow.glyph, "░");
  EXPECT_EQ(shadow.foreground, testing::direct_colour(0));
  EXPECT_EQ(shadow.background, testing::direct_colour(0));
}

// The screen a completed run with three mail runs and "N" on line 8 must
// leave: the opening panels, the progress line and every message.
screen completed_run_screen() {
  // Drawn in the order that matters: a later step overwrites the cells of an earlier one, so each
  // panel comes before the text that lies on it.
  screen display;
  panel_parameters outer{1, 78, 16, 1, 14, 3, 1, 1, "", 0, 8, 8};
  panel(display, outer);
  display.set_colours(11, 3);
  display.place_cursor(15, 4);
  display.show_text("Tervalis V3.3", true);
  panel_parameters inner{2, 74, 12, 3, 14, 4, 2, 1, "", 1, 8, 8};
  panel(display, inner);
  display.set_colours(14, 4);
  // The texts are code page 437 bytes, not UTF-8. In the last one 0xC3, 73 times 0xC4 and 0xB4 are
  // the ├, ─ and ┤ of a rule 75 columns wide, from 3 to 77.
  const struct {
    int row, column;
    std::string text;
  } messages[] = {
      {3, 4, "PCB @X header - printed to Tervalis.PCB"},
      {4, 4, "Chaining final output "},
      {5, 4, "Copyright notice - printed to outfile"},
      {7, 4, "Busy with posting entry"},
      {8, 4, "Posting entries complete"},
      {9, 4, "All done ! - TERVALIS.PCB has been created"},
      {10, 3, "\xC3" + std::string(73, '\xC4') + "\xB4"},
  };
  for (const auto& message : messages) {
    display.place_cursor(message.row, message.column);
    display.show_text(message.text, false);
  }
  display.set_colours(11, 4);
  // "Chaining final output " is 22 characters from column 4, so it ends at 25 and the dots start
  // at 26, in colour 11 where the message has 14.
  display.place_cursor(4, 26);
  display.show_text("...", false);
  return display;
}

TEST(Terminal, CompletedRunLeavesPanelsMessagesAndProgressLine) {
  SKIP_WITHOUT_TMUX();
  testing::temporary_folder folder;
  // Three entries are kept and three are listed, so all of them are chained and the progress line
  // gets three dots.
  write_run_files(folder, "3");
  // The file was written as TERVALIS.CFG, so on a case-sensitive file system this run succeeds
  // only when the name is found regardless of case.
  const testing::terminal_run run =
      testing::run_in_terminal(testing::tervalis_binary(), {"tervalis.cfg"}, folder.path());
  EXPECT_EQ(run.exit_status, 0);
  expect_terminal_shows(run.screen, completed_run_screen());

  EXPECT_EQ(run.screen.text(3, 4, 42), "PCB @X header - printed to Tervalis.PCB");
  EXPECT_EQ(run.screen.text(4, 4, 29), "Chaining final output ... ");
  expect_colours(run.screen, 4, 4, 25, 14, 4);
  expect_colours(run.screen, 4, 26, 28, 11, 4);  // one dot per listed mail run
  EXPECT_EQ(run.screen.text(5, 4, 40), "Copyright notice - printed to outfile");
  EXPECT_EQ(run.screen.text(8, 4, 27), "Posting entries complete");
  EXPECT_EQ(run.screen.text(9, 4, 45), "All done ! - TERVALIS.PCB has been created");
  EXPECT_EQ(run.screen.text(10, 3, 77), "├" + repeat("─", 73) + "┤");
  expect_colours(run.screen, 10, 3, 77, 14, 4);
  // The second panel's shadow: dark grey on black.
  EXPECT_EQ(run.screen.text(14, 4, 78), repeat("░", 75));
  expect_colours(run.screen, 14, 4, 78, 8, 0);
  expect_cursor(run.screen, 22, 1);
  EXPECT_TRUE(testing::file_exists(folder.file("Tervalis.PCB")));
  EXPECT_FALSE(testing::file_exists(folder.file("Tervalis.err")));
}

TEST(Terminal, MissingConfigurationShowsTheErrorScreenFor53) {
  SKIP_WITHOUT_TMUX();
  testing::temporary_folder folder;
  // Standard error elsewhere: its line would stand below the screen.
  const testing::terminal_run run = testing::run_in_terminal(
      "/bin/sh", {"-c", "exec \"$0\" missing.cfg 2>/dev/null", testing::tervalis_binary()}, folder.path());
  EXPECT_EQ(run.exit_status, 1);
  screen expected;
  // With true the text ends its line, so the three calls fill rows 1 to 3, the empty one leaving
  // row 2 blank, and the cursor rests on row 4. No colours are set, which leaves the starting 7 on
  // 0.
  expected.show_text("Error code [ 53 ]  ", true);
  expected.show_text("", true);
  expected.show_text("Meaning : File not found ", true);
  expect_terminal_shows(run.screen, expected);
  EXPECT_EQ(run.screen.text(1, 1, 19), "Error code [ 53 ]  ");
  EXPECT_EQ(run.screen.text(3, 1, 25), "Meaning : File not found ");
  expect_colours(run.screen, 1, 1, 80, 7, 0);
  expect_cursor(run.screen, 4, 1);
  EXPECT_TRUE(testing::file_exists(folder.file("Tervalis.err")));
}

TEST(Terminal, ErrorScreenIsDrawnInTheColoursInEffect) {
  SKIP_WITHOUT_TMUX();
  testing::temporary_folder folder;
  write_run_files(folder, "1");
  // A listed NET line too short to hold the packet fields: error 5 before
  // the progress display, while the colours are 0 on 7.
  testing::write_file(folder.file("NET"), crlf_lines({"garbage"}));
  // Standard error elsewhere: its line would stand below the screen.
  const testing::terminal_run run = testing::run_in_terminal(
      "/bin/sh", {"-c", "exec \"$0\" TERVALIS.CFG 2>/dev/null", testing::tervalis_binary()}, folder.path());
  EXPECT_EQ(run.exit_status, 1);
  screen expected;
  // The colours must be set before clear, which fills the rows it covers with the colours in
  // effect; the other way round the rows would stay 7 on 0.
  expected.set_colours(0, 7);
  expected.clear();
  expected.show_text("Unknown error code [ 5 ] please notify author", true);
  expect_terminal_shows(run.screen, expected);
  expect_colours(run.screen, 24, 1, 80, 0, 7);
  expect_colours(run.screen, 25, 1, 80, 7, 0);  // row 25 is never cleared
  expect_cursor(run.screen, 2, 1);
}

}  // namespace
}  // namespace tervalis
