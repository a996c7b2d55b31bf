// The 80x25 text screen as a model of cells.
//
// The model only records characters (code page 437 bytes), attributes, the
// cursor and the colour pair; drawing it on a real terminal is the
// terminal renderer's job (terminal.h). Rows and columns count from 1.
// Rows 1-24 form the scrolling window; row 25 can be written by explicit
// positioning but never scrolls and is never cleared.
#ifndef TERVALIS_SCREEN_TEXT_SCREEN_H
#define TERVALIS_SCREEN_TEXT_SCREEN_H

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

namespace tervalis {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;
// The rows that scroll: 1 to this one.
inline constexpr int scrolling_rows = 24;

struct screen_cell {
  std::uint8_t character = ' ';
  // Background (0-7) times 16, plus foreground (0-15), plus 128 for blink.
  std::uint8_t attribute = 7;
  bool operator==(const screen_cell&) const = default;
};

// The display attribute for a colour pair: background modulo 8 times 16,
// plus foreground modulo 16, plus 128 when the foreground is 16 or more.
std::uint8_t attribute_for(int foreground, int background);

class screen {
 public:
  // All cells blank in 7 on 0, cursor at row 1 column 1, colours 7 on 0.
  screen();

  // Fills rows 1-24 with blanks in the current attribute; cursor to row 1,
  // column 1. Row 25 keeps its content.
  void clear();

  // Rows 1-25 and columns 1-80; anything else raises error 5.
  void place_cursor(int row, int column);

  // Foreground 0-31, background 0-15; anything else raises error 5.
  void set_colours(int foreground, int background);

  // Shows the text at the cursor in the current attribute:
  // 1. a text longer than the columns left on the row (81 - column) ends the
  //    line first, unless the cursor is in column 1;
  // 2. a byte to be written when the column has passed 80 ends the line
  //    first (a byte written in column 80 leaves the cursor waiting there);
  // 3. a CR ends the line; bytes 7-12 and 28-31 have no effect;
  // then, when `end_the_line`, the line is ended.
  void show_text(std::string_view text, bool end_the_line);

  // The number text (values/number.h) followed by one blank; no line end.
  void show_number(std::int64_t value);

  // Cursor to column 1 of the next row; on row 24 or 25, rows 1-24 scroll up
  // by one (the new row 24 blank in the current attribute) and the cursor
  // goes to row 24, column 1.
  void end_line();

  const screen_cell& cell(int row, int column) const { return cells_[(row - 1) * screen_columns + (column - 1)]; }
  // The 80 cells of `row` (1-25), column 1 first.
  std::span<const screen_cell, screen_columns> row_cells(int row) const {
    return std::span<const screen_cell, screen_columns>(cells_.data() + (row - 1) * screen_columns, screen_columns);
  }
  // The cursor. The column is 81 while a byte written in column 80 waits
  // for the line to end.
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  std::uint8_t attribute() const { return attribute_; }

  // Called after every operation that changed a cell or the cursor. The
  // renderer uses it to decide when to draw; it must be cheap. With a
  // `guard`, every operation that changes cells or the cursor holds it,
  // the observer's call included, so that another thread holding it reads
  // a screen no operation is half way through.
  using change_observer = void (*)(void* context);
  void set_observer(change_observer observer, void* context, std::mutex* guard = nullptr) {
    observer_ = observer;
    observer_context_ = context;
    guard_ = guard;
  }

 private:
  void write_byte(std::uint8_t byte);
  void scroll_up();
  void notify() {
    if (observer_ != nullptr) observer_(observer_context_);
  }
  std::unique_lock<std::mutex> hold() {
    return guard_ != nullptr ? std::unique_lock<std::mutex>(*guard_) : std::unique_lock<std::mutex>();
  }

  std::array<screen_cell, screen_rows * screen_columns> cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  std::uint8_t attribute_ = 7;
  change_observer observer_ = nullptr;
  void* observer_context_ = nullptr;
  std::mutex* guard_ = nullptr;
};

}  // namespace tervalis

#endif
