// The progress dots of the mail run against the same display drawn one
// screen call at a time.
#include "screen/run_screens.h"

#include <string>

#include <gtest/gtest.h>

namespace tervalis {
namespace {

// One more line, as the mail-run section counts it.
void next_progress(screen& display, int& counter) {
  // The counter moves before the drawing, so the first line shows one dot. After 49 the remainder
  // brings it back to 0, never to 50.
  counter = (counter + 1) % mail_run_progress_dots_per_cycle;
  mail_run_progress(display, counter);
}

// The progress display drawn step by step, one screen call at a time.
void reference_progress(screen& display, int& counter) {
  display.set_colours(14, 4);
  display.place_cursor(4, 4);
  display.show_text("Chaining final output ", false);
  display.set_colours(7, 0);
  counter = counter + 1 == 50 ? 0 : counter + 1;
  // The label fills columns 4 to 25, so dot 0 lands in column 26 and the 49th in column 74, still
  // on row 4.
  for (int dot = 0; dot < counter; ++dot) {
    display.set_colours(11, 4);
    display.show_text(".", false);
    display.set_colours(7, 0);
  }
  display.place_cursor(2, 1);
}

// Some unrelated content, row 4 included, in assorted colours.
void paint_background(screen& display) {
  // Each row gets 79 bytes from column 1, which leaves the cursor in column 80, so no row wraps or
  // scrolls, not even row 25.
  for (int row = 1; row <= 25; ++row) {
    display.set_colours(row % 16, (row * 3) % 8);
    display.place_cursor(row, 1);
    std::string text;
    for (int column = 1; column < 80; ++column) text.push_back(static_cast<char>('A' + (row + column) % 26));
    display.show_text(text, false);
  }
  // These dots lie where the 35th to 38th progress dots will go, in the same colours, so both
  // displays must leave them alone until the count reaches them.
  display.set_colours(11, 4);
  display.place_cursor(4, 60);
  display.show_text("....", false);
  // Cursor and colours start away from the final row 2, column 1 and 7 on 0, so a drawing that
  // failed to set them would show.
  display.set_colours(3, 1);
  display.place_cursor(17, 9);
}

void expect_same_screen(const screen& actual, const screen& expected, int line) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(actual.cell(row, column), expected.cell(row, column))
          << "after line " << line << ", row " << row << ", column " << column;
    }
  }
  ASSERT_EQ(actual.cursor_row(), expected.cursor_row()) << "after line " << line;
  ASSERT_EQ(actual.cursor_column(), expected.cursor_column()) << "after line " << line;
  ASSERT_EQ(actual.foreground(), expected.foreground()) << "after line " << line;
  ASSERT_EQ(actual.background(), expected.background()) << "after line " << line;
  ASSERT_EQ(actual.attribute(), expected.attribute()) << "after line " << line;
}

TEST(MailRunProgress, MatchesTheStepByStepDrawing) {
  screen display;
  screen reference;
  paint_background(display);
  paint_background(reference);
  int dots = 0;
  int counter = 0;
  // 120 lines pass the wrap twice, at 50 and 100, and stop at 20 dots in the third cycle.
  for (int line = 1; line <= 120; ++line) {
    next_progress(display, dots);
    reference_progress(reference, counter);
    expect_same_screen(display, reference, line);
  }
}

TEST(MailRunProgress, FiftiethLineAddsNoDotAndFiftyFirstRewritesTheFirst) {
  screen display;
  int counter = 0;
  auto dots_on_row_4 = [&] {
    int dots = 0;
    while (display.cell(4, 26 + dots).character == '.') ++dots;
    return dots;
  };
  next_progress(display, counter);
  EXPECT_EQ(dots_on_row_4(), 1);
  EXPECT_EQ(display.cell(4, 26).attribute, attribute_for(11, 4));
  EXPECT_EQ(display.cell(4, 4).attribute, attribute_for(14, 4));
  for (int count = 2; count <= 49; ++count) next_progress(display, counter);
  EXPECT_EQ(dots_on_row_4(), 49);
  // At count 0 no dot is drawn and nothing blanks the row, so the 49 old dots stay.
  next_progress(display, counter);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(dots_on_row_4(), 49);
  next_progress(display, counter);
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(dots_on_row_4(), 49);
  EXPECT_EQ(display.cursor_row(), 2);
  EXPECT_EQ(display.cursor_column(), 1);
  EXPECT_EQ(display.attribute(), attribute_for(7, 0));
}

}  // namespace
}  // namespace tervalis
