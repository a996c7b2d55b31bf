/*
 * Checks the path from text to double to 16- or 32-bit integer, along with integers written as
 * text, division and wrapping addition. The tables for number_value and for rounding run through
 * expect_values and expect_rounding, which catch the error number with raised_error, compare it
 * first and look at the value after. In those rows error 0 means that nothing was raised, 6 that a
 * result has no place in its range, and 13 that a type mark does not fit its number.
 */
#include "values/number.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/dos_error.h"
#include "support/test_support.h"

namespace tervalis {
namespace {

using testing::raised_error;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// A number that is not negative gets a blank where the minus sign would stand, so 5 and -5 give
// texts of the same length. The lowest 64-bit value is included because its magnitude has no
// positive counterpart in that type.
TEST(NumberText, HasOneSignCharacterAndNoTrailingBlank) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {5, " 5"},
      {-5, "-5"},
      {0, " 0"},
      {1234, " 1234"},
      {32767, " 32767"},
      {-32768, "-32768"},
      {2147483647, " 2147483647"},
      {-2147483647 - 1, "-2147483648"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& test : cases) EXPECT_EQ(number_text(test.value), test.text) << test.value;
}

// A number value case: the text and either its value or the error it raises.
struct value_case {
  // A std::string rather than a char pointer, so that a text can hold a NUL byte in its middle.
  std::string text;
  double value;
  // Rows that leave this out expect a value; where it is set, the row's value is not looked at.
  int error = 0;
};

void expect_values(const std::vector<value_case>& cases) {
  for (const value_case& test : cases) {
    double result = 0;
    const int error = raised_error([&] { result = number_value(test.text); });
    EXPECT_EQ(error, test.error) << '"' << test.text << '"';
    // After an error, expected or not, result still holds its initial 0, so comparing it would say
    // nothing.
    if (error == 0 && test.error == 0) {
      EXPECT_EQ(result, test.value) << '"' << test.text << '"';
      // Zero and minus zero compare equal, so the check above cannot tell them apart; the sign bit
      // can. Rows such as "-0" and "-1E-400" depend on this.
      EXPECT_FALSE(result == 0 && std::signbit(result)) << '"' << test.text << "\" gives -0";
    }
  }
}

// Blanks are skipped rather than ending the number, so "12 34" is 1234, but "12-3" ends at the
// sign and is 12. The text with a NUL is given its length, since it would otherwise end at that
// byte, and its literal is split so that the 2 does not join the octal escape.
TEST(NumberValue, StopsAtTheFirstCharacterThatIsNotPartOfTheNumber) {
  expect_values({
      {"", 0},
      {"   ", 0},
      {"12 34", 1234},
      {"12-3", 12},
      {"1,000", 1},
      {"1.5.2", 1.5},
      {"1e3", 1000},
      {"--5", 0},
      {"+-5", 0},
      {"-", 0},
      {"+", 0},
      {"abc", 0},
      {"x12", 0},
      {".", 0},
      {"E5", 0},
      {"-0", 0},
      {"+7", 7},
      {"- 5", -5},
      {".5", 0.5},
      {"-.5", -0.5},
      {"5.", 5},
      {"0.25", 0.25},
      {"1+2", 1},  // a sign alone does not start an exponent
      {std::string("1\0"
                   "2",
                   3),
       1},
      {"12abc", 12},
  });
}

// " - 1 . 5 e - 1 " reads as -1.5e-1, which is -0.15.
TEST(NumberValue, IgnoresBlanksTabsCarriageReturnsAndLineFeedsAnywhere) {
  expect_values({
      {"\t\r\n 42", 42},
      {"4\t2\r\n", 42},
      {" - 1 . 5 e - 1 ", -0.15},
      {"1 2 %", 12},
      {"1\x0B"
       "2",
       1},  // a vertical tab is not ignored
      {"1\f2", 1},
  });
}

// An exponent without digits counts as zero, and a point ends it, so "1E2.5" is 100. Too large a
// result raises 6, while too small a one gives plain 0. A zero stays zero under any exponent here,
// and exponents too long for a 64-bit integer must still be judged rightly.
TEST(NumberValue, ReadsExponentsAfterEOrD) {
  expect_values({
      {"1E", 1},
      {"1e+", 1},
      {"1E-", 1},
      {"1D2", 100},
      {"1d-2", 0.01},
      {"2.5E+1", 25},
      {"1E2.5", 100},
      {"1e3e4", 1000},
      {"1.E2", 100},
      {".5D1", 5},
      {"1E0000000000000000000000003", 1000},
      {"0E999", 0},
      {"1E308", 1e308},
      {"1.7976931348623157E308", std::numeric_limits<double>::max()},
      {"2.2250738585072014E-308", 2.2250738585072014E-308},
      {"1E-400", 0},
      {"-1E-400", 0},
      {"1E400", 0, 6},
      {"-1E400", 0, 6},
      {"1.8E308", 0, 6},
      {"1E99999999999999999999", 0, 6},
      {"0.0001E-99999999999999", 0},
  });
}

TEST(NumberValue, UsesEighteenSignificantDigits) {
  expect_values({
      {"0000000000000000000000012", 12},
      {"123456789012345678", 123456789012345678.0},
      // The 19th digit only moves the point.
      {"1234567890123456789", 1234567890123456780.0},
      {"1234567890123456789012", 1234567890123456780000.0},
      // Exactly halfway between two doubles once cut to 18 digits, so the
      // even one (1E17); the full text would round up to 1E17 + 16.
      {"100000000000000008.1", 1e17},
      {"100000000000000008.1E0", 1e17},
      {"0.00000000000000000000000000000000001234567890123456789", 1.23456789012345678e-35},
      {"0.1", 0.1},
      {"3.141592653589793238", 3.141592653589793238},
  });
}

// Leading blanks are not counted, but blanks after the first digit are, and so are leading zeros
// and the ampersand prefix. With 254 zeros before "12", the 1 is byte 255 and the 2 is cut off,
// giving 1. In the last row the prefix and 252 zeros take 254 bytes, leaving room for one F, hence
// 15.
TEST(NumberValue, ExaminesAtMost255BytesFromTheFirstThatCounts) {
  const std::string zeros(254, '0');
  expect_values({
      {"   " + zeros + "12", 1},
      {zeros + "1", 1},
      {"1" + std::string(254, ' ') + "2", 1},
      {"1" + std::string(253, ' ') + "2", 12},
      {"&H" + std::string(252, '0') + "FF", 15},
  });
}

// Values up to FFFF are read as signed 16-bit numbers and larger ones as signed 32-bit numbers:
// &HFFFF is -1, but &H10000 is 65536. More than 32 bits raises 6. An ampersand followed directly
// by digits means octal, so "&18" stops at the 8 and gives 1.
TEST(NumberValue, ReadsAmpersandBases) {
  expect_values({
      {"&HFF", 255},
      {"&hff", 255},
      {"  &HfF", 255},
      {"&H7FFF", 32767},
      {"&H8000", -32768},
      {"&HFFFF", -1},
      {"&H10000", 65536},
      {"&H0000000000FF", 255},
      {"&H7FFFFFFF", 2147483647},
      {"&H80000000", -2147483648.0},
      {"&HFFFFFFFF", -1},
      {"&H100000000", 0, 6},
      {"&HFG", 15},
      {"&HG", 0},
      {"&H", 0},
      {"&", 0},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&9", 0},
      {"&X17", 0},
      {"&177777", -1},
      {"&200000", 65536},
      {"&37777777777", -1},
      {"&40000000000", 0, 6},
      {"& H1", 0},  // nothing is ignored after the ampersand
      {"&H 1", 0},
      {"&H1 2", 1},
      {"&HFF%", 255},  // the digits end at the first non-digit; the rest is ignored
      {"-&H1", 0},
  });
}

// The % mark demands the 16-bit range and & the 32-bit range, both without point or exponent, so
// "1.0%" fails although its value is whole. The first mark ends the number, so the % in "12#%" has
// no effect.
TEST(NumberValue, AppliesTheTypeMarks) {
  expect_values({
      {"12#", 12},
      {"1.5!", 1.5},
      {"1.5#", 1.5},
      {"1E2!", 100},
      {"12#%", 12},
      {"12%", 12},
      {"12 %", 12},
      {"32767%", 32767},
      {"-32768%", -32768},
      {"0%", 0},
      {"%", 0},
      {".%", 0},
      {"32768%", 0, 13},
      {"-32769%", 0, 13},
      {"1.5%", 0, 13},
      {"12.%", 0, 13},
      {"1.0%", 0, 13},
      {"1E2%", 0, 13},
      {"1E%", 0, 13},
      {"1234567890123456789%", 0, 13},
      {"40000&", 40000},
      {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0},
      {"2147483648&", 0, 13},
      {"1.5&", 0, 13},
      {"1D1&", 0, 13},
      {"12&H5", 12},
      {"1.5.2%", 1.5},  // the second point ended the number
      // Without a digit before the exponent or after the point the marks
      // still claim a plain integer.
      {"e5%", 0, 13},
      {".d1&", 0, 13},
      {"-E5%", 0, 13},
      {"e5#", 0},
      {"e5", 0},
      {"e%", 0},
      {"d&", 0},
  });
}

struct rounding_case {
  double value;
  std::int32_t rounded;
  int error = 0;
};

// The count is deduced from the array, which keeps its length for the loop. The function pointer
// takes lambdas that capture nothing.
template <std::size_t count>
void expect_rounding(const rounding_case (&cases)[count], std::int32_t (*round)(double)) {
  for (const rounding_case& test : cases) {
    std::int32_t result = 0;
    const int error = raised_error([&] { result = round(test.value); });
    EXPECT_EQ(error, test.error) << test.value;
    if (error == 0) {
      EXPECT_EQ(result, test.rounded) << test.value;
    }
  }
}

TEST(Rounding, To16BitsGoesToTheNearestAndTiesToEven) {
  const rounding_case cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {-2.5, -2},
      {-0.5, 0},
      {-1.5, -2},
      {7.5, 8},
      {12.5, 12},
      {13.5, 14},
      {0.49999999999999994, 0},
      {2.5000000000000004, 3},
      {-7.4, -7},
      {-7.6, -8},
      {32767.49, 32767},
      {32767.5, 0, 6},
      {32768, 0, 6},
      {-32768.5, -32768},
      {-32768.500001, 0, 6},
      {-32769, 0, 6},
      {1e300, 0, 6},
      {not_a_number, 0, 6},
      {infinity, 0, 6},
      {-infinity, 0, 6},
  };
  expect_rounding(cases, [](double value) -> std::int32_t { return round_to_16(value); });
}

