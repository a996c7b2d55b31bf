#include "view/display_file.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tervalis::view {

namespace {

constexpr char end_of_file = 26;

// The value of one hexadecimal digit, or -1.
int hex_digit(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// Adds bytes to the line's last run, or starts a run when the colours
// changed since.
void append_text(display_line& line, display_colours colours, std::string_view text) {
  if (line.empty() || !(line.back().colours == colours)) {
    line.push_back(display_run{colours, std::string()});
  }
  line.back().text.append(text);
}

}  // namespace

display_document parse_display_file(std::string_view bytes) {
  if (const auto stop = bytes.find(end_of_file); stop != std::string_view::npos) {
    bytes = bytes.substr(0, stop);
  }
  display_document document;
  display_line line;
  display_colours current;
  display_colours saved;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const char byte = bytes[at];
    if (byte == '\n' || (byte == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n')) {
      document.lines.push_back(std::move(line));
      line.clear();
      at += byte == '\r' ? 2 : 1;
      continue;
    }
    if (byte == '@' && at + 3 < bytes.size() && bytes[at + 1] == 'X') {
      const int background = hex_digit(bytes[at + 2]);
      const int foreground = hex_digit(bytes[at + 3]);
      if (background >= 0 && foreground >= 0) {
        if (background == 0 && foreground == 0) {
          saved = current;
        } else if (background == 15 && foreground == 15) {
          current = saved;
        } else {
          current = display_colours{static_cast<std::uint8_t>(background),
                                    static_cast<std::uint8_t>(foreground)};
        }
        at += 4;
        continue;
      }
    }
    append_text(line, current, bytes.substr(at, 1));
    ++at;
  }
  // A last line without a line end still shows.
  if (!line.empty()) document.lines.push_back(std::move(line));
  return document;
}

shown_colours colours_shown(display_colours colours, bool ice) {
  if (colours.background < 8 || ice) {
    return shown_colours{colours.background, colours.foreground, false};
  }
  return shown_colours{colours.background - 8, colours.foreground, true};
}

std::vector<display_line> wrapped_rows(const display_document& document, int columns) {
  std::vector<display_line> rows;
  for (const display_line& line : document.lines) {
    display_line row;
    int used = 0;
    for (const display_run& run : line) {
      std::string_view rest = run.text;
      while (!rest.empty()) {
        if (used == columns) {
          rows.push_back(std::move(row));
          row.clear();
          used = 0;
        }
        const std::size_t fits = std::min(rest.size(), static_cast<std::size_t>(columns - used));
        row.push_back(display_run{run.colours, std::string(rest.substr(0, fits))});
        used += static_cast<int>(fits);
        rest.remove_prefix(fits);
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tervalis::view
