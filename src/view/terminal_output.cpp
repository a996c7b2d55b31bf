#include "cp437/cp437.h"
#include "terminal/terminal.h"
#include "view/renderers.h"

namespace tervalis::view {

void append_terminal_rows(std::string& out, const display_line& line, int columns, colour_mode colours, bool ice) {
  std::vector<display_line> rows;
  wrap_line(line, columns, rows);
  for (const display_line& row : rows) {
    for (const display_run& run : row) {
      if (colours != colour_mode::none) {
        const shown_colours shown = colours_shown(run.colours, ice);
        out += select_graphic_rendition(shown.foreground, shown.background, shown.blink, colours);
      }
      out += cp437_to_utf8(run.text);
    }
    // The reset comes before the line feed, so that a scrolling terminal
    // does not paint the new row in the last background.
    if (colours != colour_mode::none && !row.empty()) out += "\x1b[0m";
    out += '\n';
  }
}

std::string render_for_terminal(const display_document& document, colour_mode colours, bool ice) {
  std::string out;
  for (const display_line& line : document.lines) append_terminal_rows(out, line, document.columns, colours, ice);
  return out;
}

}  // namespace tervalis::view
