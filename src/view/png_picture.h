// The report as a picture: a PNG of the screen callers see, drawn with
// libansilove.
//
// Every row of the screen (wrapped_rows at the picture's width:
// picture_size_of) becomes a row of 9x16 VGA text
// cells in the code page 437 font and the VGA palette; the ninth pixel
// column repeats the eighth for the line-drawing characters C0-DF, as the
// VGA card does, so frames stay joined. A shorter row ends in light grey
// on black. A background of 8-15 is drawn as the phase of the blink that
// shows the text (over background 0-7), or as a bright background with
// `ice`. An empty file gives one empty row.
#ifndef TERVALIS_VIEW_PNG_PICTURE_H
#define TERVALIS_VIEW_PNG_PICTURE_H

#include <cstddef>
#include <stdexcept>
#include <string>

#include "view/display_file.h"

namespace tervalis::view {

inline constexpr int picture_cell_width = 9;
inline constexpr int picture_cell_height = 16;
// libansilove counts the columns in 16 bits.
inline constexpr int widest_picture_columns = 32767;
// libpng writes no picture higher than a million pixels.
inline constexpr std::size_t tallest_picture_rows = 1000000 / picture_cell_height;
// What libansilove's drawing may take: about a byte a pixel.
inline constexpr std::size_t most_picture_pixels = 300000000;

// The picture's size in text cells, known before anything is drawn.
struct picture_size {
  int columns = report_columns;
  std::size_t rows = 0;
};

// The file's rows at its width: the SAUCE width, or 80, but a SAUCE width
// over 80 no wider than the longest line (a claim of the file, not its
// text); an empty file has one row.
picture_size picture_size_of(const display_document& document);

// Why a picture of `size` is not drawn (too wide, too high for a PNG file,
// more pixels than most_picture_pixels), or "" when it is.
std::string picture_refusal(const picture_size& size);

// Whether this build draws pictures: libansilove was found when it was
// configured.
bool png_pictures_built_in();

// Why a picture could not be drawn.
struct png_picture_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The picture as the bytes of a PNG file. Raises png_picture_error when
// the build has no libansilove, when picture_refusal refuses its size
// (checked before anything is drawn) or when the picture cannot be drawn
// (out of memory included).
std::string png_picture(const display_document& document, bool ice);

}  // namespace tervalis::view

#endif
