// Reading the screen model back in the tests: characters as UTF-8, so that
// expected rows can be written with the glyphs a person sees.
#ifndef TERVALIS_TESTS_SCREEN_SCREEN_CELLS_H
#define TERVALIS_TESTS_SCREEN_SCREEN_CELLS_H

#include <string>
#include <string_view>

#include "cp437/cp437.h"
#include "screen/text_screen.h"

namespace tervalis::testing {

// The characters of columns first to last of a row, as UTF-8.
inline std::string row_text(const screen& display, int row, int first = 1, int last = screen_columns) {
  std::string bytes;
  for (int column = first; column <= last; ++column) {
    bytes.push_back(static_cast<char>(display.cell(row, column).character));
  }
  return cp437_to_utf8(bytes);
}

// `count` copies of a glyph (or any text).
inline std::string repeat(std::string_view glyph, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += glyph;
  return out;
}

}  // namespace tervalis::testing

#endif
