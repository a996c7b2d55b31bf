/*
 * Draws panels on an in-memory text screen and checks the resulting cells, colours, cursor and the
 * parameters that panel() changes. A panel's frame covers columns left to left + width and rows
 * top to bottom + 1, so its interior is width - 1 columns wide and ends at the bottom row. The
 * steps leave their mark in the order frame and fill, title, shadow: later steps depend on where
 * earlier ones left the cursor or whether they were taken. Because panel() writes corrections back
 * and empties a shown title, the tests build new parameters for each drawing.
 */
#include "screen/panel.h"

#include <string>

#include <gtest/gtest.h>

#include "errors/dos_error.h"
#include "screen/screen_cells.h"
#include "screen/text_screen.h"
#include "support/test_support.h"

namespace tervalis {
namespace {

using testing::raised_error;
using testing::repeat;
using testing::row_text;

// The background is the high half of the attribute byte and the foreground the low half: 4 and 14
// give 0x4E.
constexpr std::uint8_t panel_colours = 0x4E;  // 14 on 4
constexpr std::uint8_t plain_colours = 0x07;  // 7 on 0
// Written as UTF-8 for comparison with row_text; in a screen cell the same character is the code
// page 437 byte 176.
const std::string shadow = "░";

// A filled panel in 14 on 4, single frame, no title, no shadow.
panel_parameters plain_panel(int top, int width, int bottom, int left) {
  // The casts are needed because initialisation in braces refuses to narrow an int to 16 bits.
  return panel_parameters{static_cast<std::int16_t>(top),
                          static_cast<std::int16_t>(width),
                          static_cast<std::int16_t>(bottom),
                          static_cast<std::int16_t>(left),
                          14,
                          4,
                          1,
                          1,
                          "",
                          0,
                          8,
                          8};
}

// Looks at the whole screen and ignores colours, so a stray shadow cell anywhere changes the
// count.
int count_shadow_cells(const screen& display) {
  int count = 0;
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      if (display.cell(row, column).character == 176) ++count;
    }
  }
  return count;
}

// A top row or left column of 0 becomes 1. A bottom row past 24 becomes 23, not 24, while 24
// itself stays. A width that would take the right edge past column 80 becomes 80 - left: 10 + 75
// is 85, so 75 becomes 70.
TEST(Panel, CorrectionsAreWrittenBackInOrderTopLeftBottomWidth) {
  struct correction_case {
    int top, width, bottom, left;
    int corrected_top, corrected_width, corrected_bottom, corrected_left;
  };
  const correction_case cases[] = {
      {0, 10, 5, 0, 1, 10, 5, 1},
      {3, 10, 30, 5, 3, 10, 23, 5},
      {3, 10, 25, 5, 3, 10, 23, 5},
      {3, 10, 24, 5, 3, 10, 24, 5},
      {3, 75, 10, 10, 3, 70, 10, 10},
      // The width is corrected against the left column already made 1.
      {3, 80, 10, 0, 3, 79, 10, 1},
      {3, 79, 10, 1, 3, 79, 10, 1},
  };
  for (const correction_case& c : cases) {
    screen display;
    panel_parameters parameters = plain_panel(c.top, c.width, c.bottom, c.left);
    panel(display, parameters);
    SCOPED_TRACE(::testing::Message() << "top " << c.top << " width " << c.width << " bottom " << c.bottom << " left "
                                      << c.left);
    EXPECT_EQ(parameters.top_row, c.corrected_top);
    EXPECT_EQ(parameters.width, c.corrected_width);
    EXPECT_EQ(parameters.bottom_row, c.corrected_bottom);
    EXPECT_EQ(parameters.left_column, c.corrected_left);
  }
}

TEST(Panel, CorrectedPanelsAreDrawnWhereTheCorrectedValuesSay) {
  screen display;
  panel_parameters at_origin = plain_panel(0, 10, 3, 0);
  panel(display, at_origin);
  // Width 10 takes 11 columns: the corners stand in columns 1 and 11 with 9 characters between
  // them.
  EXPECT_EQ(row_text(display, 1, 1, 11), "┌" + repeat("─", 9) + "┐");

  screen narrowed;
  panel_parameters too_wide = plain_panel(3, 75, 5, 10);
  panel(narrowed, too_wide);
  // The corrected width 70 puts the right edge in column 10 + 70 = 80, the last one on the screen.
  EXPECT_EQ(row_text(narrowed, 3, 10, 80), "┌" + repeat("─", 69) + "┐");
  EXPECT_EQ(row_text(narrowed, 4, 80, 80), "│");
  // The bottom edge is drawn one row below the bottom row, here on 5 + 1 = 6.
  EXPECT_EQ(row_text(narrowed, 6, 10, 80), "└" + repeat("─", 69) + "┘");
}

