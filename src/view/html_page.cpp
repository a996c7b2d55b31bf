#include <cstdint>
#include <cstdio>

#include "cp437/cp437.h"
#include "cp437/palette.h"
#include "view/message_text.h"
#include "view/renderers.h"

namespace tervalis::view {

namespace {

constexpr const char* hex_digits = "0123456789ABCDEF";

}  // namespace

std::string css_colour(int cga_colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(vga_rgb[static_cast<std::size_t>(cga_colour)]));
  return text;
}

void append_html_escaped(std::string& out, std::string_view utf8) {
  for (char character : utf8) {
    switch (character) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += character;
    }
  }
}

namespace {

// One class per colour for text and one per colour for backgrounds: .f0-.fF
// and .b0-.bF.
std::string palette_rules() {
  std::string rules;
  for (int colour = 0; colour < 16; ++colour) {
    rules += std::string(".f") + hex_digits[colour] + "{color:" + css_colour(colour) + "}\n";
  }
  for (int colour = 0; colour < 16; ++colour) {
    rules += std::string(".b") + hex_digits[colour] + "{background-color:" + css_colour(colour) + "}\n";
  }
  return rules;
}

std::string page_head(std::string_view title, int columns, std::string_view added_style) {
  std::string head =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<title>";
  // A name's raw bytes would make the UTF-8 page invalid, and its controls
  // reach the browser: escaped as the messages escape them.
  append_html_escaped(head, escaped_for_message(title));
  head +=
      "</title>\n"
      "<style>\n"
      "body{margin:0;background-color:#000000}\n"
      // A fixed line height in pixels keeps the rows of the frames touching
      // and every row at a known place.
      "pre.report{margin:0;padding:16px;width:" +
      std::to_string(columns) +
      "ch;white-space:pre;overflow:hidden;"
      "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",\"Cascadia Mono\",Consolas,Menlo,"
      "\"Courier New\",monospace;font-size:16px;line-height:19px;"
      "color:" +
      css_colour(7) + ";background-color:" + css_colour(0) + "}\n" + palette_rules() +
      ".blink{animation:blink 1.2s step-end infinite}\n"
      "@keyframes blink{50%{color:transparent}}\n" +
      std::string(added_style) +
      "</style>\n"
      "</head>\n"
      "<body>\n"
      // The parser drops a line feed right after <pre>; this one, so that
      // an empty first row survives.
      "<pre class=\"report\">\n";
  return head;
}

}  // namespace

std::string html_page_head(std::string_view title, int columns, std::string_view added_style) {
  return page_head(title, columns, added_style);
}

void html_rows::line(std::string& out, const display_line& line) {
  rows_.clear();
  wrap_line(line, columns_, rows_);
  for (const display_line& row : rows_) {
    if (!first_row_) out += '\n';
    first_row_ = false;
    for (const display_run& run : row) {
      const shown_colours shown = colours_shown(run.colours, ice_);
      out += std::string("<span class=\"b") + hex_digits[shown.background] + " f" + hex_digits[shown.foreground] +
             (shown.blink ? " blink" : "") + "\">";
      append_html_escaped(out, cp437_to_utf8(run.text));
      out += "</span>";
    }
  }
}

std::string html_page_tail(std::string_view below) {
  return "</pre>\n" + std::string(below) +
         "</body>\n"
         "</html>\n";
}

std::string render_html_page(const display_document& document, std::string_view title, bool ice,
                             const page_additions& additions) {
  std::string out = html_page_head(title, document.columns, additions.style);
  html_rows rows(document.columns, ice);
  for (const display_line& line : document.lines) rows.line(out, line);
  out += html_page_tail(additions.below);
  return out;
}

}  // namespace tervalis::view
