#include "values/number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "errors/dos_error.h"
#include "values/plain_digits.h"

namespace tervalis {

namespace {

// Only this many bytes of a text are looked at, counted from its first byte
// that is not ignored.
constexpr std::size_t examined_bytes = 255;

// Digits past this many only move the decimal point.
constexpr int significant_digits = 18;

// A written exponent is held at this size; anything as large already
// overflows or underflows every double, and holding it keeps the sum with
// the digit scale from wrapping.
constexpr int exponent_ceiling = 100000;

bool is_ignored(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

bool is_decimal_digit(char byte) { return byte >= '0' && byte <= '9'; }

// The value of `byte` as a digit of `base` (8 or 16), or -1.
int based_digit(char byte, unsigned base) {
  if (byte >= '0' && byte <= '7') return byte - '0';
  if (base == 8) return -1;
  if (byte >= '8' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// "&H..." (hexadecimal) or "&O..." / "&..." (octal); `rest` follows the
// ampersand. Nothing is ignored here. Up to FFFF the digits are a 16-bit
// two's-complement Integer, up to FFFFFFFF a 32-bit Long; more does not fit
// any integer type and overflows.
double based_value(std::string_view rest) {
  unsigned base = 8;
  std::size_t position = 0;
  if (!rest.empty() && (rest[0] == 'H' || rest[0] == 'h')) {
    base = 16;
    position = 1;
  } else if (!rest.empty() && (rest[0] == 'O' || rest[0] == 'o')) {
    position = 1;
  }
  std::uint64_t value = 0;
  for (; position < rest.size(); ++position) {
    const int digit = based_digit(rest[position], base);
    if (digit < 0) break;
    value = value * base + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFu) raise_error(overflow);
  }
  if (value <= 0xFFFFu) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Walks a decimal number text, stepping over the ignored bytes. A NUL stands
// for the end: both simply end the number.
class decimal_scanner {
 public:
  explicit decimal_scanner(std::string_view text) : text_(text) {}

  char peek() {
    while (position_ < text_.size() && is_ignored(text_[position_])) ++position_;
    return position_ < text_.size() ? text_[position_] : '\0';
  }
  void advance() { ++position_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// The significant digits of a decimal number: value = digits * 10^scale.
struct decimal_digits {
  char digits[significant_digits];
  int count = 0;
  int scale = 0;
  bool any_digit = false;
  bool point = false;
};

void read_mantissa(decimal_scanner& scanner, decimal_digits& number) {
  for (;;) {
    const char byte = scanner.peek();
    if (is_decimal_digit(byte)) {
      number.any_digit = true;
      if (number.count == 0 && byte == '0') {
        if (number.point) --number.scale;
      } else if (number.count < significant_digits) {
        number.digits[number.count++] = byte;
        if (number.point) --number.scale;
      } else if (!number.point) {
        ++number.scale;
      }
      scanner.advance();
    } else if (byte == '.' && !number.point) {
      number.point = true;
      scanner.advance();
    } else {
      return;
    }
  }
}

// An optional plus or minus; true for minus.
bool read_sign(decimal_scanner& scanner) {
  const char byte = scanner.peek();
  if (byte != '+' && byte != '-') return false;
  scanner.advance();
  return byte == '-';
}

// After E or D: an optional sign and digits; none means 0. `any_digit`
// tells whether there was a digit.
int read_exponent(decimal_scanner& scanner, bool& any_digit) {
  const bool negative = read_sign(scanner);
  int exponent = 0;
  any_digit = false;
  for (char byte = scanner.peek(); is_decimal_digit(byte); byte = scanner.peek()) {
    any_digit = true;
    exponent = exponent * 10 + (byte - '0');
    if (exponent > exponent_ceiling) exponent = exponent_ceiling;
    scanner.advance();
  }
  return negative ? -exponent : exponent;
}

// Whether the digits, written without a point, make an integer in the signed
// range -limit-1 .. limit: the only numbers the % and & marks accept.
bool plain_integer_within(const decimal_digits& number, bool negative, std::int64_t limit) {
  if (number.point || number.scale > 0) return false;
  std::int64_t value = 0;
  for (int index = 0; index < number.count; ++index) value = value * 10 + (number.digits[index] - '0');
  return negative ? value <= limit + 1 : value <= limit;
}

// The correctly rounded double of digits * 10^exponent; error 6 past the
// largest double, 0 below the smallest.
double scaled_value(const decimal_digits& number, int exponent) {
  char text[significant_digits + 16];
  char* end = text;
  for (int index = 0; index < number.count; ++index) *end++ = number.digits[index];
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, exponent).ptr;
  double value = 0.0;
  const auto result = std::from_chars(text, end, value);
  if (result.ec == std::errc::result_out_of_range) {
    // The value is 10^(count + exponent - 1) or more: huge when that power is
    // positive, vanishingly small otherwise.
    if (number.count + exponent > 0) raise_error(overflow);
    return 0.0;
  }
  return value;
}

double decimal_value(std::string_view text) {
  decimal_scanner scanner(text);
  const bool negative = read_sign(scanner);
  decimal_digits number;
  read_mantissa(scanner, number);

  int exponent = 0;
  bool exponent_written = false;
  bool exponent_digit = false;
  char byte = scanner.peek();
  if (byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd') {
    exponent_written = true;
    scanner.advance();
    exponent = read_exponent(scanner, exponent_digit);
  }
  // A text without any digit is no number; with digits only after the E
  // ("e5%") it is one, of value 0, and its type mark is checked.
  if (!number.any_digit && !exponent_digit) return 0.0;

  // The type marks: # and ! just end the number; % and & claim an integer
  // and are a type mismatch for anything else.
  byte = scanner.peek();
  if (byte == '%' || byte == '&') {
    const std::int64_t limit =
        byte == '%' ? std::numeric_limits<std::int16_t>::max() : std::numeric_limits<std::int32_t>::max();
    if (exponent_written || !plain_integer_within(number, negative, limit)) {
      // Appended rather than "\"" + text: GCC 12 warns falsely (-Wrestrict) on that form.
      raise_error(type_mismatch,
                  std::string(1, '"').append(text).append("\" is not a number that can carry a type mark"));
    }
  }

  if (number.count == 0) return 0.0;
  const double magnitude = scaled_value(number, number.scale + exponent);
  // An underflow to 0 keeps no sign.
  return negative && magnitude != 0.0 ? -magnitude : magnitude;
}

void require_finite(double value) {
  if (!std::isfinite(value)) raise_error(overflow);
}

// Nearest integer, a value exactly halfway going to the even neighbour.
double round_half_even(double value) {
  require_finite(value);
  const double below = std::floor(value);
  const double fraction = value - below;  // exact: no bits are lost
  if (fraction > 0.5) return below + 1.0;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

template <typename Integer>
Integer rounded_to(double value) {
  const double rounded = round_half_even(value);
  if (rounded < std::numeric_limits<Integer>::min() || rounded > std::numeric_limits<Integer>::max()) {
    raise_error(overflow);
  }
  return static_cast<Integer>(rounded);
}

}  // namespace

std::string number_text(std::int64_t value) {
  char text[24];
  text[0] = value < 0 ? '-' : ' ';
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const char* end = std::to_chars(text + 1, text + sizeof text, magnitude).ptr;
  return std::string(text, static_cast<std::size_t>(end - text));
}

double number_value(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && is_ignored(text[first])) ++first;
  if (const std::optional<double> plain = plain_digits_value(text.substr(first))) return *plain;
  return number_value_in_full(text);
}

double number_value_in_full(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && is_ignored(text[first])) ++first;
  const std::string_view examined = text.substr(first, examined_bytes);
  if (examined.empty()) return 0.0;
  return adding_context([&] { return examined[0] == '&' ? based_value(examined.substr(1)) : decimal_value(examined); },
                        [&](dos_error& failure) {
                          if (failure.number() == overflow && failure.context().broken_rule.empty()) {
                            // Appended: GCC 12 warns falsely (-Wrestrict) on "\"" + text.
                            failure.context().broken_rule =
                                std::string(1, '"').append(text).append("\" is beyond the largest number");
                          }
                        });
}

std::int16_t round_to_16(double value) { return rounded_to<std::int16_t>(value); }

std::int32_t round_to_32(double value) { return rounded_to<std::int32_t>(value); }

double real_divide(double dividend, double divisor) {
  if (std::isnan(dividend) || std::isnan(divisor)) raise_error(overflow);
  if (divisor == 0.0) raise_error(dividend == 0.0 ? overflow : division_by_zero);
  const double quotient = dividend / divisor;
  require_finite(quotient);
  return quotient;
}

std::int16_t wrapping_add_16(std::int16_t first, std::int16_t second) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint16_t>(first) + static_cast<std::uint16_t>(second)));
}

}  // namespace tervalis
