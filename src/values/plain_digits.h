// The common number text, converted without the general scanner.
//
// Nearly every number the run reads from a log is a few plain digits
// (packet counts, rates, message counts), and the conversion runs several
// times per line. This gives the value of such a text exactly as the full
// conversion (number.h) does, or nothing when the text is of any other
// form, which the full conversion then takes. Raises nothing.
#ifndef TERVALIS_VALUES_PLAIN_DIGITS_H
#define TERVALIS_VALUES_PLAIN_DIGITS_H

#include <optional>
#include <string_view>

namespace tervalis {

// A byte after plain digits that the full conversion would read on:
// ignored bytes (more digits may follow), the point, an exponent letter, and
// the type marks that check the value.
constexpr bool may_continue_plain_digits(char byte) {
  switch (byte) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '.':
    case 'E':
    case 'e':
    case 'D':
    case 'd':
    case '%':
    case '&':
      return true;
    default:
      return false;
  }
}

// `text` starts with a digit, holds at most 18 digits from there, and what
// follows them cannot continue the number or call for a type check: the
// end, or any byte other than a blank, tab, LF, CR, point, E, D (either
// case), % and &. Then the value of the digits; otherwise nothing.
std::optional<double> plain_digits_value(std::string_view text);

}  // namespace tervalis

#endif
