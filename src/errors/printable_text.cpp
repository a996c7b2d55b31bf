/*
 * Makes text fit to show by escaping what is not printable. escaped_unprintable copies printable
 * ASCII, asks utf8_sequence_length about bytes from 0x80 up, and copies a valid sequence whole
 * unless its character is on the unprintable list. The rest is escaped byte by byte, so malformed
 * input is shown, not dropped.
 */
#include "errors/printable_text.h"

#include <cstdint>

namespace tervalis {

namespace {

bool continuation_byte(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The width is fixed, so a digit that follows in the text cannot be taken for part of the escape:
// 0x9B is \233 in octal and \x9B in hexadecimal.
void append_escape(std::string& out, std::uint8_t byte, escape_style style) {
  out += '\\';
  if (style == escape_style::octal) {
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
    return;
  }
  constexpr char digits[] = "0123456789ABCDEF";
  out += 'x';
  out += digits[byte >> 4];
  out += digits[byte & 15];
}

// Needs a sequence of 2 to 4 bytes. The lead byte's length bits are masked off, then each further
// byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
char32_t code_point_of(std::string_view sequence) {
  const auto lead = static_cast<std::uint8_t>(sequence[0]);
  char32_t code_point = sequence.size() == 2 ? lead & 0x1F : sequence.size() == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t next = 1; next < sequence.size(); ++next) {
    code_point = (code_point << 6) | (static_cast<std::uint8_t>(sequence[next]) & 0x3F);
  }
  return code_point;
}

// C1 controls, which a terminal may obey, and the bidirectional embeddings, overrides and
// isolates, which can reorder the text shown around them.
bool unprintable_character(char32_t code_point) {
  return (code_point >= 0x80 && code_point <= 0x9F) || (code_point >= 0x202A && code_point <= 0x202E) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

}  // namespace

// Gives 0 for ASCII too, so callers handle that first; `at` must lie inside `bytes`.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  for (std::size_t next = 1; next < length; ++next) {
    if (!continuation_byte(static_cast<std::uint8_t>(bytes[at + next]))) return 0;
  }
  const char32_t code_point = code_point_of(bytes.substr(at, length));
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below the 0x800 that three bytes start at; ED A0 80 decodes to the
  // surrogate 0xD800.
  if (code_point < smallest[length] || (code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
    return 0;
  }
  return length;
}

std::string escaped_unprintable(std::string_view text, escape_style style) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    const std::size_t length = byte >= 0x80 ? utf8_sequence_length(text, at) : 0;
    const bool unprintable = length == 0 || unprintable_character(code_point_of(text.substr(at, length)));
    // After a bad byte only that byte is passed over, so a valid character right behind it is
    // still recognized.
    const std::size_t taken = length == 0 ? 1 : length;
    if (unprintable) {
      for (std::size_t next = 0; next < taken; ++next)
        append_escape(out, static_cast<std::uint8_t>(text[at + next]), style);
    } else {
      out.append(text.substr(at, taken));
    }
    at += taken;
  }
  return out;
}

}  // namespace tervalis