TEST(Panel, EachFrameStyleHasItsCharacterSet) {
  struct style_case {
    int style;
    const char* top_left;
    const char* horizontal;
    const char* top_right;
    const char* side;
    const char* bottom_left;
    const char* bottom_right;
  };
  const style_case cases[] = {
      {0, "╔", "═", "╗", "║", "╚", "╝"},
      {1, "┌", "─", "┐", "│", "└", "┘"},
      {2, "╒", "═", "╕", "│", "╘", "╛"},
      {3, "╓", "─", "╖", "║", "╙", "╜"},
  };
  for (const style_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << c.style);
    screen display;
    panel_parameters parameters = plain_panel(3, 6, 5, 10);
    parameters.frame_style = static_cast<std::int16_t>(c.style);
    panel(display, parameters);
    EXPECT_EQ(row_text(display, 3, 10, 16), c.top_left + repeat(c.horizontal, 5) + c.top_right);
    // Side characters stand on the rows after the top row up to and including the bottom row.
    for (int row = 4; row <= 5; ++row) {
      EXPECT_EQ(row_text(display, row, 10, 16), c.side + std::string(5, ' ') + c.side);
    }
    EXPECT_EQ(row_text(display, 6, 10, 16), c.bottom_left + repeat(c.horizontal, 5) + c.bottom_right);
    EXPECT_EQ(display.cell(3, 10).attribute, panel_colours);
    EXPECT_EQ(display.cell(6, 16).attribute, panel_colours);
    // Nothing outside the frame.
    EXPECT_EQ(row_text(display, 2, 1, 80), std::string(80, ' '));
    EXPECT_EQ(row_text(display, 7, 1, 80), std::string(80, ' '));
    // The cells right beside the frame, columns 10 - 1 and 16 + 1, must keep the screen's starting
    // colours.
    EXPECT_EQ(display.cell(4, 9).attribute, plain_colours);
    EXPECT_EQ(display.cell(4, 17).attribute, plain_colours);
  }
}

// A style outside 0 to 3 leaves out only the frame. The other steps still place themselves as if
// it were there, so its cells remain as an untouched ring around the fill.
TEST(Panel, OtherStylesDrawNoFrameButFillTitleAndShadow) {
  for (int style : {-1, 4, 7}) {
    SCOPED_TRACE(::testing::Message() << "style " << style);
    screen display;
    panel_parameters parameters = plain_panel(3, 10, 6, 5);
    parameters.frame_style = static_cast<std::int16_t>(style);
    parameters.title = "Hi";
    parameters.shadow_flag = 1;
    panel(display, parameters);
    // Frame cells untouched.
    for (int column = 5; column <= 15; ++column) {
      // Comparing with a default cell checks character and colours together, so a blank printed in
      // the panel's colours would fail too.
      EXPECT_EQ(display.cell(3, column), screen_cell{}) << "top edge, column " << column;
      EXPECT_EQ(display.cell(7, column), screen_cell{}) << "bottom edge, column " << column;
    }
    for (int row = 4; row <= 6; ++row) {
      EXPECT_EQ(display.cell(row, 5), screen_cell{});
      EXPECT_EQ(display.cell(row, 15), screen_cell{});
    }
    // Fill: the interior in the panel's colours.
    for (int row = 4; row <= 6; ++row) {
      for (int column = 6; column <= 14; ++column) EXPECT_EQ(display.cell(row, column).attribute, panel_colours);
    }
    // Title at row 5 (4.5 + 0.5), column 10 - 1.
    EXPECT_EQ(row_text(display, 5, 9, 10), "Hi");
    EXPECT_EQ(parameters.title, "");
    // Shadow: column 16 rows 4-7, row 8 columns 6-16.
    EXPECT_EQ(row_text(display, 4, 16, 16) + row_text(display, 7, 16, 16), shadow + shadow);
    // The lower part of the shadow lies on row bottom + 2 and runs from left + 1 to left + width +
    // 1: columns 6 to 16, 11 cells.
    EXPECT_EQ(row_text(display, 8, 6, 16), repeat(shadow, 11));
  }
}

