/*
 * Writes the characters of each line as UTF-8 through code page 437, dropping colours; an empty
 * line still gives its line feed.
 */
#include "cp437/cp437.h"
#include "view/renderers.h"

namespace tervalis::view {

void append_plain_text_line(std::string& out, const display_line& line) {
  for (const display_run& run : line) out += cp437_to_utf8(run.text);
  out += '\n';
}

std::string render_plain_text(const display_document& document) {
  std::string out;
  for (const display_line& line : document.lines) append_plain_text_line(out, line);
  return out;
}

}  // namespace tervalis::view
