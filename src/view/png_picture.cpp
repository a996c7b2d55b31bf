#include "view/png_picture.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#ifdef TERVALIS_HAVE_ANSILOVE
#include <ansilove.h>

#include "os/shared_library.h"
#endif

namespace tervalis::view {

picture_size picture_size_of(const display_document& document) {
  std::size_t longest = 0;
  for (const display_line& line : document.lines) {
    std::size_t length = 0;
    for (const display_run& run : line) length += run.text.size();
    longest = std::max(longest, length);
  }
  picture_size size;
  // A SAUCE width wider than the screen is a claim: no wider than the
  // longest line needs.
  size.columns = document.columns;
  if (size.columns > report_columns) {
    size.columns = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(size.columns), std::max<std::size_t>(longest, report_columns)));
  }
  const auto columns = static_cast<std::size_t>(size.columns);
  for (const display_line& line : document.lines) {
    std::size_t length = 0;
    for (const display_run& run : line) length += run.text.size();
    size.rows += std::max<std::size_t>(1, (length + columns - 1) / columns);
  }
  size.rows = std::max<std::size_t>(size.rows, 1);
  return size;
}

std::string picture_refusal(const picture_size& size) {
  const auto columns = static_cast<std::size_t>(size.columns);
  if (size.columns > widest_picture_columns) {
    return std::to_string(size.columns) + " columns are more than " + std::to_string(widest_picture_columns);
  }
  if (size.rows > tallest_picture_rows) {
    return std::to_string(size.rows) + " rows are more than " + std::to_string(tallest_picture_rows) +
           " (a PNG file is at most " + std::to_string(tallest_picture_rows * picture_cell_height) + " pixels high)";
  }
  const std::size_t pixels = size.rows * columns * picture_cell_width * picture_cell_height;
  if (pixels > most_picture_pixels) {
    return std::to_string(columns * picture_cell_width) + "x" + std::to_string(size.rows * picture_cell_height) +
           " pixels are more than " + std::to_string(most_picture_pixels / 1000000) + " million";
  }
  return "";
}

#ifdef TERVALIS_HAVE_ANSILOVE

namespace {

// Loaded on the first picture: linked in, the library and the image codecs
// it pulls in would cost every other call of the viewer its start-up.
constexpr const char* ansilove_soname = "libansilove.so.1";
constexpr char blank_character = ' ';
constexpr std::uint8_t blank_attribute = 0x07;  // light grey on black

std::uint8_t attribute_of(display_colours colours, bool ice) {
  const shown_colours shown = colours_shown(colours, ice);
  return static_cast<std::uint8_t>(shown.background << 4 | shown.foreground);
}

// The screen as a PC's text memory holds it: a character byte and an
// attribute byte (background in the high half) for each cell, row after
// row, every row as wide as the screen. The blink is resolved here, so the
// attribute's high half is always the background to draw.
std::string text_memory(const display_document& document, int columns, bool ice) {
  std::vector<display_line> rows = wrapped_rows(document, columns);
  if (rows.empty()) rows.emplace_back();
  std::string cells;
  cells.reserve(rows.size() * static_cast<std::size_t>(columns) * 2);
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
    for (; used < columns; ++used) {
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
      // The library may have no text for its failure.
      const char* reason = library_.error(&context_);
      throw png_picture_error(std::string("cannot draw the picture: ") +
                              (reason != nullptr ? reason : "the library failed without saying why"));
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
  const picture_size size = picture_size_of(document);
  if (const std::string refusal = picture_refusal(size); !refusal.empty()) {
    throw png_picture_error("cannot draw the picture: " + refusal);
  }
  try {
    std::string cells = text_memory(document, size.columns, ice);
    return ansilove_picture().draw(cells, size.columns);
  } catch (const std::bad_alloc&) {
    throw png_picture_error("cannot draw the picture: out of memory");
  }
}

#else

bool png_pictures_built_in() { return false; }

std::string png_picture(const display_document&, bool) {
  throw png_picture_error("cannot draw pictures: tervalis-view was built without libansilove");
}

#endif

}  // namespace tervalis::view
