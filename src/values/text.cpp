/*
 * Cuts, pads, searches, trims and joins byte strings. The cutting and trimming functions that
 * return std::string copy the result of their view twin, so the range rules live in the view
 * functions alone, and such a view lasts only as long as the bytes it was cut from. Signed counts
 * and starts are checked before they become std::size_t, where a negative value would turn into a
 * huge length. The long trims compare eight bytes at a time with a word of blanks and finish byte
 * by byte.
 */
#include "values/text.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "errors/dos_error.h"

namespace tervalis {

namespace {

// Counts and starts arrive as signed values because a caller may compute
// them (a failed search minus one); a negative one is the caller's fault.
void require_not_negative(std::int32_t count) {
  if (count < 0) raise_error(illegal_function_call);
}

void require_position(std::int32_t start) {
  if (start < 1) raise_error(illegal_function_call);
}

void require_fits(std::size_t length) {
  if (length > max_text_length) raise_error(illegal_function_call);
}

// The count must already be checked: -1 would convert to the largest size and select the whole
// text. A length of 5 gives 5 for count 9 and 2 for count 2.
std::size_t clamped(std::size_t length, std::int32_t count) {
  const auto wanted = static_cast<std::size_t>(count);
  return wanted < length ? wanted : length;
}

}  // namespace

std::string left_part(std::string_view text, std::int32_t count) { return std::string(left_view(text, count)); }

std::string_view left_view(std::string_view text, std::int32_t count) {
  require_not_negative(count);
  return text.substr(0, clamped(text.size(), count));
}

std::string right_part(std::string_view text, std::int32_t count) { return std::string(right_view(text, count)); }

std::string_view right_view(std::string_view text, std::int32_t count) {
  require_not_negative(count);
  const std::size_t taken = clamped(text.size(), count);
  // The clamp keeps this subtraction from wrapping: 5 bytes and count 9 start at 0, count 2 at 3.
  return text.substr(text.size() - taken);
}

std::string middle_part(std::string_view text, std::int32_t start, std::int32_t count) {
  return std::string(middle_view(text, start, count));
}

std::string_view middle_view(std::string_view text, std::int32_t start, std::int32_t count) {
  require_position(start);
  require_not_negative(count);
  const auto offset = static_cast<std::size_t>(start) - 1;
  // substr throws std::out_of_range for an offset past the end, and the subtraction below would
  // wrap, so both depend on this return.
  if (offset >= text.size()) return {};
  return text.substr(offset, clamped(text.size() - offset, count));
}

std::string blanks(std::int32_t count) {
  require_not_negative(count);
  require_fits(static_cast<std::size_t>(count));
  return std::string(static_cast<std::size_t>(count), ' ');
}

std::string_view blanks_view(std::int32_t count) {
  static constexpr std::string_view run_of_blanks =
      "                                                                                ";
  static_assert(run_of_blanks.size() == longest_blanks_view);
  require_not_negative(count);
  if (count > longest_blanks_view) raise_error(illegal_function_call);
  return run_of_blanks.substr(0, static_cast<std::size_t>(count));
}

std::int32_t search(std::string_view text, std::string_view pattern, std::int32_t start) {
  require_position(start);
  // Tested before the empty pattern, so an empty pattern in an empty text gives 0 and not start.
  if (text.empty()) return 0;
  const auto offset = static_cast<std::size_t>(start) - 1;
  if (pattern.empty()) return offset < text.size() ? start : 0;
  if (offset >= text.size()) return 0;
  // The offset counts from 0 and the result from 1: "C" in "ABCABC" from start 4 is sought at
  // offset 3, found at 5 and returned as 6.
  const std::size_t found = text.find(pattern, offset);
  return found == std::string_view::npos ? 0 : static_cast<std::int32_t>(found + 1);
}

std::string upper_case(std::string_view text) {
  std::string result(text);
  for (char& byte : result) byte = upper_case_byte(byte);
  return result;
}

std::string trim_leading(std::string_view text) { return std::string(trim_leading_view(text)); }

namespace {

// Eight bytes at a time: the fields of every row are trimmed, and are
// mostly blanks.
std::size_t leading_blanks(std::string_view text) {
  std::size_t first = 0;
  for (; first + 8 <= text.size(); first += 8) {
    const std::uint64_t not_blank = eight_bytes_at(text.data() + first) ^ eight_blanks;
    // The XOR leaves zero in the bytes that are blank, and the first byte is the low one. With two
    // blanks before "A" the lowest set bit is 16, and 16 / 8 skips 2 bytes.
    if (not_blank != 0) return first + static_cast<std::size_t>(std::countr_zero(not_blank)) / 8;
  }
  while (first < text.size() && text[first] == ' ') ++first;
  return first;
}

std::size_t end_before_trailing_blanks(std::string_view text) {
  std::size_t end = text.size();
  for (; end >= 8; end -= 8) {
    const std::uint64_t not_blank = eight_bytes_at(text.data() + end - 8) ^ eight_blanks;
    // The last byte is the high one, so zeros are counted from the top: "ABCDEF" and two blanks
    // give 17 zero bits, and 17 / 8 drops 2 bytes.
    if (not_blank != 0) return end - static_cast<std::size_t>(std::countl_zero(not_blank)) / 8;
  }
  while (end > 0 && text[end - 1] == ' ') --end;
  return end;
}

}  // namespace

std::string_view trim_leading_view(std::string_view text) { return text.substr(leading_blanks(text)); }

std::string trim_trailing(std::string_view text) { return std::string(trim_trailing_view(text)); }

std::string_view trim_trailing_view(std::string_view text) { return text.substr(0, end_before_trailing_blanks(text)); }

std::string trim_both(std::string_view text) { return std::string(trim_both_view(text)); }

std::string_view trim_both_view(std::string_view text) {
  // Short fields (the mail-run counts) cost less walked byte by byte.
  if (text.size() < 16) return trim_both_short_view(text);
  const std::string_view rest = text.substr(leading_blanks(text));
  return rest.substr(0, end_before_trailing_blanks(rest));
}

std::string join_all(std::initializer_list<std::string_view> pieces) {
  std::string result;
  // The length check raises its error here, before a byte is copied, and the result is allocated
  // once.
  result.reserve(joined_length(std::span(pieces.begin(), pieces.size())));
  for (std::string_view piece : pieces) result.append(piece);
  return result;
}

std::size_t joined_length(std::span<const std::string_view> pieces) {
  std::size_t total = 0;
  for (std::string_view piece : pieces) total += piece.size();
  require_fits(total);
  return total;
}

char* copy_pieces(std::span<const std::string_view> pieces, char* to) {
  for (const std::string_view piece : pieces) to = copy_piece(piece, to);
  return to;
}

}  // namespace tervalis
