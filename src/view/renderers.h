// The three ways of showing a display file.
//
// Each takes the parsed file and returns the bytes to write; none can fail.
// Characters go through the code page 437 glyph table, so no byte of the
// file reaches the output as a control.
#ifndef TERVALIS_VIEW_RENDERERS_H
#define TERVALIS_VIEW_RENDERERS_H

#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal.h"
#include "view/display_file.h"

namespace tervalis::view {

// For a terminal: the rows of an 80-column screen, each set in its colours
// with ANSI escape sequences (the 16 ANSI colours, or the exact VGA
// palette for truecolor) and ended by an attribute reset and a line feed.
// Blinking text uses the blink attribute. Without colours only the glyphs
// are written.
std::string render_for_terminal(const display_document& document, colour_mode colours, bool ice);

// One standalone UTF-8 HTML page: inline CSS, the VGA palette, a monospace
// font stack, 80 columns. Every character that HTML could read as markup is
// escaped; blinking text blinks through a CSS animation. `title` names the
// page: its bytes are escaped as in messages (message_text.h), then as HTML.
// `additions` go into the page's style and below the report.
struct page_additions {
  std::string style;
  std::string below;
};
std::string render_html_page(const display_document& document, std::string_view title, bool ice,
                             const page_additions& additions = {});

// The same page in three parts, for a file read in pieces: the head (up to
// the report's first row), the rows of each line as it comes, the tail.
std::string html_page_head(std::string_view title, int columns, std::string_view added_style);
class html_rows {
 public:
  html_rows(int columns, bool ice) : columns_(columns), ice_(ice) {}
  void line(std::string& out, const display_line& line);

 private:
  int columns_;
  bool ice_;
  bool first_row_ = true;
  std::vector<display_line> rows_;
};
std::string html_page_tail(std::string_view below);

// HTML-escapes UTF-8 text (& < > " ').
void append_html_escaped(std::string& out, std::string_view utf8);

// A colour of the VGA palette (0-15) as CSS writes it: "#RRGGBB".
std::string css_colour(int cga_colour);

// The visible text alone as UTF-8, one line per line of the file, no codes.
std::string render_plain_text(const display_document& document);
void append_plain_text_line(std::string& out, const display_line& line);

// The terminal form of one line: its rows at `columns`.
void append_terminal_rows(std::string& out, const display_line& line, int columns, colour_mode colours, bool ice);

}  // namespace tervalis::view

#endif
