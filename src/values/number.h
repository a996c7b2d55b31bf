// Numbers and their texts.
//
// Integer is 16-bit signed, Long 32-bit signed, a real a double. Integer
// additions wrap (use the wrapping helpers below); only conversions from
// reals raise: a rounded value out of range raises error 6 (overflow).
#ifndef TERVALIS_VALUES_NUMBER_H
#define TERVALIS_VALUES_NUMBER_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tervalis {

// One sign character (a blank for zero and positive values, "-" for
// negative ones) and the decimal digits of the magnitude: 5 gives " 5",
// -5 gives "-5", 0 gives " 0". Nothing follows the digits.
std::string number_text(std::int64_t value);

// The text-to-real conversion:
// - blank, tab, LF and CR are ignored wherever they occur (at most 255 bytes
//   are examined, counted from the first byte not ignored);
// - "&H" hexadecimal and "&O" / "&" octal integers (nothing ignored from the
//   ampersand on); values up to FFFF are 16-bit two's complement (FFFF is -1),
//   larger ones 32-bit;
// - otherwise an optional sign, digits with at most one point, at most 18
//   significant digits (further digits count toward the magnitude only), an
//   exponent after E or D (either case; the letter alone means 0);
// - a following # or ! is consumed; % raises error 13 unless the number was
//   plain digits within 16 bits; & raises error 13 unless plain digits within
//   32 bits; any other character ends the number;
// - no digits at all gives 0; a magnitude beyond the largest double raises
//   error 6; one below the smallest double gives 0.
double number_value(std::string_view text);

// The same conversion without the shortcut for plain digits
// (plain_digits.h), which number_value takes first: tests compare the two.
double number_value_in_full(std::string_view text);

// Rounding to nearest, ties to even. A result outside the target range
// raises error 6 (so 16-bit accepts -32768.5 up to but excluding 32767.5).
// NaN and infinities raise error 6 too.
std::int16_t round_to_16(double value);
std::int32_t round_to_32(double value);

// Real division: a non-zero value by zero raises error 11; zero by zero
// raises error 6, as does a result that overflows.
double real_divide(double dividend, double divisor);

// Two's-complement wrapping additions (no error, ever).
std::int16_t wrapping_add_16(std::int16_t first, std::int16_t second);
// Inline: the rows add to their totals with it.
inline std::int32_t wrapping_add_32(std::int32_t first, std::int32_t second) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(second));
}

}  // namespace tervalis

#endif
