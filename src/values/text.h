// Text values and the operations on them.
//
// A text is a byte string of 0 to 32767 bytes in code page 437; any byte
// value may occur. Operations return new texts and leave their arguments
// unchanged. Positions count from 1. Invalid arguments raise error 5
// (illegal_function_call).
#ifndef TERVALIS_VALUES_TEXT_H
#define TERVALIS_VALUES_TEXT_H

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace tervalis {

// The longest text a value may hold.
inline constexpr std::size_t max_text_length = 32767;

// The first `count` bytes; the whole text when count reaches its length.
// Negative count: error 5.
std::string left_part(std::string_view text, std::int32_t count);
std::string_view left_view(std::string_view text, std::int32_t count);

// The last `count` bytes, with the rules of left_part.
std::string right_part(std::string_view text, std::int32_t count);
std::string_view right_view(std::string_view text, std::int32_t count);

// `count` bytes from position `start` (the first byte is 1). A start beyond
// the end gives the empty text; a count past the end takes the rest.
// Start below 1 or negative count: error 5.
std::string middle_part(std::string_view text, std::int32_t start, std::int32_t count);
// The same bytes, seen in `text` instead of copied.
std::string_view middle_view(std::string_view text, std::int32_t start, std::int32_t count);

// `count` blanks (byte 32). Negative count, or more than max_text_length: error 5.
std::string blanks(std::int32_t count);
// The same, seen in a constant run of blanks, for paddings of report rows:
// a count beyond longest_blanks_view is error 5 too.
inline constexpr std::int32_t longest_blanks_view = 80;
std::string_view blanks_view(std::int32_t count);

// Position of the first occurrence of `pattern` beginning at or after
// `start`, compared byte for byte; 0 when there is none. An empty text gives
// 0; an empty pattern gives start when start is not beyond the text's
// length, else 0. Start below 1: error 5.
std::int32_t search(std::string_view text, std::string_view pattern, std::int32_t start = 1);

// Letters a-z become A-Z; every other byte, code page 437 letters included,
// is unchanged.
std::string upper_case(std::string_view text);
inline char upper_case_byte(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// Remove blanks (byte 32 only) from the front, the end, or both ends.
// Tabs, NUL bytes and every other byte stay.
std::string trim_leading(std::string_view text);
std::string trim_trailing(std::string_view text);
std::string trim_both(std::string_view text);
// The same bytes, seen in `text` instead of copied.
std::string_view trim_leading_view(std::string_view text);
std::string_view trim_trailing_view(std::string_view text);
std::string_view trim_both_view(std::string_view text);
// The same, byte by byte: the form that costs least for fields of a few
// bytes, inline for the fields of report rows.
inline std::string_view trim_both_short_view(std::string_view text) {
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && text[first] == ' ') ++first;
  while (end > first && text[end - 1] == ' ') --end;
  return text.substr(first, end - first);
}

// The pieces one after another; a result longer than max_text_length:
// error 5.
std::string join_all(std::initializer_list<std::string_view> pieces);
// The length join_all would give the pieces, with its error 5: a caller
// writing the pieces out one by one checks them all first.
std::size_t joined_length(std::span<const std::string_view> pieces);
// Copies the pieces one after another to `to`, which has room for them
// all; gives the end. The short pieces of a row go without a call each.
char* copy_pieces(std::span<const std::string_view> pieces, char* to);
// The same for one piece.
inline char* copy_piece(std::string_view piece, char* to) {
  const std::size_t size = piece.size();
  const char* from = piece.data();
  // Two overlapping copies take any length between one of them and two.
  if (size > 32) {
    std::memcpy(to, from, size);
  } else if (size >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else {
    for (std::size_t at = 0; at < size; ++at) to[at] = from[at];
  }
  return to + size;
}

// `text` in a field of `width` blanks, from its left (text no longer than
// the field); gives the byte after the field.
inline char* copy_into_field(std::string_view text, std::size_t width, char* to) {
  std::memset(to, ' ', width);
  copy_piece(text, to);
  return to + width;
}

// Eight bytes from `bytes`, the first in the low byte whatever the
// processor's byte order: the word the trims of row fields look at.
inline constexpr std::uint64_t eight_blanks = 0x2020202020202020u;
inline std::uint64_t eight_bytes_at(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// `count` bytes from the 0-based `offset`, as middle_view cuts them (fewer
// at the text's end, none past it), for the fields of a record.
inline std::string_view field_view(std::string_view text, std::size_t offset, std::size_t count) {
  return offset < text.size() ? text.substr(offset, count) : std::string_view();
}

// Equality of texts is plain std::string equality: same length, same bytes.

}  // namespace tervalis

#endif
