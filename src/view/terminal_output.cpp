#include <cstdint>

#include "textio/cp437.h"
#include "textio/palette.h"
#include "view/renderers.h"

namespace tervalis::view {

namespace {

// The SGR parameters for a colour as foreground (base 30) or background
// (base 40); bright ANSI colours use the 90 and 100 ranges.
std::string ansi16_colour(int cga_colour, int base) {
  const int ansi = cga_to_ansi[static_cast<std::size_t>(cga_colour)];
  return std::to_string(ansi < 8 ? base + ansi : base + 60 + ansi - 8);
}

// The SGR parameters for a colour in the exact VGA palette; `selector` is
// 38 for foreground, 48 for background.
std::string truecolor_colour(int cga_colour, int selector) {
  const std::uint32_t rgb = vga_rgb[static_cast<std::size_t>(cga_colour)];
  return std::to_string(selector) + ";2;" + std::to_string((rgb >> 16) & 0xFF) + ";" +
         std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF);
}

// A full attribute setting, so that nothing of the previous run lingers.
std::string select_graphic_rendition(shown_colours shown, colour_mode colours) {
  std::string sequence = "\x1b[0;";
  if (shown.blink) sequence += "5;";
  if (colours == colour_mode::truecolor) {
    sequence += truecolor_colour(shown.foreground, 38) + ";" + truecolor_colour(shown.background, 48);
  } else {
    sequence += ansi16_colour(shown.foreground, 30) + ";" + ansi16_colour(shown.background, 40);
  }
  return sequence + "m";
}

}  // namespace

std::string render_for_terminal(const display_document& document, colour_mode colours, bool ice) {
  std::string out;
  for (const display_line& row : wrapped_rows(document, report_columns)) {
    for (const display_run& run : row) {
      if (colours != colour_mode::none) {
        out += select_graphic_rendition(colours_shown(run.colours, ice), colours);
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
