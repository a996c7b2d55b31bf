#include "terminal/standard_error.h"

#include <algorithm>

#include "os/console.h"
#include "os/system_calls.h"
#include "screen/text_screen.h"

namespace tervalis {

namespace {

bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The cells a line takes: one per character (UTF-8 sequence).
std::size_t width_of(std::string_view line) {
  return static_cast<std::size_t>(
      std::count_if(line.begin(), line.end(), [](char byte) { return !is_utf8_continuation(byte); }));
}

// The first `cells` characters of the line.
std::string_view first_cells(std::string_view line, std::size_t cells) {
  std::size_t end = 0;
  for (std::size_t taken = 0; end < line.size(); ++end) {
    if (!is_utf8_continuation(line[end]) && taken++ == cells) break;
  }
  return line.substr(0, end);
}

bool same_terminal(int first, int second) {
  if (!is_a_terminal(first) || !is_a_terminal(second)) return false;
  file_facts first_status;
  file_facts second_status;
  return system_calls::descriptor_status(first, first_status) == 0 &&
         system_calls::descriptor_status(second, second_status) == 0 && first_status.is_character_device &&
         second_status.is_character_device && first_status.character_device == second_status.character_device;
}

// Below the screen: from row 26 down to the terminal's last row, a line
// wider than the terminal taking the rows it wraps onto. What does not fit
// is cut, so that nothing scrolls the screen away.
std::string below_the_screen(const std::vector<std::string>& lines, int rows, int columns) {
  std::string out = "\x1b[" + std::to_string(screen_rows + 1) + ";1H";
  int row = screen_rows + 1;
  const auto width = static_cast<std::size_t>(columns);
  for (const std::string& line : lines) {
    if (row > rows) break;
    const std::size_t cells_left = static_cast<std::size_t>(rows - row + 1) * width;
    const std::string_view shown = first_cells(line, cells_left);
    out += shown;
    // A line exactly as wide as the terminal still ends on its own row.
    const std::size_t cells = std::max<std::size_t>(width_of(shown), 1);
    row += static_cast<int>((cells + width - 1) / width);
    // The cursor goes to the row after the line only when that row exists.
    if (row <= rows) out += "\r\n";
  }
  return out;
}

}  // namespace

void standard_error_lines::add_diagnostic(std::string_view text) { add("tervalis: " + std::string(text)); }

void standard_error_lines::add_warning(std::string_view text) { add("tervalis: warning: " + std::string(text)); }

void standard_error_lines::add(std::string line) {
  if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) lines_.push_back(std::move(line));
}

standard_error_placement place_standard_error(bool screen_live, int screen_descriptor, int error_descriptor) {
  standard_error_placement placement;
  if (!screen_live || !same_terminal(screen_descriptor, error_descriptor)) return placement;
  int rows = 0;
  int columns = 0;
  if (!terminal_size(error_descriptor, rows, columns) || rows <= screen_rows || columns == 0) {
    placement.where = standard_error_placement::kind::nowhere;
    return placement;
  }
  placement.where = standard_error_placement::kind::below_the_screen;
  placement.terminal_rows = rows;
  placement.terminal_columns = columns;
  return placement;
}

std::string standard_error_bytes(const std::vector<std::string>& lines, const standard_error_placement& placement) {
  if (lines.empty()) return {};
  switch (placement.where) {
    case standard_error_placement::kind::nowhere:
      return {};
    case standard_error_placement::kind::below_the_screen:
      return below_the_screen(lines, placement.terminal_rows, placement.terminal_columns);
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
