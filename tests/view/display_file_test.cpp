// The "@X" code parser: runs, lines, save/restore and blink versus ice.
#include "view/display_file.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tervalis::view {

// Readable failure messages.
void PrintTo(const display_run& run, std::ostream* out) {
  *out << "@" << int(run.colours.background) << "/" << int(run.colours.foreground) << " \"" << run.text << "\"";
}
// Prints background, foreground and blink, as in "4/1 blink".
void PrintTo(const shown_colours& shown, std::ostream* out) {
  *out << shown.background << "/" << shown.foreground << (shown.blink ? " blink" : "");
}

namespace {

// Takes plain ints in the order of the code's digits, so "@X3E" is run(3, 14, ...). The casts are
// needed because braces refuse to narrow an int to a byte.
display_run run(int background, int foreground, std::string text) {
  return display_run{display_colours{static_cast<std::uint8_t>(background), static_cast<std::uint8_t>(foreground)},
                     std::move(text)};
}

struct parse_case {
  // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string bytes;
  // One entry a line, each a list of runs; an empty line is an entry without runs, and an empty
  // file has no entries.
  std::vector<display_line> lines;
};

// Test listings show the case's name, not the bytes of the struct.
void PrintTo(const parse_case& example, std::ostream* out) { *out << example.name; }

// Holds nothing but the parameter; it makes each case a test of its own that can be run and can
// fail alone.
class ParseDisplayFile : public ::testing::TestWithParam<parse_case> {};

TEST_P(ParseDisplayFile, GivesTheExpectedRuns) {
  const parse_case& example = GetParam();
  EXPECT_EQ(parse_display_file(example.bytes).lines, example.lines);
}

// Kept apart from the literals it is joined to: in "\x1Ab" the b would be taken as a third digit
// of the escape.
const std::string end_of_file(1, '\x1A');

// A run starts only when text follows in other colours, so repeated codes join up and unused ones
// vanish. In "@X1Ea@X00@X4Cb@XFFc" the 00 saves 1/14, 4C replaces it and FF brings it back for the
// "c"; without a save, FF gives 0/7. A code needs a capital X and two hexadecimal digits on the
// same line, or its characters stay as text: "user@Xanadu" fails at the "n". A line end after the
// last line adds no empty line.
INSTANTIATE_TEST_SUITE_P(
    examples, ParseDisplayFile,
    ::testing::Values(
        parse_case{"plain_text_is_light_grey_on_black", "abc\r\n", {{run(0, 7, "abc")}}},
        parse_case{"code_sets_background_then_foreground", "@X3Eframe@X07\r\n", {{run(3, 14, "frame")}}},
        parse_case{"lower_case_digits", "@X3ea@X0cb\r\n", {{run(3, 14, "a"), run(0, 12, "b")}}},
        parse_case{"lower_case_x_is_text", "@x3eb", {{run(0, 7, "@x3eb")}}},
        parse_case{"mixed_case_digits", "@Xc0a@XaBb", {{run(12, 0, "a"), run(10, 11, "b")}}},
        parse_case{"codes_without_text_leave_no_run", "@X07@X3E@X0Cred", {{run(0, 12, "red")}}},
        parse_case{"same_colours_again_join_the_run", "a@X07b@X07c", {{run(0, 7, "abc")}}},
        parse_case{"colours_carry_to_the_next_line", "@X0Ea\r\nb\r\n", {{run(0, 14, "a")}, {run(0, 14, "b")}}},
        parse_case{"lone_at_sign", "a @ b", {{run(0, 7, "a @ b")}}},
        parse_case{"at_sign_at_the_end", "a@", {{run(0, 7, "a@")}}},
        parse_case{"invalid_digit_keeps_the_text", "@XG1x@X1", {{run(0, 7, "@XG1x@X1")}}},
        parse_case{"code_cut_by_the_line_end", "@X0\r\n7a", {{run(0, 7, "@X0")}, {run(0, 7, "7a")}}},
        parse_case{"at_sign_before_a_code", "@@X0Ca", {{run(0, 7, "@"), run(0, 12, "a")}}},
        parse_case{"email_address_stays", "user@Xanadu", {{run(0, 7, "user@Xanadu")}}},
        parse_case{"save_and_restore", "@X1Ea@X00@X4Cb@XFFc", {{run(1, 14, "a"), run(4, 12, "b"), run(1, 14, "c")}}},
        parse_case{"restore_without_save_gives_the_start_colours", "@X4Ca@XFFb", {{run(4, 12, "a"), run(0, 7, "b")}}},
        parse_case{"save_does_not_change_the_colours", "@X2Aa@X00b", {{run(2, 10, "ab")}}},
        parse_case{"lf_alone_ends_a_line", "a\nb\n", {{run(0, 7, "a")}, {run(0, 7, "b")}}},
        parse_case{"empty_lines", "\r\n\r\na", {{}, {}, {run(0, 7, "a")}}},
        parse_case{"cr_alone_is_text", "a\rb\r\n", {{run(0, 7, "a\rb")}}},
        parse_case{"byte_26_ends_the_file", "a\r\n" + end_of_file + "b\r\n", {{run(0, 7, "a")}}},
        parse_case{"byte_26_inside_a_line", "ab" + end_of_file + "c", {{run(0, 7, "ab")}}},
        parse_case{"code_page_437_bytes_pass", "@X3E\xC9\xCD\xBB", {{run(3, 14, "\xC9\xCD\xBB")}}},
        parse_case{"empty_file", "", {}}),
    [](const ::testing::TestParamInfo<parse_case>& info) { return std::string(info.param.name); });

// Plain ints keep the table short; the test narrows them to the bytes that display_colours holds.
struct shown_case {
  int background;
  int foreground;
  bool ice;
  shown_colours shown;
};

TEST(ColoursShown, Backgrounds8To15BlinkUnlessIce) {
  // Without ice a background from 8 up loses 8 and blinks: 12 shows as 4 with blink. With ice it
  // stays 12 and steady. Backgrounds below 8 and all foregrounds come out unchanged either way.
  const shown_case cases[] = {
      {3, 14, false, {3, 14, false}}, {3, 14, true, {3, 14, false}}, {8, 15, false, {0, 15, true}},
      {8, 15, true, {8, 15, false}},  {12, 1, false, {4, 1, true}},  {12, 1, true, {12, 1, false}},
      {15, 0, false, {7, 0, true}},   {15, 0, true, {15, 0, false}}, {7, 15, false, {7, 15, false}},
  };
  for (const shown_case& example : cases) {
    const display_colours colours{static_cast<std::uint8_t>(example.background),
                                  static_cast<std::uint8_t>(example.foreground)};
    EXPECT_EQ(colours_shown(colours, example.ice), example.shown)
        << "background " << example.background << " ice " << example.ice;
  }
}

TEST(WrappedRows, CutsLongLinesAfter80CharactersAcrossRuns) {
  // 78 + 4 + 80 = 162 characters are shown, as the code takes no column, so the rows hold 80, 80
  // and 2. The second line end adds an empty line.
  const std::string line = std::string(78, 'a') + "@X0Cbbbb" + std::string(80, 'c') + "\r\n\r\n";
  const std::vector<display_line> rows = wrapped_rows(parse_display_file(line), 80);
  // The cut falls inside the b's, and the two left over share a run with the c's, whose colours
  // are the same. The empty line still gets a row.
  const std::vector<display_line> expected = {
      {run(0, 7, std::string(78, 'a')), run(0, 12, "bb")},
      {run(0, 12, "bb" + std::string(78, 'c'))},
      {run(0, 12, "cc")},
      {},
  };
  EXPECT_EQ(rows, expected);
}

// The cut comes only when another character follows, so a full row is not followed by an empty
// one.
TEST(WrappedRows, Exactly80CharactersMakeOneRow) {
  EXPECT_EQ(wrapped_rows(parse_display_file(std::string(80, 'x') + "\r\n"), 80).size(), 1U);
}

}  // namespace
}  // namespace tervalis::view