// The row is (top + bottom) / 2 + 0.5. The column is left + width / 2, rounded, minus half the
// title's length, rounded on its own. For "Hello" that is 8.5 + 0.5 = 9 and 1 + 39 = 40, less 2.
// Rounding once at the end would give other columns: "X" would start at 5 - 0 or 5.5 - 0.5 = 5
// instead of 6.
TEST(Panel, TitleIsCentredWithRoundingTiesToEvenAndThenEmptied) {
  struct title_case {
    int top, width, bottom, left;
    std::string title;
    int row, column;
  };
  const title_case cases[] = {
      {1, 78, 16, 1, "Hello", 9, 38},    // 40 - 2 (2.5 rounds to 2)
      {2, 74, 12, 3, "Hello", 8, 38},    // row 7.5 rounds to 8
      {2, 75, 12, 2, "Seven77", 8, 36},  // column 39.5 rounds to 40, minus 4 (3.5)
      {1, 9, 2, 1, "X", 2, 6},           // 5.5 rounds to 6, 0.5 to 0
      {1, 11, 4, 1, "abc", 3, 4},        // 6.5 rounds to 6, 1.5 to 2
      {3, 10, 6, 5, "AB", 5, 9},
  };
  for (const title_case& c : cases) {
    SCOPED_TRACE(c.title + " in width " + std::to_string(c.width));
    screen display;
    panel_parameters parameters = plain_panel(c.top, c.width, c.bottom, c.left);
    parameters.title = c.title;
    panel(display, parameters);
    const int last = c.column + static_cast<int>(c.title.size()) - 1;
    EXPECT_EQ(row_text(display, c.row, c.column, last), c.title);
    // Blanks on both sides show that the title was neither cut nor drawn twice at neighbouring
    // columns.
    EXPECT_EQ(row_text(display, c.row, c.column - 1, c.column - 1), " ");
    EXPECT_EQ(row_text(display, c.row, last + 1, last + 1), " ");
    EXPECT_EQ(display.cell(c.row, c.column).attribute, panel_colours);
    EXPECT_EQ(parameters.title, "");
    // The title ends its line.
    EXPECT_EQ(display.cursor_row(), c.row + 1);
    EXPECT_EQ(display.cursor_column(), 1);
  }
}

// A title is shown only when it is shorter than the width. When it is not, the panel ends after
// the fill, so the title is kept and the shadow flag has no effect.
TEST(Panel, TitleAsLongAsTheWidthIsNotShownAndStopsTheShadow) {
  screen display;
  panel_parameters parameters = plain_panel(1, 78, 16, 1);
  parameters.title = std::string(78, 'T');
  parameters.shadow_flag = 1;
  panel(display, parameters);
  EXPECT_EQ(parameters.title, std::string(78, 'T'));
  for (int row = 2; row <= 16; ++row) EXPECT_EQ(row_text(display, row, 2, 78), std::string(77, ' '));
  EXPECT_EQ(count_shadow_cells(display), 0);
  // The cursor stays where the last fill row ended its line.
  EXPECT_EQ(display.cursor_row(), 17);
  EXPECT_EQ(display.cursor_column(), 1);

  screen one_shorter;
  panel_parameters shown = plain_panel(1, 78, 16, 1);
  shown.title = std::string(77, 'T');
  panel(one_shorter, shown);
  // 77 characters fill the interior exactly: the column is 40 minus 38 (38.5 rounds to even),
  // which is 2, and the last one lands in column 78, next to the right side.
  EXPECT_EQ(row_text(one_shorter, 9, 2, 78), std::string(77, 'T'));
}

TEST(Panel, EmptyTitleOnlyMovesTheCursor) {
  screen with_empty_title;
  panel_parameters empty = plain_panel(1, 78, 16, 1);
  panel(with_empty_title, empty);
  // An empty title is shorter than the width, so its step is taken: it prints nothing on row 9 but
  // still ends the line there. With the step skipped the cursor would stay on row 17.
  EXPECT_EQ(with_empty_title.cursor_row(), 10);
  EXPECT_EQ(with_empty_title.cursor_column(), 1);

  // A title too long to show skips the title step: the same cells result.
  screen without_title_step;
  panel_parameters skipped = plain_panel(1, 78, 16, 1);
  skipped.title = std::string(78, 'T');
  panel(without_title_step, skipped);
  for (int row = 1; row <= screen_rows; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      // Stops at the first cell that differs, since one wrong row would otherwise report dozens of
      // failures.
      ASSERT_EQ(with_empty_title.cell(row, column), without_title_step.cell(row, column))
          << "row " << row << " column " << column;
    }
  }
}

