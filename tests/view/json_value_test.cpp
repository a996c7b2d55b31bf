// The JSON reader of --chart: every kind of value, escapes, and the faults
// it names with their place.
#include "view/json_value.h"

#include <string>

#include <gtest/gtest.h>

namespace tervalis::view {
namespace {

TEST(ParseJson, ReadsEveryKindOfValue) {
  // The blank in front and the CR LF behind are allowed around the value. The key "a" comes twice
  // to show which one a lookup finds.
  const json_value document = parse_json(
      " {\"a\": [1, -2.5e2, 0, true, false, null], \"s\": \"x\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\","
      " \"o\": {}, \"e\": [], \"a\": 7}\r\n");
  ASSERT_EQ(document.type, json_value::kind::object);
  // The first of two equal keys wins: the second "a" is the number 7, which has no items.
  const json_value* list = document.member("a");
  ASSERT_NE(list, nullptr);
  // Ends the test on a short list, so that the indexes below stay in range.
  ASSERT_EQ(list->items.size(), 6U);
  EXPECT_EQ(list->items[0].number, 1);
  EXPECT_EQ(list->items[1].number, -250);
  EXPECT_TRUE(list->items[3].boolean);
  // The kind is checked with the value, so that false is told apart from null.
  EXPECT_EQ(list->items[4].type, json_value::kind::boolean);
  EXPECT_FALSE(list->items[4].boolean);
  EXPECT_EQ(list->items[5].type, json_value::kind::null);
  // The text is held as UTF-8. The two surrogates make one character: 0x10000 + 0x3D * 0x400 +
  // 0x200 = 0x1F600.
  EXPECT_EQ(document.member("s")->text, "x\"\\/\b\f\n\r\t\u00e9\U0001F600");
  EXPECT_EQ(document.member("o")->type, json_value::kind::object);
  EXPECT_EQ(document.member("e")->type, json_value::kind::array);
  EXPECT_EQ(document.member("missing"), nullptr);
  EXPECT_EQ(parse_json("\"caf\xC3\xA9\"").text, "caf\xC3\xA9");
}

struct fault_case {
  std::string text;
  std::string message;
};

TEST(ParseJson, NamesTheFirstFaultWithItsLineAndColumn) {
  // Places count from 1 and name where reading stopped, which may be just past the end: "1." has
  // its fault in column 3. A leading 0 is a whole number by itself, so in "01" the 1 is left over.
  // A misspelt word is reported at its start, a lone surrogate after its escape. The last case
  // opens one bracket more than allowed, and that bracket is the fault.
  const fault_case cases[] = {
      {"", "not JSON at line 1, column 1: a value expected"},
      {"{\"a\": 1,}", "not JSON at line 1, column 9: a key expected"},
      {"[1 2]", "not JSON at line 1, column 4: ']' expected"},
      {"{\n  \"a\" 1}", "not JSON at line 2, column 7: ':' expected"},
      {"01", "not JSON at line 1, column 2: more after the value"},
      {"1.", "not JSON at line 1, column 3: a digit expected after '.'"},
      {"+1", "not JSON at line 1, column 1: a value expected"},
      {"tru", "not JSON at line 1, column 1: a value expected"},
      {"\"a", "not JSON at line 1, column 3: the string is not closed"},
      {"\"a\tb\"", "not JSON at line 1, column 3: a control character in a string"},
      {"\"\\x\"", "not JSON at line 1, column 3: an unknown escape"},
      {"\"\\u12G4\"", "not JSON at line 1, column 6: four hexadecimal digits expected after \\u"},
      {"\"\\udc00\"", "not JSON at line 1, column 8: a lone surrogate"},
      {"1e999", "not JSON at line 1, column 6: a number out of range"},
      {std::string(json_deepest_nesting + 1, '['),
       "not JSON at line 1, column " + std::to_string(json_deepest_nesting + 1) + ": nested more than " +
           std::to_string(json_deepest_nesting) + " deep"},
  };
  for (const fault_case& example : cases) {
    try {
      parse_json(example.text);
      // Without this a text that is wrongly accepted would pass, as the comparison runs only when
      // something is thrown.
      ADD_FAILURE() << example.text << " was read";
    } catch (const json_error& error) {
      EXPECT_EQ(error.what(), example.message) << example.text;
    }
  }
}

}  // namespace
}  // namespace tervalis::view
