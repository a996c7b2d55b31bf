#include "screen/panel.h"

#include <array>
#include <cstdint>
#include <string>

#include "cp437/cp437.h"
#include "screen/text_screen.h"
#include "values/number.h"
#include "values/text.h"

namespace tervalis {

namespace {

// Code page 437 box-drawing bytes of one frame style.
struct frame_characters {
  char top_left;
  char horizontal;
  char top_right;
  char side;
  char bottom_left;
  char bottom_right;
};

// The six characters of a style, written as they look: corners, edge and
// side in the order of frame_characters.
frame_characters frame_from_utf8(std::string_view drawn) {
  const std::string bytes = utf8_to_cp437(drawn);
  return {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]};
}

// Styles 0-3: double, single, double edges with single sides, single edges
// with double sides.
const std::array<frame_characters, 4>& frame_styles() {
  static const std::array<frame_characters, 4> styles = {
      frame_from_utf8("╔═╗║╚╝"),
      frame_from_utf8("┌─┐│└┘"),
      frame_from_utf8("╒═╕│╘╛"),
      frame_from_utf8("╓─╖║╙╜"),
  };
  return styles;
}

char shadow_character() {
  static const char shade = utf8_to_cp437("░")[0];
  return shade;
}

// Positions are computed in 16-bit arithmetic, which wraps; the screen
// then refuses whatever lands off it.
std::int16_t plus(std::int16_t first, int second) { return wrapping_add_16(first, static_cast<std::int16_t>(second)); }

void show_character(screen& display, char code) { display.show_text(std::string_view(&code, 1), false); }

void show_repeated(screen& display, char code, int count) {
  for (int shown = 0; shown < count; ++shown) show_character(display, code);
}

void correct_parameters(panel_parameters& p) {
  if (p.top_row == 0) p.top_row = 1;
  if (p.left_column == 0) p.left_column = 1;
  if (p.bottom_row > 24) p.bottom_row = 23;
  if (plus(p.left_column, p.width) > screen_columns) {
    p.width = static_cast<std::int16_t>(screen_columns - p.left_column);
  }
}

// The frame: each character is shown only for styles 0-3; for any other
// style only the cursor moves.
void draw_frame(screen& display, const panel_parameters& p) {
  const frame_characters* frame = p.frame_style >= 0 && p.frame_style < static_cast<int>(frame_styles().size())
                                      ? &frame_styles()[p.frame_style]
                                      : nullptr;
  const std::int16_t right_column = plus(p.left_column, p.width);

  display.place_cursor(p.top_row, p.left_column);
  if (frame != nullptr) {
    show_character(display, frame->top_left);
    show_repeated(display, frame->horizontal, p.width - 1);
    show_character(display, frame->top_right);
    display.end_line();
  }

  for (int row = plus(p.top_row, 1); row <= p.bottom_row; ++row) {
    display.place_cursor(row, p.left_column);
    if (frame != nullptr) {
      show_character(display, frame->side);
      display.end_line();
    }
    display.place_cursor(row, right_column);
    if (frame != nullptr) {
      show_character(display, frame->side);
      display.end_line();
    }
  }

  display.place_cursor(plus(p.bottom_row, 1), p.left_column);
  if (frame != nullptr) {
    show_character(display, frame->bottom_left);
    show_repeated(display, frame->horizontal, p.width - 1);
    show_character(display, frame->bottom_right);
  }
}

void fill_interior(screen& display, const panel_parameters& p) {
  for (int row = plus(p.top_row, 1); row <= p.bottom_row; ++row) {
    display.place_cursor(row, plus(p.left_column, 1));
    // A width below 1 asks for a negative count of blanks: error 5, but
    // only once there is an interior row to fill.
    display.show_text(blanks(p.width - 1), true);
  }
}

// The title goes in the middle of the panel, rounded to even on ties.
void show_title(screen& display, panel_parameters& p) {
  const auto length = static_cast<std::int16_t>(p.title.size());
  const std::int16_t row = round_to_16(plus(p.top_row, p.bottom_row) / 2.0 + 0.5);
  const std::int16_t column = plus(round_to_16(p.width / 2.0 + p.left_column), -round_to_16(length / 2.0));
  display.place_cursor(row, column);
  display.show_text(p.title, true);
  p.title.clear();
}

// A column of shadow right of the right side and a row under the bottom
// edge; no line is ended, so the shadow never scrolls the screen.
void draw_shadow(screen& display, const panel_parameters& p) {
  display.set_colours(p.shadow_foreground, p.shadow_background);
  const int shadow_column = plus(p.left_column, p.width + 1);
  const int rows = p.bottom_row - p.top_row + 1;
  for (int k = 1; k <= rows; ++k) {
    display.place_cursor(plus(p.top_row, k), shadow_column);
    show_character(display, shadow_character());
  }
  display.place_cursor(plus(p.bottom_row, 2), plus(p.left_column, 1));
  show_repeated(display, shadow_character(), p.width + 1);
}

}  // namespace

void panel(screen& display, panel_parameters& parameters) {
  correct_parameters(parameters);
  display.set_colours(parameters.foreground, parameters.background);
  draw_frame(display, parameters);
  if (parameters.fill_flag == 1) fill_interior(display, parameters);

  // A title too long for the panel skips the title and the shadow alike.
  if (static_cast<std::int64_t>(parameters.title.size()) < parameters.width) {
    // An unfilled panel shows its title in the plain colours.
    if (parameters.fill_flag == 0) display.set_colours(7, 0);
    show_title(display, parameters);
    // A panel as wide as the screen has no room for a shadow.
    if (parameters.width != 79 && parameters.shadow_flag == 1) draw_shadow(display, parameters);
  }
  display.set_colours(7, 0);
}

std::string panel_divider(std::int16_t width) {
  static const std::string ends = utf8_to_cp437("├─┤");
  std::string divider(1, ends[0]);
  divider.append(static_cast<std::size_t>(width > 1 ? width - 1 : 0), ends[1]);
  divider.push_back(ends[2]);
  return divider;
}

}  // namespace tervalis
