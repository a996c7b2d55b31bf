// The six conversions: golden files of one fixture with every code, and
// the rules each format must keep, case by case.
#include "view/conversions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/golden_files.h"
#include "view/command_options.h"
#include "view/conversion_fixture.h"

namespace tervalis::view {
namespace {

// The tag is the one the command line takes after --to; the output must equal the named golden
// file.
struct golden_case {
  const char* format;
  const char* golden;
};

TEST(ConvertDisplayFile, EveryFormatOfTheFixtureMatchesItsGoldenFile) {
  // Parsed once and converted six times, so the golden files differ only by what each format makes
  // of the same runs.
  const display_document fixture = parse_display_file(testing::conversion_fixture());
  const golden_case cases[] = {
      {"ansi", "every_code.ans"},    {"utf8ansi", "every_code.utf8.ans"}, {"pipe", "every_code.pipe"},
      {"ctrla", "every_code.ctrla"}, {"pcb", "every_code.pcb"},           {"text", "every_code.txt"},
  };
  for (const golden_case& example : cases) {
    const auto format = conversion_format_named(example.format);
    // The next line dereferences the result, so an unknown name has to end the test here.
    ASSERT_TRUE(format) << example.format;
    tervalis::testing::expect_golden("view", example.golden, convert_display_file(fixture, *format));
  }
  // Names match exactly: capitals give no format, and neither does an empty name.
  EXPECT_FALSE(conversion_format_named("ANSI"));
  EXPECT_FALSE(conversion_format_named(""));
}

// The one table serves the command line, the help text and the record.
TEST(ConversionFormats, EachEntryIsFoundByItsNameAndListed) {
  const std::string help = usage_text();
  // The predicate picks entries and the last argument joins the final two, the others being joined
  // by commas. A format added to the table changes this text, so the expected one must change with
  // it.
  const std::string all = conversion_format_names([](const conversion_format_entry&) { return true; }, " or ");
  EXPECT_EQ(all, "ansi, utf8ansi, pipe, ctrla, pcb or text");
  EXPECT_NE(help.find(all), std::string::npos);
  for (const conversion_format_entry& entry : conversion_formats()) {
    EXPECT_EQ(conversion_format_named(entry.name), entry.format) << entry.name;
    // Addresses are compared, not contents: the details must be the table's own entry and not a
    // copy of it.
    EXPECT_EQ(&conversion_format_details(entry.format), &entry) << entry.name;
    // A format that takes no SAUCE record must turn --sauce into a problem, and the others must
    // accept it.
    const command_options sauced = read_command_options({"--to", std::string(entry.name), "--sauce", "r"});
    EXPECT_EQ(sauced.problem.empty(), entry.takes_sauce) << entry.name << ": " << sauced.problem;
    // Where the ice setting can be kept only in the SAUCE record, --ice alone must switch the
    // record on.
    const command_options iced = read_command_options({"--to", std::string(entry.name), "--ice", "r"});
    EXPECT_EQ(iced.sauce, entry.ice_only_in_sauce) << entry.name;
  }
}

struct conversion_case {
  const char* what;
  conversion_format format;
  // A std::string and not a char pointer, so that the cases written with the s suffix keep their
  // zero bytes.
  std::string file;
  // Some literals are split after "\x01" because a hexadecimal escape takes in every hexadecimal
  // digit that follows: "\x014a" would be one escape.
  std::string expected;
};

TEST(ConvertDisplayFile, WritesChangesOnlyWhereTheColoursChange) {
  using namespace std::string_literals;
  // PCB digits count blue as 1 and red as 4, ANSI the other way round. So "@XC9" gives 1;34 for
  // bright blue, 41 for background 12 - 8 = 4, and 5 for the blink. Pipe codes add 16 to the
  // background: 4 gives |20 and 12 gives |28. Where text could be read as a code, the current
  // colour is written between its characters: "|12" in colour 11 becomes "||1112", and "@XYZ"
  // becomes "@@X0CXYZ".
  const conversion_case cases[] = {
      // The first text sets every colour, even the starting ones.
      {"first text", conversion_format::ansi, "ab\r\n", "\x1b[0;37;40mab\r\n\x1b[0m"},
      {"bright foreground and blink", conversion_format::ansi, "@XC9x", "\x1b[0;1;5;34;41mx\x1b[0m"},
      {"same colours again", conversion_format::ansi, "@X0Ca@X0Cb\r\n@X0Cc", "\x1b[0;1;31;40mab\r\nc\x1b[0m"},
      {"code before the line end stays there", conversion_format::pcb, "@X3Ea@X07\r\nb", "@X3Ea@X07\r\nb"},
      {"codes without text after the last line", conversion_format::pcb, "@X0Ca\r\n@X0E", "@X0Ca\r\n@X0E"},
      {"empty lines set nothing before any text", conversion_format::pcb, "\r\n\r\n@X1Fa", "\r\n\r\n@X1Fa"},
      {"lf alone becomes cr lf", conversion_format::pcb, "a\nb\n", "@X07a\r\nb\r\n"},
      {"save and restore resolved", conversion_format::pcb, "@X1Ea@X00@X4Cb@XFFc", "@X1Ea@X4Cb@X1Ec"},
      {"lower-case digits upper-cased", conversion_format::pcb, "@Xa3x", "@XA3x"},
      {"at sign before X restates the code", conversion_format::pcb, "@X0C@XYZ @x0c @ a@",
       "@X0C@@X0CXYZ @@X0Cx0c @ a@"},
      {"pcb writes control bytes as blanks", conversion_format::pcb, "a\x1b[1m\x01\x7f", "@X07a [1m  "},
      {"pipe sets only what changed", conversion_format::pipe, "@X1Ea@X1Cb@X4Cc@XCCd", "|14|17a|12b|20c|28d"},
      {"pipe before a digit or letter", conversion_format::pipe, "@X0B|12 |x || |", "|11|16||1112 ||11x || |"},
      {"pipe before a cursor move", conversion_format::pipe, "|[Y01", "|07|16||07[Y01"},
      {"ctrl-a from normal each time", conversion_format::ctrl_a, "@X1Ea@X07b@XC9c",
       "\x01N\x01Y\x01H\x01"
       "4a\x01N\x01W\x01"
       "0b\x01N\x01"
       "B\x01H\x01"
       "1\x01Ic"},
      {"ctrl-a byte 1 becomes a blank", conversion_format::ctrl_a,
       "a\x01"
       "b",
       "\x01N\x01W\x01"
       "0a b"},
      {"terminal controls become blanks", conversion_format::text, "a\x1b[31m\a\b\t\r\0b"s, "a [31m     b"},
      {"utf8ansi shows every byte as its glyph", conversion_format::utf8_ansi, "\x1b\x01\xC9\0"s,
       "\x1b[0;37;40m←☺╔ \x1b[0m"},
      {"text keeps code page 437", conversion_format::text, "@X3E\xC9@X07x\r\n\r\n", "\xC9x\r\n\r\n"},
      {"empty file", conversion_format::ansi, "", "\x1b[0m"},
  };
  for (const conversion_case& example : cases) {
    EXPECT_EQ(convert_display_file(parse_display_file(example.file), example.format), example.expected) << example.what;
  }
}

// A control byte of the text (any of 0-31 but the LF that ends a line and
// the byte 26 that ends the file, a lone CR included) and DEL come out as the
// blank would, in every format but utf8ansi, whose glyphs show them.
TEST(ConvertDisplayFile, WritesEveryControlByteOfTheTextAsABlank) {
  const conversion_format formats[] = {conversion_format::ansi, conversion_format::pipe, conversion_format::ctrl_a,
                                       conversion_format::pcb, conversion_format::text};
  // Codes 0 to 31 without 10 and 26 make 30 bytes, and DEL makes 31, each tried in all five
  // formats.
  std::vector<char> controls;
  for (int code = 0; code < 0x20; ++code) {
    if (code != '\n' && code != 0x1A) controls.push_back(static_cast<char>(code));
  }
  controls.push_back('\x7f');
  for (const conversion_format format : formats) {
    // The expected output is the format's own for a real blank, so no format's codes need spelling
    // out here.
    const std::string blank = convert_display_file(parse_display_file("@X1Ea b\r\n"), format);
    for (const char control : controls) {
      // The byte is added as a char, which keeps a zero byte. A CR added here is followed by "b",
      // so it stays a lone one.
      const std::string file = std::string("@X1Ea") + control + "b\r\n";
      EXPECT_EQ(convert_display_file(parse_display_file(file), format), blank)
          << "format " << static_cast<int>(format) << ", byte " << static_cast<int>(control);
    }
  }
}

}  // namespace
}  // namespace tervalis::view
