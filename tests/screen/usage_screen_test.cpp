/*
 * Draws the usage screen once per test and compares the whole result, first the characters of all
 * 25 rows, then the attributes region by region. Characters are read back as UTF-8, so the
 * expected rows are built from the same glyphs, and their widths must add up to 80 columns. The
 * attribute tests rely on the same layout: an outer panel in columns 1 to 79, a middle one in 2 to
 * 77 with a shadow, and an inner one in 4 to 75.
 */
#include "screen/usage_screen.h"

#include <string>

#include <gtest/gtest.h>

#include "screen/screen_cells.h"
#include "screen/text_screen.h"

namespace tervalis {
namespace {

using testing::repeat;
using testing::row_text;

// This glyph takes several bytes in UTF-8 but one column on the screen, so repeat() multiplies it;
// std::string(n, c) works only for single-byte characters such as the blank.
const std::string shadow = "░";
const std::string syntax = "Error : Syntax = Tervalis D:\\UUPCB\\ADMIN\\Tervalis.CFG ";
const std::string where = "Where Tervalis.CFG is the name to your TERVALIS configuration file";
const std::string config_title = "Tervalis Config file information";

// Columns 1-4 and 75-80 of a row inside the inner panel: the outer and
// middle sides, the inner sides, the middle side, the shadow, the outer side.
std::string inner_row(const std::string& text) {
  // The text fills columns 5 to 74. It must be ASCII, so that bytes equal columns, and at most 70
  // long, because the unsigned subtraction would otherwise wrap to a huge count.
  return "││ │" + text + std::string(70 - text.size(), ' ') + "│ │" + shadow + "│ ";
}

class UsageScreen : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so the drawing starts from a fresh
  // display every time.
  void SetUp() override { usage_screen(display); }

  void expect_attribute(int row, int first, int last, std::uint8_t attribute) {
    for (int column = first; column <= last; ++column) {
      EXPECT_EQ(display.cell(row, column).attribute, attribute) << "row " << row << " column " << column;
    }
  }

  screen display;
};

TEST_F(UsageScreen, EveryRowShowsTheNestedPanelsAndTexts) {
  const std::string expected[screen_rows] = {
      "┌" + repeat("─", 77) + "┐ ",
      "│╒" + repeat("═", 74) + "╕ │ ",
      "││" + std::string(13, ' ') + syntax + std::string(7, ' ') + "│" + shadow + "│ ",
      "││" + std::string(5, ' ') + where + std::string(3, ' ') + "│" + shadow + "│ ",
      "││ ┌" + repeat("─", 70) + "┐ │" + shadow + "│ ",
      inner_row(std::string(17, ' ') + config_title),
      "││ ├" + repeat("─", 70) + "┤ │" + shadow + "│ ",
      inner_row("Line  1: O:\\UUPCB\\ADMIN\\NET.....Full name and path to your NET file"),
      inner_row("Line  2: O:\\UUPCB\\UUPCB.DBF.....Full name and path to UUPCB.DBF file"),
      inner_row("Line  3: O:\\UUPCB\\LEAVE.OUT.....Full name and path to EXEPTION file"),
      inner_row("Line  4: 12.....................Number of entries to log"),
      inner_row("Line  5: Quorvan Flagship BBS...Name of your BBS"),
      inner_row(""),
      inner_row("Line  7: Tervalis.PCB...........Output file name (uses PCB @X codes)"),
      inner_row("Line  8: Y or N.................Newsgroup info included Yes or No"),
      inner_row("Line  9: O:\\UUPCB\\PostLOG.......Full name & path to your POST LOG file"),
      inner_row(""),
      "││ └" + repeat("─", 70) + "┘ │" + shadow + "│ ",
      "│╘" + repeat("═", 74) + "╛" + shadow + "│ ",
      "│ " + repeat(shadow, 76) + "│ ",
      "│  Tervalis V3.3" + std::string(62, ' ') + "│ ",
      "│" + std::string(77, ' ') + "│ ",
      "└" + repeat("─", 77) + "┘ ",
      std::string(80, ' '),
      std::string(80, ' '),
  };
  for (int row = 1; row <= screen_rows; ++row) EXPECT_EQ(row_text(display, row), expected[row - 1]) << "row " << row;
}

TEST_F(UsageScreen, BannerAndSyntaxTextsInTheirColours) {
  // The 13 characters of the banner start in column 4; 11 on 3 is 3 * 16 + 11 = 0x3B.
  expect_attribute(21, 4, 16, 0x3B);  // 11 on 3
  expect_attribute(21, 2, 3, 0x3E);   // the outer panel's fill, 14 on 3
  expect_attribute(21, 17, 78, 0x3E);
  expect_attribute(1, 1, 79, 0x3E);
  expect_attribute(3, 16, 69, 0x4E);  // 14 on 4
  expect_attribute(4, 8, 73, 0x4E);
  expect_attribute(2, 2, 77, 0x4E);
}

TEST_F(UsageScreen, TitleBandDividerAndHelpRowsInTheirColours) {
  expect_attribute(6, 22, 53, 0x79);  // 9 on 7
  expect_attribute(7, 4, 75, 0x7B);   // 11 on 7: the divider joins the inner edges
  // Help rows in 14 on 7 as far as their text goes, the fill after it.
  const struct {
    // last_column is 4 plus the length of the text: row 11 has 56 characters and ends at column
    // 60.
    int row, last_column;
  } help_rows[] = {{8, 71}, {9, 72}, {10, 71}, {11, 60}, {12, 52}, {14, 72}, {15, 69}, {16, 74}};
  for (const auto& help : help_rows) {
    expect_attribute(help.row, 5, help.last_column, 0x7E);
    // On row 16 the text already reaches column 74, so this range is 75 to 74 and checks nothing.
    expect_attribute(help.row, help.last_column + 1, 74, 0x7B);
  }
  // The longest help row ends at column 74, inside the edge at 75.
  EXPECT_EQ(row_text(display, 16, 74, 75), "e│");
  expect_attribute(16, 75, 75, 0x7B);
  expect_attribute(13, 5, 74, 0x7B);  // the inner panel's fill
  expect_attribute(17, 5, 74, 0x7B);
}

TEST_F(UsageScreen, MiddlePanelShadowIsBlackOnBlack) {
  // The shadow lies one row down and one column right of the middle panel, so it starts on row 3,
  // not row 2. Its glyphs are still in the cells, as the row texts show, but black on black hides
  // them.
  for (int row = 3; row <= 19; ++row) expect_attribute(row, 78, 78, 0x00);
  expect_attribute(20, 3, 78, 0x00);
  expect_attribute(20, 2, 2, 0x3E);
}

TEST_F(UsageScreen, EndsAtRow24Column1In7On0) {
  EXPECT_EQ(display.cursor_row(), 24);
  EXPECT_EQ(display.cursor_column(), 1);
  EXPECT_EQ(display.foreground(), 7);
  EXPECT_EQ(display.background(), 0);
  for (int row = 24; row <= 25; ++row) expect_attribute(row, 1, 80, 0x07);
  // Column 80 lies outside the outer panel and keeps 7 on 0 beside every panel row.
  for (int row = 1; row <= 23; ++row) expect_attribute(row, 80, 80, 0x07);
}

}  // namespace
}  // namespace tervalis
