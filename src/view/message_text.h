// Bytes of user input shown in the viewer's messages, and the UTF-8
// sequences the file check looks for.
#ifndef TERVALIS_VIEW_MESSAGE_TEXT_H
#define TERVALIS_VIEW_MESSAGE_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace tervalis::view {

// The length (2-4) of the well-formed UTF-8 sequence of a character from
// U+0080 up that starts at `at`, or 0 when none does.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

// `text` safe to print on a terminal: control bytes (0-31, 127), the C1
// controls (128-159, raw or as UTF-8), the direction overrides and isolates
// (U+202A-U+202E, U+2066-U+2069) and bytes that are not UTF-8 are written
// byte by byte as a backslash and three octal digits ("\033" for ESC); the
// rest stays as it is (errors/printable_text.h).
std::string escaped_for_message(std::string_view text);

}  // namespace tervalis::view

#endif