// Flag 0 goes back to 7 on 0 before the title, flag 1 fills and keeps the panel's colours, and 2
// keeps them without filling. The frame has the panel's colours in the three cases.
TEST(Panel, TitleColoursFollowTheFillFlag) {
  struct fill_case {
    int fill_flag;
    std::uint8_t title_attribute;
    std::uint8_t interior_attribute;
  };
  const fill_case cases[] = {
      {0, plain_colours, plain_colours},
      {1, panel_colours, panel_colours},
      {2, panel_colours, plain_colours},  // keeps the colours, fills nothing
  };
  for (const fill_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "fill flag " << c.fill_flag);
    screen display;
    panel_parameters parameters = plain_panel(1, 78, 16, 1);
    parameters.fill_flag = static_cast<std::int16_t>(c.fill_flag);
    parameters.title = "Hello";
    panel(display, parameters);
    EXPECT_EQ(row_text(display, 9, 38, 42), "Hello");
    for (int column = 38; column <= 42; ++column) EXPECT_EQ(display.cell(9, column).attribute, c.title_attribute);
    // Row 5 is away from the title on row 9, so this cell shows the fill alone.
    EXPECT_EQ(display.cell(5, 5).attribute, c.interior_attribute);
    EXPECT_EQ(display.cell(1, 1).attribute, panel_colours);
  }
}

TEST(Panel, ShadowLiesRightOfAndUnderTheFrame) {
  screen display;
  panel_parameters parameters = plain_panel(3, 10, 5, 3);
  parameters.shadow_flag = 1;
  parameters.shadow_foreground = 8;
  parameters.shadow_background = 8;
  panel(display, parameters);
  for (int row = 4; row <= 7; ++row) {
    EXPECT_EQ(row_text(display, row, 14, 14), shadow) << "row " << row;
    // The attribute has three bits for the background colour, so background 8 comes out as 0 and
    // the byte is 0x08.
    EXPECT_EQ(display.cell(row, 14).attribute, 0x08) << "row " << row;  // 8 on 8 shows dark grey on black
  }
  EXPECT_EQ(row_text(display, 7, 4, 14), repeat(shadow, 11));
  EXPECT_EQ(display.cell(7, 4).attribute, 0x08);
  // Rows 4 to 6 give 3 cells in column 14 and row 7 gives 11, its last one being the corner in
  // column 14.
  EXPECT_EQ(count_shadow_cells(display), 14);
  // The shadow is set off by one cell both ways: it begins one row below the top edge and one
  // column right of the left edge.
  EXPECT_EQ(display.cell(3, 14), screen_cell{});
  EXPECT_EQ(display.cell(7, 3), screen_cell{});
  // The shadow ends no line; the colours go back to 7 on 0.
  EXPECT_EQ(display.cursor_row(), 7);
  EXPECT_EQ(display.cursor_column(), 15);
  EXPECT_EQ(display.foreground(), 7);
  EXPECT_EQ(display.background(), 0);
  EXPECT_EQ(display.attribute(), plain_colours);
}

// With width 79 the frame already ends in column 80, and a shadow would need column 81. Width 78
// ends in column 79 and leaves column 80 for it.
TEST(Panel, APanelOfWidth79NeverGetsAShadow) {
  screen display;
  panel_parameters full_width = plain_panel(2, 79, 5, 1);
  full_width.shadow_flag = 1;
  panel(display, full_width);
  EXPECT_EQ(count_shadow_cells(display), 0);

  screen narrower;
  panel_parameters width_78 = plain_panel(2, 78, 5, 1);
  width_78.shadow_flag = 1;
  panel(narrower, width_78);
  EXPECT_EQ(row_text(narrower, 3, 80, 80), shadow);
  EXPECT_EQ(row_text(narrower, 7, 2, 80), repeat(shadow, 79));
}

TEST(Panel, FrameAndFillRowsReachingRow24ScrollTheScreen) {
  screen display;
  // The marker starts on row 3 so that exactly two scrolls bring it to row 1, where it can still
  // be read.
  display.place_cursor(3, 1);
  display.show_text("marker", false);
  panel_parameters parameters = plain_panel(20, 10, 24, 1);
  // Without a fill, the side characters are the only ones that end a line on row 24.
  parameters.fill_flag = 0;
  panel(display, parameters);
  // The two side characters of row 24 each end their line there: two
  // scrolls. The bottom edge on row 25 ends no line and stays.
  EXPECT_EQ(row_text(display, 1, 1, 6), "marker");
  // The top edge was drawn on row 20 and has moved up by the two scrolls.
  EXPECT_EQ(row_text(display, 18, 1, 11), "┌" + repeat("─", 9) + "┐");
  for (int row = 19; row <= 21; ++row) EXPECT_EQ(row_text(display, row, 1, 11), "│" + std::string(9, ' ') + "│");
  EXPECT_EQ(row_text(display, 22, 1, 11), "│" + std::string(10, ' '));
  // Row 24's sides end up on different rows: the left one is printed and scrolled to 23, then the
  // right one is printed on 24, and the second scroll takes them to 22 and 23.
  EXPECT_EQ(row_text(display, 23, 1, 11), std::string(10, ' ') + "│");
  EXPECT_EQ(row_text(display, 24), std::string(80, ' '));
  // Rows scrolled in are blank in the colours of the moment.
  EXPECT_EQ(display.cell(24, 1).attribute, panel_colours);
  EXPECT_EQ(display.cell(23, 1).attribute, panel_colours);
  EXPECT_EQ(row_text(display, 25, 1, 11), "└" + repeat("─", 9) + "┘");
  // The empty title sets the cursor last: its row is (20 + 24) / 2 + 0.5 = 22.5, which rounds to
  // 22, and ending that line leads to 23.
  EXPECT_EQ(display.cursor_row(), 23);
  EXPECT_EQ(display.cursor_column(), 1);

  screen filled;
  panel_parameters filled_parameters = plain_panel(20, 10, 24, 1);
  panel(filled, filled_parameters);
  // One more scroll: the fill of row 24 ends its line too.
  EXPECT_EQ(row_text(filled, 17, 1, 11), "┌" + repeat("─", 9) + "┐");
}

