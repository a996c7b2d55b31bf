// What a real terminal shows: the program run inside tmux in an 80x25
// window, the pane read back with `tmux capture-pane -e` and parsed into
// cells with their colours, so that tests compare cells, not escape strings.
#ifndef TERVALIS_TESTS_SUPPORT_TMUX_TERMINAL_H
#define TERVALIS_TESTS_SUPPORT_TMUX_TERMINAL_H

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tervalis::testing {

// A terminal colour: default_colour, an indexed colour 0-255 (the 16 ANSI
// colours are 0-15, SGR 90-97 giving 8-15), or direct_colour(rgb).
inline constexpr int default_colour = -1;
constexpr int direct_colour(unsigned rgb) { return 0x1000000 | static_cast<int>(rgb & 0xFFFFFF); }

struct terminal_cell {
  std::string glyph = " ";  // UTF-8
  int foreground = default_colour;
  int background = default_colour;
  bool blink = false;
  bool bold = false;
};

struct terminal_screen {
  std::vector<std::vector<terminal_cell>> cells;  // [row - 1][column - 1]
  int cursor_row = 0;                             // from 1
  int cursor_column = 0;                          // from 1

  const terminal_cell& cell(int row, int column) const { return cells.at(row - 1).at(column - 1); }
  // The glyphs of columns first to last of a row.
  std::string text(int row, int first = 1, int last = 80) const;
};

// Parses `capture-pane -e -p -N` output into rows x columns cells; rows and
// cells it does not cover stay blank in the default colours.
terminal_screen parse_capture(std::string_view captured, int rows = 25, int columns = 80);

// The capture without its escape sequences: what `capture-pane -p -N`
// prints without -e, cells the program never wrote left out.
std::string without_escapes(std::string_view captured);

struct terminal_run {
  int exit_status = -1;
  terminal_screen screen;  // with the cursor
  std::string captured;    // the pane as `capture-pane -e -p -N` wrote it
};

// Runs `program` with `arguments` in `directory` inside a fresh tmux server
// (private socket) in an 80x25 window (80 x `rows` when given), with TERM=xterm-256color, NO_COLOR
// and COLORTERM removed and then `environment` applied, waits until it has
// exited and the pane is still, and reads the pane and its cursor. Throws
// std::runtime_error when tmux is not on PATH (see find_program).
terminal_run run_in_terminal(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& directory, const std::map<std::string, std::string>& environment = {},
                             int rows = 25);

}  // namespace tervalis::testing

#endif
