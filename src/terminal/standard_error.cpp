#include "terminal/standard_error.h"

#include <algorithm>
#include <string>

#include "errors/printable_text.h"
#include "os/console.h"
#include "os/system_calls.h"
#include "screen/text_screen.h"

namespace tervalis {

namespace {

bool same_terminal(int first, int second) {
  if (!is_a_terminal(first) || !is_a_terminal(second)) return false;
  file_facts first_status;
  file_facts second_status;
  return system_calls::descriptor_status(first, first_status) == 0 &&
         system_calls::descriptor_status(second, second_status) == 0 && first_status.is_character_device &&
         second_status.is_character_device && first_status.character_device == second_status.character_device;
}

// From `first_row`, or from a new bottom row when the terminal has no such
// row; every line then ends with CR LF, so that the cursor ends on the row
// after the lines and the terminal scrolls where they do not fit.
std::string below_the_screen(const std::vector<std::string>& lines, int first_row, int rows) {
  std::string out;
  if (first_row <= rows) {
    out = "\x1b[" + std::to_string(first_row) + ";1H";
  } else {
    out = "\x1b[" + std::to_string(rows) + ";1H\r\n";
  }
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace

void standard_error_lines::add_diagnostic(std::string_view text) { add("tervalis: " + std::string(text)); }

void standard_error_lines::add_warning(std::string_view text) { add("tervalis: warning: " + std::string(text)); }

void standard_error_lines::add(std::string line) {
  // Whatever a line quotes from a file or the command line, nothing in it
  // may act on the terminal.
  line = escaped_unprintable(line, escape_style::hexadecimal);
  if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) lines_.push_back(std::move(line));
}

int last_row_in_use(const screen& final_screen) {
  for (int row = screen_rows; row >= 1; --row) {
    for (const screen_cell& cell : final_screen.row_cells(row)) {
      // Rows of blanks say nothing, whatever their colour: an error screen
      // cleared in the colours in effect may fill every row with them.
      if (cell.character != ' ' && cell.character != 0) return row;
    }
  }
  return 0;
}

standard_error_placement place_standard_error(bool screen_live, const screen& final_screen, int screen_descriptor,
                                              int error_descriptor) {
  standard_error_placement placement;
  if (!screen_live || !same_terminal(screen_descriptor, error_descriptor)) return placement;
  int rows = 0;
  int columns = 0;
  placement.where = standard_error_placement::kind::below_the_screen;
  // A terminal that does not tell its size is taken as the screen's.
  placement.terminal_rows = terminal_size(error_descriptor, rows, columns) && rows > 0 ? rows : screen_rows;
  placement.first_row = last_row_in_use(final_screen) + 1;
  return placement;
}

std::string standard_error_bytes(const std::vector<std::string>& lines, const standard_error_placement& placement) {
  if (lines.empty()) return {};
  switch (placement.where) {
    case standard_error_placement::kind::below_the_screen:
      return below_the_screen(lines, placement.first_row, placement.terminal_rows);
    case standard_error_placement::kind::as_they_are:
      break;
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

void write_standard_error(const standard_error_lines& lines, const standard_error_placement& placement,
                          int error_descriptor) {
  const std::string bytes = standard_error_bytes(lines.lines(), placement);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::ptrdiff_t written = system_calls::write_file(error_descriptor, rest.data(), rest.size());
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace tervalis