TEST(Panel, BottomEdgeAndShadowNeverScroll) {
  screen display;
  display.show_text("marker", false);
  // Bottom row 23 is the lowest that does not scroll: its line ends move the cursor to row 24 at
  // most, leaving row 24 for the edge and row 25 for the shadow.
  panel_parameters parameters = plain_panel(20, 10, 23, 1);
  parameters.shadow_flag = 1;
  panel(display, parameters);
  EXPECT_EQ(row_text(display, 1, 1, 6), "marker");
  EXPECT_EQ(row_text(display, 20, 1, 11), "┌" + repeat("─", 9) + "┐");
  EXPECT_EQ(row_text(display, 24, 1, 12), "└" + repeat("─", 9) + "┘" + shadow);
  for (int row = 21; row <= 23; ++row) EXPECT_EQ(row_text(display, row, 12, 12), shadow);
  // The shadow on row 25 starts in column 2, one to the right of the frame, so column 1 stays
  // blank.
  EXPECT_EQ(row_text(display, 25, 1, 12), " " + repeat(shadow, 11));
}

TEST(Panel, PositionsOffTheScreenRaiseError5) {
  struct failing_case {
    const char* what;
    panel_parameters parameters;
  };
  // A frame from column 2 with width 78 ends in column 80 and needs no correction, yet its shadow
  // falls in column 81.
  panel_parameters shadow_column_81 = plain_panel(2, 78, 5, 2);
  shadow_column_81.shadow_flag = 1;
  // Bottom row 24 is allowed for the frame, but the shadow under it would need row 24 + 2 = 26.
  panel_parameters shadow_row_26 = plain_panel(20, 10, 24, 1);
  shadow_row_26.shadow_flag = 1;
  // The fill prints width - 1 blanks for each interior row, so width 0 asks for -1 of them.
  panel_parameters fill_of_width_0 = plain_panel(3, 0, 5, 3);
  const failing_case cases[] = {
      {"shadow column 81", shadow_column_81},        {"shadow row 26", shadow_row_26},
      {"fill with width 0", fill_of_width_0},        {"top row -1", plain_panel(-1, 10, 5, 3)},
      {"left column 81", plain_panel(3, -5, 5, 81)},
  };
  for (const failing_case& c : cases) {
    screen display;
    // panel() changes its parameters, so it gets a copy of the constant case.
    panel_parameters parameters = c.parameters;
    EXPECT_EQ(raised_error([&] { panel(display, parameters); }), illegal_function_call) << c.what;
  }
}

TEST(Panel, AFillWithoutInteriorRowsShowsNoBlanksAndRaisesNothing) {
  // Width 0 (left column 80 corrects any width to 0) would need a negative
  // count of blanks, but with the bottom row not below the top row there is
  // no row to fill.
  for (panel_parameters parameters : {plain_panel(3, 0, 3, 3), plain_panel(6, 5, 4, 80)}) {
    screen display;
    // A result of 0 means that nothing was raised. The second panel has its width 5 corrected to
    // 80 - 80 = 0 before the fill.
    EXPECT_EQ(raised_error([&] { panel(display, parameters); }), 0)
        << parameters.top_row << " " << parameters.width << " " << parameters.bottom_row;
    // The colours must return to 7 on 0 even though no row was filled.
    EXPECT_EQ(display.foreground(), 7);
    EXPECT_EQ(display.background(), 0);
  }
}

}  // namespace
}  // namespace tervalis