TEST(Rounding, To32BitsUsesTheLongRange) {
  const rounding_case cases[] = {
      {2.5, 2},
      {3.5, 4},
      {32767.5, 32768},
      {-32768.5, -32768},
      {2147483646.5, 2147483646},
      {2147483647.49, 2147483647},
      {2147483647.5, 0, 6},
      {-2147483648.5, -2147483647 - 1},
      {-2147483648.51, 0, 6},
      {4503599627370497.0, 0, 6},
      {not_a_number, 0, 6},
      {infinity, 0, 6},
  };
  expect_rounding(cases, [](double value) -> std::int32_t { return round_to_32(value); });
}

// The two steps keep their own limits: "&H10000" converts to 65536 without error, and only the
// 16-bit rounding raises 6, while "&HFFFF" is already -1 before it is rounded.
TEST(Rounding, OfNumberValues) {
  EXPECT_EQ(round_to_16(number_value("12.5")), 12);
  EXPECT_EQ(round_to_16(number_value("13.5")), 14);
  EXPECT_EQ(round_to_16(number_value("-32768.5")), -32768);
  EXPECT_EQ(raised_error([] { round_to_16(number_value("32767.5")); }), 6);
  EXPECT_EQ(round_to_16(number_value("&HFFFF")), -1);
  EXPECT_EQ(raised_error([] { round_to_16(number_value("&H10000")); }), 6);
  EXPECT_EQ(round_to_32(number_value("&H10000")), 65536);
}

