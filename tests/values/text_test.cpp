/*
 * Runs the text functions over tables of inputs and expected results: parts, search, blanks,
 * trimming, upper case and joining. The tables of parts and of bad arguments hold each call as a
 * closure, so one loop can run functions with different parameters and label a failure with the
 * row's name. Positions count from 1, texts end at 32767 bytes, and a bad argument must raise
 * error 5. Rows with NUL and high bytes check that work goes by length and by byte, not up to a
 * terminator.
 */
#include "values/text.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "errors/dos_error.h"
#include "support/test_support.h"

namespace tervalis {
namespace {

using testing::raised_error;

// Shorter than the start of 30 that two rows use: with count 5 that gives an empty text, with
// count -1 an error.
const std::string twenty_bytes = "abcdefghijklmnopqrst";

struct part_case {
  const char* name;
  std::function<std::string()> operation;
  // A std::string and not a C string, because one row expects a NUL as its first byte.
  std::string expected;
};

TEST(TextParts, GiveTheBytesAsked) {
  // A count past the end is cut to what is there: start 5 of "abcdef" with count 10 gives "ef". A
  // start past the length is no error either.
  const part_case cases[] = {
      {"left none", [] { return left_part("abc", 0); }, ""},
      {"left two", [] { return left_part("abc", 2); }, "ab"},
      {"left exact", [] { return left_part("abc", 3); }, "abc"},
      {"left beyond", [] { return left_part("abc", 40); }, "abc"},
      {"left of empty", [] { return left_part("", 5); }, ""},
      {"right none", [] { return right_part("abc", 0); }, ""},
      {"right two", [] { return right_part("abc", 2); }, "bc"},
      {"right beyond", [] { return right_part("abc", 9); }, "abc"},
      {"middle inside", [] { return middle_part("abcdef", 2, 3); }, "bcd"},
      {"middle count past end", [] { return middle_part("abcdef", 5, 10); }, "ef"},
      {"middle count zero", [] { return middle_part("abcdef", 2, 0); }, ""},
      {"middle start at last", [] { return middle_part("abcdef", 6, 1); }, "f"},
      {"middle start just beyond", [] { return middle_part("abcdef", 7, 1); }, ""},
      {"middle start 30 of 20 bytes", [] { return middle_part(twenty_bytes, 30, 5); }, ""},
      {"keeps every byte", [] { return middle_part(std::string("a\0\x1A\xFF", 4), 2, 3); },
       std::string("\0\x1A\xFF", 3)},
  };
  for (const part_case& test : cases) EXPECT_EQ(test.operation(), test.expected) << test.name;
}

// The closures return nothing, since only the error raised matters here.
struct error_case {
  const char* name;
  std::function<void()> operation;
};

TEST(TextOperations, RaiseIllegalFunctionCallOnBadArguments) {
  // Arguments are checked before the text's length comes into play, so a start of 0 fails even in
  // an empty text.
  const error_case cases[] = {
      {"left -1", [] { left_part("abc", -1); }},
      {"right -1", [] { right_part("abc", -1); }},
      {"middle start 0", [] { middle_part("abc", 0, 1); }},
      {"middle start -3", [] { middle_part("abc", -3, 1); }},
      {"middle count -1", [] { middle_part("abc", 1, -1); }},
      {"middle start 30 count -1", [] { middle_part(twenty_bytes, 30, -1); }},
      {"blanks -1", [] { blanks(-1); }},
      {"blanks past the text limit", [] { blanks(32768); }},
      {"search start 0", [] { search("abc", "b", 0); }},
      {"search start 0 in empty text", [] { search("", "", 0); }},
      {"search start -1", [] { search("abc", "b", -1); }},
      {"join past the limit",
       [] {
         // 32767 + 1 = 32768, one byte over the limit.
         join_all({std::string(32767, 'x'), "y"});
       }},
      {"join_all past the limit",
       [] {
         // 20000 + 12768 = 32768: neither piece is too long alone, so the sum has to be checked.
         join_all({std::string(20000, 'x'), std::string(12768, 'y')});
       }},
  };
  for (const error_case& test : cases) EXPECT_EQ(raised_error(test.operation), 5) << test.name;
}

TEST(Blanks, AreByte32Only) {
  EXPECT_EQ(blanks(0), "");
  EXPECT_EQ(blanks(3), "   ");
  // The longest run allowed; 32768 is in the error table above.
  EXPECT_EQ(blanks(32767).size(), 32767u);
}

// Both start and expected count from 1, which leaves 0 free to mean "not found".
struct search_case {
  std::string text;
  std::string pattern;
  std::int32_t start;
  std::int32_t expected;
};

TEST(Search, FindsTheFirstOccurrenceFromStart) {
  // "bc" lies at 2 and 5. Start 2 still finds 2, start 3 goes on to 5, and the result counts from
  // the beginning of the text, not from start.
  const search_case cases[] = {
      {"abcabc", "bc", 1, 2},
      {"abcabc", "bc", 2, 2},
      {"abcabc", "bc", 3, 5},
      {"abcabc", "bc", 6, 0},  // beyond the last place the pattern fits
      {"abcabc", "x", 1, 0},
      {"abcabc", "ABC", 1, 0},  // byte for byte, no case folding
      {"", "a", 1, 0},
      {"", "", 1, 0},     // an empty text gives 0
      {"abc", "", 1, 1},  // an empty pattern gives start...
      {"abc", "", 3, 3},
      {"abc", "", 4, 0},  // ...unless start is beyond the length
      {std::string(21, 'z'), "z", 22, 0},
      {std::string(21, 'z'), "z", 21, 21},
      {"ab", "abc", 1, 0},
      {std::string("a\0b", 3), std::string("\0b", 2), 1, 2},
  };
  for (const search_case& test : cases) {
    // Qualified because std::string arguments also bring in std::search, whose three-argument
    // template can match this call.
    EXPECT_EQ(tervalis::search(test.text, test.pattern, test.start), test.expected)
        << '"' << test.text << "\" \"" << test.pattern << "\" from " << test.start;
  }
  EXPECT_EQ(search("xyz", "z"), 3);
}

TEST(UpperCase, ChangesOnlyAtoZ) {
  // The backquote, brace, at sign and bracket are the bytes just outside a-z and A-Z, so a range
  // one too wide would show.
  EXPECT_EQ(upper_case("abz AZ 09 {`@[}"), "ABZ AZ 09 {`@[}");
  // Byte 132 is a letter with diaeresis in code page 437; it stays.
  EXPECT_EQ(upper_case("\x84x\x81\xFF"), "\x84X\x81\xFF");
  EXPECT_EQ(upper_case(""), "");
}

struct trim_case {
  std::string text;
  std::string leading;
  std::string trailing;
  std::string both;
};

TEST(Trimming, RemovesBlanksOnly) {
  const trim_case cases[] = {
      {"  ab c  ", "ab c  ", "  ab c", "ab c"},
      {"\tab ", "\tab ", "\tab", "\tab"},  // a tab is not a blank
      {std::string(" ab\0", 4), std::string("ab\0", 3), std::string(" ab\0", 4), std::string("ab\0", 3)},
      {"    ", "", "", ""},
      {"", "", "", ""},
      {"x", "x", "x", "x"},
  };
  for (const trim_case& test : cases) {
    EXPECT_EQ(trim_leading(test.text), test.leading) << '"' << test.text << '"';
    EXPECT_EQ(trim_trailing(test.text), test.trailing) << '"' << test.text << '"';
    EXPECT_EQ(trim_both(test.text), test.both) << '"' << test.text << '"';
  }
}

// Long fields are trimmed a word at a time: every split of blanks and
// bytes around the word boundaries against a walk byte by byte.
TEST(Trimming, LongFieldsAgreeWithAByteWalk) {
  // Every pair of first and end is tried, including first == end, where the text is blanks
  // throughout.
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t first = 0; first <= length; ++first) {
      for (std::size_t end = first; end <= length; ++end) {
        std::string text(length, ' ');
        // An 'x' at each end fixes the bounds. Between them lie blanks, with a tab where the index
        // divides by 3: first 2 and end 7 give x, tab, blank, blank, x.
        for (std::size_t at = first; at < end; ++at)
          text[at] = at == first || at + 1 == end ? 'x' : (at % 3 ? ' ' : '\t');
        std::size_t kept_first = 0;
        while (kept_first < text.size() && text[kept_first] == ' ') ++kept_first;
        // Stops at kept_first, so a text of blanks alone leaves an empty range and the length
        // below cannot wrap around.
        std::size_t kept_end = text.size();
        while (kept_end > kept_first && text[kept_end - 1] == ' ') --kept_end;
        // Walked separately down to 0, because trimming only the end of a text of blanks removes
        // the leading ones too.
        std::size_t trailing_end = text.size();
        while (trailing_end > 0 && text[trailing_end - 1] == ' ') --trailing_end;
        const std::string_view view = text;
        EXPECT_EQ(trim_leading_view(view), view.substr(kept_first)) << '"' << text << '"';
        EXPECT_EQ(trim_trailing_view(view), view.substr(0, trailing_end)) << '"' << text << '"';
        EXPECT_EQ(trim_both_view(view), view.substr(kept_first, kept_end - kept_first)) << '"' << text << '"';
      }
    }
  }
}

TEST(JoinAll, AcceptsUpToTheTextLimit) {
  // 32766 + 1 is exactly the limit and must still pass.
  EXPECT_EQ(join_all({std::string(32766, 'x'), "y"}).size(), 32767u);
  EXPECT_EQ(join_all({"a", "", "bc", "d"}), "abcd");
  EXPECT_EQ(join_all({}), "");
  EXPECT_EQ(join_all({std::string(32767, 'x')}).size(), 32767u);
}

}  // namespace
}  // namespace tervalis
