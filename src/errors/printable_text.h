// Text from files and the command line, made safe for a terminal.
//
// A name or line shown in a message reaches the user's terminal: a control
// byte, a C1 control (an 8-bit escape such as CSI), a character that turns
// the direction of the text around, or a byte that is not UTF-8 could move
// the cursor, hide what follows or make one name look like another. Such
// bytes are written as escapes; everything else, UTF-8 included, stays as it
// is. Bytes are read as UTF-8 whatever the locale says.
#ifndef TERVALIS_ERRORS_PRINTABLE_TEXT_H
#define TERVALIS_ERRORS_PRINTABLE_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace tervalis {

// The length (2-4) of the well-formed UTF-8 sequence of a character from
// U+0080 up that starts at `at`, or 0 when none does.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

// How an escaped byte is written.
enum class escape_style {
  hexadecimal,  // "\x1B"
  octal,        // "\033"
};

// `text` with every byte of what is not printable escaped one by one in
// `style`: bytes 0-31 and 127; the C1 controls U+0080-U+009F (raw bytes
// 128-159 are not UTF-8 anyway); the direction embeddings, overrides and
// isolates U+202A-U+202E and U+2066-U+2069; every byte that is not part of
// well-formed UTF-8.
std::string escaped_unprintable(std::string_view text, escape_style style);

}  // namespace tervalis

#endif
