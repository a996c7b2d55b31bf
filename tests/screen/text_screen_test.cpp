/*
 * Checks the 25 by 80 screen model through its public calls: a test places the cursor, sets
 * colours, shows text, then reads back cells, cursor and attribute. Rows 1 to 24 scroll while row
 * 25 stays put, and many tests mark the rows with letters first to see that. Much of the rest
 * turns on the waiting cursor, column 81, which a row filled to its end leaves behind until more
 * output or a line end needs the next row. Each test builds its own model, so no state passes
 * between them.
 */
#include "screen/text_screen.h"

#include <string>

#include <gtest/gtest.h>

#include "errors/dos_error.h"
#include "support/test_support.h"

namespace tervalis {
namespace {

using testing::raised_error;

// The characters of one row, trailing blanks removed.
std::string row_text(const screen& model, int row) {
  std::string text;
  for (int column = 1; column <= screen_columns; ++column) {
    text.push_back(static_cast<char>(model.cell(row, column).character));
  }
  // On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the result is an
  // empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Marks column 1 of every row with a letter of its own (row 1 'a' ... row 25
// 'y'), so that scrolling shows where each row went.
void mark_rows(screen& model) {
  // Row 25 can be marked too without scrolling, because one byte in column 1 only moves the cursor
  // to column 2.
  for (int row = 1; row <= screen_rows; ++row) {
    model.place_cursor(row, 1);
    model.show_text(std::string(1, static_cast<char>('a' + row - 1)), false);
  }
}

TEST(ScreenModel, StartsBlankInSevenOnZeroWithTheCursorHome) {
  screen model;
  EXPECT_EQ(model.cursor_row(), 1);
  EXPECT_EQ(model.cursor_column(), 1);
  EXPECT_EQ(model.foreground(), 7);
  EXPECT_EQ(model.background(), 0);
  EXPECT_EQ(model.attribute(), 7);
  EXPECT_EQ(model.cell(25, 80), (screen_cell{' ', 7}));
}

// For 23 on 9, the foreground gives 23 % 16 = 7, the background 9 % 8 = 1, and a foreground of 16
// or more adds 0x80, which makes 0x97. The model still reports the colours as they were set, 23
// and 9; only the attribute is reduced.
TEST(ScreenModel, AttributeIsBackgroundModuloEightForegroundModuloSixteenAndBlink) {
  struct example {
    int foreground, background;
    int attribute;
  };
  const example examples[] = {
      {7, 0, 0x07},  {15, 1, 0x1F}, {0, 7, 0x70},  {14, 4, 0x4E},
      {8, 8, 0x08},  {0, 15, 0x70}, {12, 9, 0x1C},  // background 8-15 shows as 0-7
      {16, 0, 0x80}, {31, 7, 0xFF}, {23, 9, 0x97},  // foreground 16-31 blinks
  };
  for (const example& e : examples) {
    SCOPED_TRACE(std::to_string(e.foreground) + " on " + std::to_string(e.background));
    EXPECT_EQ(attribute_for(e.foreground, e.background), e.attribute);
    screen model;
    model.set_colours(e.foreground, e.background);
    EXPECT_EQ(model.attribute(), e.attribute);
    EXPECT_EQ(model.foreground(), e.foreground);
    EXPECT_EQ(model.background(), e.background);
    model.show_text("x", false);
    EXPECT_EQ(model.cell(1, 1), (screen_cell{'x', static_cast<std::uint8_t>(e.attribute)}));
  }
}

TEST(ScreenModel, CursorAndColoursOutOfRangeRaiseErrorFiveAndChangeNothing) {
  struct position {
    int row, column;
    int error;
  };
  // An error of 0 stands for a call that must succeed. Column 81 is refused here even though
  // writing can leave the cursor there.
  const position positions[] = {{1, 1, 0}, {25, 1, 0}, {25, 80, 0}, {1, 80, 0}, {26, 1, 5},
                                {0, 1, 5}, {1, 0, 5},  {1, 81, 5},  {-1, 1, 5}, {25, 81, 5}};
  for (const position& p : positions) {
    SCOPED_TRACE("row " + std::to_string(p.row) + " column " + std::to_string(p.column));
    screen model;
    // Starting from 3, 4 rather than the home position makes a partial change visible, for
    // instance a row stored before the column was checked.
    model.place_cursor(3, 4);
    EXPECT_EQ(raised_error([&] { model.place_cursor(p.row, p.column); }), p.error);
    if (p.error != 0) {
      EXPECT_EQ(model.cursor_row(), 3);
      EXPECT_EQ(model.cursor_column(), 4);
    }
  }
  struct colours {
    int foreground, background;
    int error;
  };
  const colours pairs[] = {{0, 0, 0}, {31, 15, 0}, {32, 0, 5}, {-1, 0, 5}, {0, 16, 5}, {0, -1, 5}};
  for (const colours& c : pairs) {
    SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
    screen model;
    model.set_colours(14, 1);
    EXPECT_EQ(raised_error([&] { model.set_colours(c.foreground, c.background); }), c.error);
    if (c.error != 0) {
      EXPECT_EQ(model.foreground(), 14);
      EXPECT_EQ(model.background(), 1);
      EXPECT_EQ(model.attribute(), 0x1E);
    }
  }
}

// Text longer than the columns left moves to the next row whole, unless it already starts in
// column 1. Ten bytes at column 75 have only columns 75 to 80, so they go to row 6 and end with
// the cursor in column 11. 85 bytes from column 1 put 80 on row 5 and 5 on row 6.
TEST(ScreenModel, TextThatDoesNotFitStartsOnTheNextRow) {
  struct example {
    int column;
    std::string text;
    // Where the text's first byte lands, and the cursor after it.
    int first_row, first_column, cursor_row, cursor_column;
  };
  const example examples[] = {
      {75, "0123456789", 6, 1, 6, 11},        // 10 bytes, 6 columns left
      {75, "012345", 5, 75, 5, 81},           // fits exactly: the cursor waits
      {1, std::string(85, 'x'), 5, 1, 6, 6},  // from column 1 it wraps byte by byte
      {80, "x", 5, 80, 5, 81},
      {80, "xy", 6, 1, 6, 3},
  };
  for (const example& e : examples) {
    SCOPED_TRACE("column " + std::to_string(e.column) + " text " + e.text);
    screen model;
    model.place_cursor(5, e.column);
    model.show_text(e.text, false);
    EXPECT_EQ(model.cell(e.first_row, e.first_column).character, e.text[0]);
    EXPECT_EQ(model.cursor_row(), e.cursor_row);
    EXPECT_EQ(model.cursor_column(), e.cursor_column);
  }
  screen model;
  model.place_cursor(5, 75);
  model.show_text("0123456789", false);
  // The columns passed over on the old row stay blank: no part of the text is written there before
  // it moves.
  EXPECT_EQ(row_text(model, 5), "");
  EXPECT_EQ(row_text(model, 6), "0123456789");
}

TEST(ScreenModel, AWaitingCursorMovesOnOnlyWhenTheNextByteNeedsRoom) {
  screen model;
  model.place_cursor(3, 80);
  model.show_text("x", false);
  EXPECT_EQ(model.cursor_row(), 3);
  EXPECT_EQ(model.cursor_column(), 81);
  model.show_text("", false);  // nothing to write: the cursor keeps waiting
  EXPECT_EQ(model.cursor_column(), 81);
  model.end_line();  // from the waiting position: one row down only
  EXPECT_EQ(model.cursor_row(), 4);
  EXPECT_EQ(model.cursor_column(), 1);

  model.place_cursor(7, 79);
  // The two bytes fill columns 79 and 80 and leave the cursor waiting, so the line end goes to row
  // 8, not on to row 9.
  model.show_text("ab", true);
  EXPECT_EQ(model.cursor_row(), 8);
  EXPECT_EQ(model.cursor_column(), 1);
  EXPECT_EQ(row_text(model, 8), "");
}

// Filling column 80 must not scroll by itself, or the line end would scroll a second time and row
// 1 would show 'c'. After one scroll the old row 24, with its 'x' and the new 'Z', stands on row
// 23.
TEST(ScreenModel, AByteInColumnEightyOfRowTwentyFourThenALineEndScrollsOnce) {
  screen model;
  mark_rows(model);
  model.place_cursor(24, 80);
  model.show_text("Z", true);
  EXPECT_EQ(model.cursor_row(), 24);
  EXPECT_EQ(model.cursor_column(), 1);
  EXPECT_EQ(row_text(model, 1), "b");
  EXPECT_EQ(row_text(model, 22), "w");
  EXPECT_EQ(row_text(model, 23), "x" + std::string(78, ' ') + "Z");
  EXPECT_EQ(row_text(model, 24), "");
  EXPECT_EQ(row_text(model, 25), "y");
}

TEST(ScreenModel, EndingALineOnRowTwentyFiveScrollsRowsOneToTwentyFourOnly) {
  screen model;
  mark_rows(model);
  model.set_colours(14, 1);
  model.place_cursor(25, 3);
  model.show_text("ZZ", true);
  // The line end leaves row 25 for row 24, the last row that scrolls, so later text does not
  // overwrite row 25.
  EXPECT_EQ(model.cursor_row(), 24);
  EXPECT_EQ(model.cursor_column(), 1);
  EXPECT_EQ(row_text(model, 1), "b");
  EXPECT_EQ(row_text(model, 23), "x");
  EXPECT_EQ(row_text(model, 25), "y ZZ");
  // The new row 24 is blank in the current attribute.
  for (int column = 1; column <= screen_columns; ++column) {
    EXPECT_EQ(model.cell(24, column), (screen_cell{' ', 0x1E})) << column;
  }
  // Scrolled cells keep their own attribute: this one came up from row 24 and is still 7 on 0,
  // though the current colours are 14 on 1.
  EXPECT_EQ(model.cell(23, 2), (screen_cell{' ', 0x07}));
}

// The 161 bytes fill row 24 twice and put one byte in a third row. The first '2' and the '3' each
// force a scroll, so the rows move up by two and row 1 shows 'c'. The '1' bytes also overwrite the
// 'x' mark.
TEST(ScreenModel, LongTextOnTheLastRowsScrollsOnceForEveryRowItFills) {
  screen model;
  mark_rows(model);
  model.place_cursor(24, 1);
  model.show_text(std::string(80, '1') + std::string(80, '2') + "3", false);
  EXPECT_EQ(row_text(model, 1), "c");
  EXPECT_EQ(row_text(model, 22), std::string(80, '1'));
  EXPECT_EQ(row_text(model, 23), std::string(80, '2'));
  EXPECT_EQ(row_text(model, 24), "3");
  EXPECT_EQ(row_text(model, 25), "y");
  EXPECT_EQ(model.cursor_column(), 2);
}

TEST(ScreenModel, ClearBlanksRowsOneToTwentyFourInTheCurrentAttributeAndKeepsRowTwentyFive) {
  screen model;
  mark_rows(model);
  model.set_colours(7, 4);
  model.clear();
  EXPECT_EQ(model.cursor_row(), 1);
  EXPECT_EQ(model.cursor_column(), 1);
  for (int row = 1; row <= scrolling_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      // 7 on 4 gives 4 * 16 + 7 = 0x47.
      ASSERT_EQ(model.cell(row, column), (screen_cell{' ', 0x47})) << row << "," << column;
    }
  }
  EXPECT_EQ(model.cell(25, 1), (screen_cell{'y', 0x07}));
}

TEST(ScreenModel, ConsoleControlBytesShowNothingAndOtherBytesShowAsCharacters) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE("byte " + std::to_string(byte));
    screen model;
    model.place_cursor(2, 5);
    // The braces build the string from three separate chars, so byte 0 is kept as content and does
    // not end the text.
    model.show_text(std::string{'a', static_cast<char>(byte), 'b'}, false);
    // These bytes take no column: 'a' goes to column 5, 'b' to column 6, and the cursor stops at 7
    // instead of 8. Byte 13 is tested apart because it ends the line.
    const bool control = (byte >= 7 && byte <= 12) || (byte >= 28 && byte <= 31);
    if (byte == 13) {
      EXPECT_EQ(row_text(model, 2), "    a");
      EXPECT_EQ(row_text(model, 3), "b");
    } else if (control) {
      EXPECT_EQ(row_text(model, 2), "    ab");
      EXPECT_EQ(model.cursor_column(), 7);
    } else {
      EXPECT_EQ(model.cell(2, 6).character, byte);
      EXPECT_EQ(model.cell(2, 7).character, 'b');
      EXPECT_EQ(model.cursor_column(), 8);
    }
  }
}

