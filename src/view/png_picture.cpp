#include "view/png_picture.h"

#include <cstdint>
#include <string>
#include <vector>

#ifdef TERVALIS_HAVE_ANSILOVE
#include <ansilove.h>

#include "os/shared_library.h"
#endif

namespace tervalis::view {

#ifdef TERVALIS_HAVE_ANSILOVE

namespace {

constexpr char blank_character = ' ';
// Loaded on the first picture: linked in, the library and the image codecs
// it pulls in would cost every other call of the viewer its start-up.
constexpr const char* ansilove_soname = "libansilove.so.1";
constexpr std::uint8_t blank_attribute = 0x07;  // light grey on black

std::uint8_t attribute_of(display_colours colours, bool ice) {
  const shown_colours shown = colours_shown(colours, ice);
  return static_cast<std::uint8_t>(shown.background << 4 | shown.foreground);
}

// The screen as a PC's text memory holds it: a character byte and an
// attribute byte (background in the high half) for each cell, row after
// row, every row as wide as the screen. The blink is resolved here, so the
// attribute's high half is always the background to draw.
std::string text_memory(const display_document& document, bool ice) {
  std::vector<display_line> rows = wrapped_rows(document, document.columns);
  if (rows.empty()) rows.emplace_back();
  std::string cells;
  cells.reserve(rows.size() * static_cast<std::size_t>(document.columns) * 2);
  for (const display_line& row : rows) {
    int used = 0;
    for (const display_run& run : row) {
      const char attribute = static_cast<char>(attribute_of(run.colours, ice));
      for (char character : run.text) {
        cells += character;
        cells += attribute;
      }
      used += static_cast<int>(run.text.size());
    }
    for (; used < document.columns; ++used) {
      cells += blank_character;
      cells += static_cast<char>(blank_attribute);
    }
  }
  return cells;
}

// The library's functions this file calls.
struct ansilove_functions {
  decltype(&ansilove_init) init = nullptr;
  decltype(&ansilove_binary) binary = nullptr;
  decltype(&ansilove_clean) clean = nullptr;
  decltype(&ansilove_error) error = nullptr;
};

template <typename function>
void resolve(void* library, const char* name, function& address) {
  std::string problem;
  address = reinterpret_cast<function>(shared_library_symbol(library, name, problem));
  if (address == nullptr) throw png_picture_error("cannot draw pictures: " + problem);
}

const ansilove_functions& ansilove() {
  static const ansilove_functions loaded = [] {
    std::string problem;
    void* const library = load_shared_library(ansilove_soname, problem);
    if (library == nullptr) {
      throw png_picture_error("cannot draw pictures: " + problem + " (the package libansilove1 provides it)");
    }
    ansilove_functions functions;
    resolve(library, "ansilove_init", functions.init);
    resolve(library, "ansilove_binary", functions.binary);
    resolve(library, "ansilove_clean", functions.clean);
    resolve(library, "ansilove_error", functions.error);
    return functions;
  }();
  return loaded;
}

// One libansilove context; the cells stay ours, the PNG it made is freed
// with it.
class ansilove_picture {
 public:
  ansilove_picture() : library_(ansilove()) { library_.init(&context_, &options_); }
  ~ansilove_picture() {
    context_.buffer = nullptr;
    context_.length = 0;
    library_.clean(&context_);
  }
  ansilove_picture(const ansilove_picture&) = delete;
  ansilove_picture& operator=(const ansilove_picture&) = delete;

  std::string draw(std::string& cells, int columns) {
    context_.buffer = reinterpret_cast<std::uint8_t*>(cells.data());
    context_.length = cells.size();
    options_.columns = static_cast<std::int16_t>(columns);
    options_.bits = picture_cell_width;
    options_.font = ANSILOVE_FONT_CP437;
    // The attributes carry the background to draw; the library's own
    // blink handling must not touch them (it leaves background 8 bright).
    options_.icecolors = true;
    if (library_.binary(&context_, &options_) != 0 || context_.png.buffer == nullptr) {
      throw png_picture_error(std::string("cannot draw the picture: ") + library_.error(&context_));
    }
    return std::string(reinterpret_cast<const char*>(context_.png.buffer),
                       static_cast<std::size_t>(context_.png.length));
  }

 private:
  const ansilove_functions& library_;
  ansilove_ctx context_{};
  ansilove_options options_{};
};

}  // namespace

bool png_pictures_built_in() { return true; }

// The file is written by the caller, not by ansilove_savefile: that one
// does not notice a write that fails when the file is closed (a full disk).
std::string png_picture(const display_document& document, bool ice) {
  if (document.columns > widest_picture_columns) {
    throw png_picture_error("cannot draw the picture: " + std::to_string(document.columns) + " columns are more than " +
                            std::to_string(widest_picture_columns));
  }
  std::string cells = text_memory(document, ice);
  return ansilove_picture().draw(cells, document.columns);
}

#else

bool png_pictures_built_in() { return false; }

std::string png_picture(const display_document&, bool) {
  throw png_picture_error("cannot draw pictures: tervalis-view was built without libansilove");
}

#endif

}  // namespace tervalis::view
