#include "screen/text_screen.h"

#include <algorithm>
#include <string>

#include "errors/dos_error.h"
#include "values/number.h"

namespace tervalis {

namespace {

constexpr std::uint8_t carriage_return = 13;

// Bell, backspace, tab, line feed, home, clear screen (7-12) and the cursor
// moves (28-31) are console controls, not characters: they show nothing and
// move nothing.
constexpr std::uint32_t console_controls = 0xF0001F80u;

// For bytes below 32 only.
bool is_console_control(std::uint8_t byte) { return ((console_controls >> byte) & 1u) != 0; }

}  // namespace

std::uint8_t attribute_for(int foreground, int background) {
  const int blink = foreground >= 16 ? 128 : 0;
  return static_cast<std::uint8_t>((background % 8) * 16 + foreground % 16 + blink);
}

screen::screen() { cells_.fill(screen_cell{}); }

void screen::clear() {
  const auto held = hold();
  std::fill_n(cells_.begin(), scrolling_rows * screen_columns, screen_cell{' ', attribute_});
  cursor_row_ = 1;
  cursor_column_ = 1;
  notify();
}

void screen::place_cursor(int row, int column) {
  if (row < 1 || row > screen_rows || column < 1 || column > screen_columns) {
    raise_error(illegal_function_call);
  }
  const auto held = hold();
  cursor_row_ = row;
  cursor_column_ = column;
  notify();
}

void screen::set_colours(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    raise_error(illegal_function_call);
  }
  foreground_ = foreground;
  background_ = background;
  attribute_ = attribute_for(foreground, background);
}

void screen::show_text(std::string_view text, bool end_the_line) {
  const auto held = hold();
  // A text that does not fit on the rest of the row starts on the next one.
  if (cursor_column_ != 1 && text.size() > static_cast<std::size_t>(screen_columns + 1 - cursor_column_)) {
    write_byte(carriage_return);
  }
  for (const char byte : text) write_byte(static_cast<std::uint8_t>(byte));
  if (end_the_line) write_byte(carriage_return);
  notify();
}

void screen::show_number(std::int64_t value) {
  std::string shown = number_text(value);
  shown.push_back(' ');
  show_text(shown, false);
}

void screen::end_line() {
  const auto held = hold();
  write_byte(carriage_return);
  notify();
}

// Writes one byte at the cursor; a carriage return ends the line. Does not
// notify: the public operations do that once each.
void screen::write_byte(std::uint8_t byte) {
  if (byte < 32) {
    if (byte == carriage_return) {
      if (cursor_row_ >= scrolling_rows) {
        scroll_up();
        cursor_row_ = scrolling_rows;
      } else {
        ++cursor_row_;
      }
      cursor_column_ = 1;
      return;
    }
    if (is_console_control(byte)) return;
  }
  // The cursor waits past column 80 until the next byte needs the room.
  if (cursor_column_ > screen_columns) write_byte(carriage_return);
  cells_[(cursor_row_ - 1) * screen_columns + (cursor_column_ - 1)] = screen_cell{byte, attribute_};
  ++cursor_column_;
}

// Rows 2-24 move up to 1-23; row 24 becomes blank in the current attribute.
// Row 25 is outside the scrolling window.
void screen::scroll_up() {
  const auto window_end = cells_.begin() + scrolling_rows * screen_columns;
  std::copy(cells_.begin() + screen_columns, window_end, cells_.begin());
  std::fill(window_end - screen_columns, window_end, screen_cell{' ', attribute_});
}

}  // namespace tervalis