TEST(ScreenModel, CarriageReturnEndsTheLine) {
  screen model;
  model.place_cursor(24, 1);
  // On row 24 the carriage return scrolls, so "ab" moves to row 23 and "cd" starts in column 1 of
  // row 24.
  model.show_text("ab\rcd", false);
  EXPECT_EQ(row_text(model, 23), "ab");
  EXPECT_EQ(row_text(model, 24), "cd");
  model.show_text("\r", false);
  EXPECT_EQ(row_text(model, 23), "cd");
  EXPECT_EQ(model.cursor_row(), 24);
  EXPECT_EQ(model.cursor_column(), 1);
}

TEST(ScreenModel, ShowNumberPutsABlankAfterTheNumberText) {
  screen model;
  model.show_text("[", false);
  model.show_number(5);
  model.show_text("]", false);
  model.show_number(-5);
  model.show_number(0);
  model.show_text("|", false);
  // A number that is not negative has a blank in the place of its sign, so 5 shows as " 5 " and -5
  // as "-5 ".
  EXPECT_EQ(row_text(model, 1), "[ 5 ]-5  0 |");
  // The number and its blank move to the next row together.
  model.place_cursor(3, 77);
  // With its blanks the number takes six columns and only 77 to 80 are left, so it starts on row
  // 4.
  model.show_number(1234);
  EXPECT_EQ(row_text(model, 4), " 1234");
}

TEST(ScreenModel, EveryChangeOfACellOrTheCursorIsObserved) {
  screen model;
  int notifications = 0;
  // The lambda captures nothing and reaches the counter through the pointer registered beside it,
  // so notifications must outlive the registration.
  model.set_observer([](void* count) { ++*static_cast<int*>(count); }, &notifications);
  const auto observed = [&](const auto& operation) {
    // Resetting here makes each operation prove its own notification, whatever came before.
    notifications = 0;
    operation();
    return notifications > 0;
  };
  EXPECT_TRUE(observed([&] { model.show_text("x", false); }));
  // No cell changes here, but the line end moves the cursor, and that alone must notify.
  EXPECT_TRUE(observed([&] { model.show_text("", true); }));
  EXPECT_TRUE(observed([&] { model.place_cursor(25, 80); }));
  EXPECT_TRUE(observed([&] { model.end_line(); }));
  EXPECT_TRUE(observed([&] { model.clear(); }));
  EXPECT_TRUE(observed([&] { model.show_number(3); }));
  model.set_observer(nullptr, nullptr);
  EXPECT_FALSE(observed([&] { model.show_text("x", false); }));
}

}  // namespace
}  // namespace tervalis
