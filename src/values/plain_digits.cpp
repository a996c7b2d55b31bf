#include "values/plain_digits.h"

#include <cstdint>

namespace tervalis {

namespace {

// Eighteen digits stay below 10^18, inside a 64-bit integer; the full
// conversion keeps as many significant digits, so both round the same
// integer once, to the nearest double.
constexpr std::size_t most_digits = 18;

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

std::optional<double> plain_digits_value(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t position = 0;
  while (position < text.size() && is_digit(text[position])) {
    if (position == most_digits) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[position] - '0');
    ++position;
  }
  if (position == 0) return std::nullopt;
  if (position < text.size() && may_continue_plain_digits(text[position])) return std::nullopt;
  return static_cast<double>(value);
}

}  // namespace tervalis
