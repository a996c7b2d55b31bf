// Framed screen panels and the divider that joins a panel's edges.
//
// Draws on the screen model only (no channel, no file): a frame of one of
// four box styles, an optional fill, title and shadow, leaving the colours
// at 7 on 0. A position or colour the screen refuses raises error 5 there,
// with the cells drawn before it kept.
#ifndef TERVALIS_SCREEN_PANEL_H
#define TERVALIS_SCREEN_PANEL_H

#include <cstdint>
#include <string>

namespace tervalis {

class screen;

// The twelve values of a panel, in call order. panel() corrects some of
// them in place and the caller keeps the corrected values.
struct panel_parameters {
  std::int16_t top_row;      // 0 becomes 1
  std::int16_t width;        // reduced until left column + width is 80
  std::int16_t bottom_row;   // last interior row; above 24 becomes 23
  std::int16_t left_column;  // 0 becomes 1
  std::int16_t foreground;
  std::int16_t background;
  std::int16_t frame_style;  // 0-3; any other value draws no frame
  std::int16_t fill_flag;    // 1 blanks the interior
  std::string title;         // emptied once shown
  std::int16_t shadow_flag;  // 1 draws a shadow
  std::int16_t shadow_foreground;
  std::int16_t shadow_background;
};

// Paints the panel; leaves the colours at 7 on 0. Raises error 5 when a
// position leaves the screen.
void panel(screen& display, panel_parameters& parameters);

// A single-line divider across a panel of `width` from its left edge to its
// right edge: "├", width - 1 x "─", "┤" (code page 437 bytes).
std::string panel_divider(std::int16_t width);

}  // namespace tervalis

#endif
