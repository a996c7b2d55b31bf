#include "values/plain_digits.h"

#include <bit>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "errors/dos_error.h"
#include "values/number.h"

namespace tervalis {
namespace {

// The outcome of a conversion: its value's bits, or the error it raised.
struct outcome {
  std::uint64_t bits = 0;
  int error = 0;
  bool operator==(const outcome&) const = default;
};

template <typename conversion>
outcome outcome_of(conversion convert, const std::string& text) {
  try {
    return {std::bit_cast<std::uint64_t>(convert(text)), 0};
  } catch (const dos_error& error) {
    return {0, error.number()};
  }
}

// Texts near the plain-digit form: ignored bytes in front, up to 22 digits
// (leading zeros too), and then the end or a byte that may or may not
// continue the number.
std::string random_number_text(std::mt19937_64& random) {
  static const std::string followers[] = {"",   "cps", " ", "\t", "\r", "\n", ".",
                                          ".5", "E2",  "e", "D1", "d-", "%",  "&",
                                          "#",  "!",   "-", "+",  "x",  "0",  std::string(1, '\0')};
  std::string text;
  const auto draw = [&](std::uint64_t below) { return static_cast<std::size_t>(random() % below); };
  text.append(draw(4) == 0 ? draw(3) : 0, ' ');
  if (draw(8) == 0) text += "-";
  const std::size_t zeros = draw(5) == 0 ? draw(4) : 0;
  text.append(zeros, '0');
  const std::size_t digits = draw(23);
  for (std::size_t index = 0; index < digits; ++index) text += static_cast<char>('0' + draw(10));
  if (draw(10) == 0) {
    text += static_cast<char>(draw(256));
  } else {
    text += followers[draw(std::size(followers))];
  }
  return text;
}

TEST(PlainDigits, TakesOnlyTheFormItIsExactFor) {
  struct row {
    std::string text;
    std::optional<double> expected;
  };
  const row rows[] = {
      {"2400", 2400.0},
      {"2400cps", 2400.0},
      {"0", 0.0},
      {"0007", 7.0},
      {"123456789012345678", 123456789012345678.0},
      {"1234567890123456789", std::nullopt},  // 19 digits: past what is kept exactly
      {"12#", 12.0},
      {"12!", 12.0},
      {std::string("12\0", 3), 12.0},
      {"12 34", std::nullopt},  // blanks inside are ignored: 1234
      {"12.5", std::nullopt},
      {"1e3", std::nullopt},
      {"12%", std::nullopt},
      {"12&", std::nullopt},
      {"-5", std::nullopt},
      {"", std::nullopt},
      {"cps", std::nullopt},
  };
  for (const row& each : rows) EXPECT_EQ(plain_digits_value(each.text), each.expected) << each.text;
}

// The shortcut and the full conversion agree, value bit for bit and error
// for error, on random texts around the plain form.
TEST(PlainDigits, NumberValueAgreesWithTheFullConversion) {
  std::mt19937_64 random(20260704);
  long texts = 1'000'000;
  if (const char* wanted = std::getenv("TERVALIS_RANDOM_NUMBER_TEXTS")) texts = std::atol(wanted);
  long shortcut_taken = 0;
  for (long round = 0; round < texts; ++round) {
    const std::string text = random_number_text(random);
    ASSERT_EQ(outcome_of(number_value, text), outcome_of(number_value_in_full, text)) << '"' << text << '"';
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && plain_digits_value(std::string_view(text).substr(first))) ++shortcut_taken;
  }
  // The texts reach the shortcut often, and the full conversion too.
  EXPECT_GT(shortcut_taken, texts / 5);
  EXPECT_LT(shortcut_taken, texts * 4 / 5);
}

}  // namespace
}  // namespace tervalis
