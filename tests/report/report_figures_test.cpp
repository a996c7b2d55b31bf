// The JSON forms of the report's texts: strings, numbers and dates.
#include "report/report_figures.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tervalis {
namespace {

// An input text and the exact JSON expected for it, quotes included where the result is a JSON
// string.
struct form_case {
  std::string text;
  std::string json;
};

TEST(ReportFigures, TextsAreUtf8WithQuotesAndControlBytesEscaped) {
  const std::vector<form_case> cases = {
      {"UUNET", "\"UUNET\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there\x01\x7f", "\"tab\\u0009here\\u0001\\u007f\""},
      {"\x84\xcd", "\"\xc3\xa4\xe2\x95\x90\""},
      {"", "\"\""},
  };
  for (const form_case& c : cases) EXPECT_EQ(json_text(c.text), c.json) << c.text;
}

// The result is a number JSON accepts, so a plus sign, leading zeros and the sign of "-0" go. A
// text that is not wholly a number gives null, not its readable part: "12a" is not 12.
TEST(ReportFigures, NumbersAreTheTextsThatReadAsOne) {
  const std::vector<form_case> cases = {
      {"1250", "1250"},  {" 1250", "1250"}, {"-3", "-3"},  {"+7", "7"},     {"007", "7"},
      {"2.5", "2.5"},    {"-0", "0"},       {"", "null"},  {"12a", "null"}, {"1.", "null"},
      {"1,000", "null"}, {"x1", "null"},    {"-", "null"}, {"1 2", "null"},
  };
  for (const form_case& c : cases) EXPECT_EQ(json_number_of(c.text), c.json) << c.text;
}

// Two-digit years up to 68 fall in 20xx and from 69 on in 19xx. The day is checked against its
// month and year, so 29 February passes for 1996 but not for 1994.
TEST(ReportFigures, DatesReadAsIsoWhereTheyAreDates) {
  const std::vector<form_case> cases = {
      {"08-Jul-94", "\"1994-07-08\""},
      {"8-jul-94", "\"1994-07-08\""},
      {"01-Jan-00", "\"2000-01-01\""},
      {"31-Dec-68", "\"2068-12-31\""},
      {"01-Jan-69", "\"1969-01-01\""},
      {"29-Feb-96", "\"1996-02-29\""},
      {"29-Feb-94", "null"},
      {"31-Apr-94", "null"},
      {"00-Jul-94", "null"},
      {"08-Jux-94", "null"},
      {"08-Jul-1994", "\"1994-07-08\""},
      {"07-12-1994", "null"},
      {"", "null"},
      {"08-Jul-9", "null"},
  };
  for (const form_case& c : cases) EXPECT_EQ(json_date_of(c.text), c.json) << c.text;
}

}  // namespace
}  // namespace tervalis
