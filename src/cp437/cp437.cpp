/*
 * Converts code page 437 bytes to UTF-8 for display, and UTF-8 text back to code page 437 bytes,
 * through one 256-entry table. Towards UTF-8, each byte indexes the table and append_utf8 encodes
 * the glyph found. On the way back, one code point at a time is decoded and then searched for in
 * the table's upper half. The two directions are not inverses for control codes: byte 0x0A becomes
 * the glyph U+25D9, while a newline in UTF-8 text stays 0x0A.
 */
#include "cp437/cp437.h"

#include "errors/dos_error.h"

namespace tervalis {

// An entry's position is its byte value, so moving one changes both directions. Positions 0x00,
// 0x20 and 0xFF all hold a blank, and the way back gives 0x20 for it.
const std::array<char32_t, 256> cp437_to_unicode = {
    // 0x00: NUL shows as a blank; 1-31 are the PC's glyphs for the controls.
    U' ', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022', U'\u25D8', U'\u25CB', U'\u25D9',
    U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C', U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6',
    U'\u00A7', U'\u25AC', U'\u21A8', U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2',
    U'\u25BC',
    // 0x20-0x7E: ASCII.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/', U'0', U'1', U'2',
    U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?', U'@', U'A', U'B', U'C', U'D', U'E',
    U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O', U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X',
    U'Y', U'Z', U'[', U'\\', U']', U'^', U'_', U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k',
    U'l', U'm', U'n', U'o', U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',  // 0x7F house
    // 0x80
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7', U'\u00EA', U'\u00EB',
    U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 0x90
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9', U'\u00FF', U'\u00D6',
    U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 0xA0
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA', U'\u00BF', U'\u2310',
    U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0: shades and single/double box drawing
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556', U'\u2555', U'\u2563',
    U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 0xC0
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F', U'\u255A', U'\u2554',
    U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 0xD0
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B', U'\u256A', U'\u2518',
    U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4', U'\u03A6', U'\u0398',
    U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 0xF0
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248', U'\u00B0', U'\u2219',
    U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0',
    U' ',  // 0xFF non-breaking space, shown as a plain blank
};

namespace {

// Decodes one UTF-8 sequence starting at `position`, advancing it.
char32_t next_code_point(std::string_view utf8, std::size_t& position) {
  // The cast keeps bytes from 0x80 up positive where char is signed; without it the comparisons
  // below would fail.
  const auto lead = static_cast<std::uint8_t>(utf8[position++]);
  int continuation = 0;
  char32_t code_point = lead;
  if (lead >= 0xF0) {
    continuation = 3;
    code_point = lead & 0x07;
  } else if (lead >= 0xE0) {
    continuation = 2;
    code_point = lead & 0x0F;
  } else if (lead >= 0xC0) {
    continuation = 1;
    code_point = lead & 0x1F;
  }
  // Each following byte adds its low six bits. For E2 94 80 the lead leaves 2, the next byte makes
  // it 0x94 and the last 0x2500, the single horizontal line.
  for (; continuation > 0; --continuation) {
    // A sequence cut off by the end of the text raises the error instead of reading past the view.
    if (position >= utf8.size()) raise_error(illegal_function_call);
    code_point = (code_point << 6) | (static_cast<std::uint8_t>(utf8[position++]) & 0x3F);
  }
  return code_point;
}

std::uint8_t cp437_byte_for(char32_t code_point) {
  // ASCII and the control codes keep their value and skip the table, so the glyphs of bytes 1-31
  // and 127 have no way back: U+263A raises the error although byte 1 shows it.
  if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
  // Byte 0xFF is left out because its entry is a plain blank, which the case above has already
  // answered.
  for (int byte = 0x80; byte < 0xFF; ++byte) {
    if (cp437_to_unicode[byte] == code_point) return static_cast<std::uint8_t>(byte);
  }
  raise_error(illegal_function_call);
}

}  // namespace

std::string utf8_to_cp437(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  std::size_t position = 0;
  while (position < utf8.size()) {
    bytes.push_back(static_cast<char>(cp437_byte_for(next_code_point(utf8, position))));
  }
  return bytes;
}

// Picks the shortest form by range: the lead byte takes the top bits and each byte after it six
// more. U+2591 takes three: 0xE0 | 2 = E2, 0x80 | 0x16 = 96, 0x80 | 0x11 = 91.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

void append_cp437_glyph(std::string& out, std::uint8_t byte) { append_utf8(out, cp437_to_unicode[byte]); }

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  // Only a lower bound: a glyph takes one to three bytes, so box drawing makes the string grow.
  out.reserve(text.size());
  for (char byte : text) append_cp437_glyph(out, static_cast<std::uint8_t>(byte));
  return out;
}

}  // namespace tervalis