// Zero divided by zero counts as an invalid operation and raises 6, not the 11 of other divisions
// by zero. 1e308 / 1e-308 would be 1e616, far beyond a double.
TEST(RealArithmetic, RaisesOnDivisionByZeroInvalidOperationAndOverflow) {
  EXPECT_EQ(real_divide(6, 4), 1.5);
  EXPECT_EQ(real_divide(0, 5), 0);
  EXPECT_EQ(raised_error([] { real_divide(1, 0); }), 11);
  EXPECT_EQ(raised_error([] { real_divide(-1, 0); }), 11);
  EXPECT_EQ(raised_error([] { real_divide(0, 0); }), 6);
  EXPECT_EQ(raised_error([] { real_divide(1e308, 1e-308); }), 6);
  EXPECT_EQ(raised_error([] { real_divide(not_a_number, 1); }), 6);
}

TEST(IntegerArithmetic, AdditionsWrap) {
  EXPECT_EQ(wrapping_add_16(32767, 1), -32768);
  EXPECT_EQ(wrapping_add_16(-32768, -1), 32767);
  EXPECT_EQ(wrapping_add_16(100, -1), 99);
  // The lowest 32-bit value is written as a subtraction because 2147483648 by itself does not fit
  // a 32-bit int.
  EXPECT_EQ(wrapping_add_32(2147483647, 1), -2147483647 - 1);
  EXPECT_EQ(wrapping_add_32(-2147483647 - 1, -1), 2147483647);
}

}  // namespace
}  // namespace tervalis
