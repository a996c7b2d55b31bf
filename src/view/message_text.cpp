/*
 * Forwards both calls to helpers outside this namespace, fixing the escape style as octal.
 */
#include "view/message_text.h"

#include "errors/printable_text.h"

namespace tervalis::view {

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
  // Unqualified, this name would find the function itself and recurse.
  return tervalis::utf8_sequence_length(bytes, at);
}

std::string escaped_for_message(std::string_view text) { return escaped_unprintable(text, escape_style::octal); }

}  // namespace tervalis::view
