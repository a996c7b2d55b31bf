#include "cp437/cp437.h"
#include "terminal/terminal.h"
#include "view/renderers.h"

namespace tervalis::view {

std::string render_for_terminal(const display_document& document, colour_mode colours, bool ice) {
  std::string out;
  for (const display_line& row : wrapped_rows(document, document.columns)) {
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
  return out;
}

}  // namespace tervalis::view
