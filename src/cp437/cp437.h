// Code page 437 as Unicode.
//
// One table for every place that shows a byte to a person: the live
// screen, the plain-text screen dump and the report viewer. The control
// codes 1-31 and 127 map to their PC glyphs, so no byte ever reaches a
// terminal as a control; NUL and 255 show as a blank.
#ifndef TERVALIS_CP437_CP437_H
#define TERVALIS_CP437_CP437_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tervalis {

extern const std::array<char32_t, 256> cp437_to_unicode;

// Appends the UTF-8 form of the glyph for `byte` to `out`.
void append_cp437_glyph(std::string& out, std::uint8_t byte);

// The UTF-8 form of a whole code page 437 text.
std::string cp437_to_utf8(std::string_view text);

// UTF-8 text to code page 437 bytes (for literals written with box
// characters); a character without a code page 437 byte raises error 5.
std::string utf8_to_cp437(std::string_view utf8);

// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace tervalis

#endif
