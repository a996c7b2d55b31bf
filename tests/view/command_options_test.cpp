// The viewer's command line.
#include "view/command_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tervalis::view {
namespace {

// One command line and what should be read from it. The form, ice and file of a row count only
// when usable is true.
struct options_case {
  std::vector<std::string> arguments;
  output_form form;
  bool ice;
  std::string file;
  bool usable;
};

TEST(ReadCommandOptions, AcceptsFormsIceAndOneFile) {
  // After "--" an argument that looks like an option is the file, and "-" alone is accepted as a
  // file too. Options may stand before or after the file. Two different forms are refused, and so
  // is the same form given twice.
  const options_case cases[] = {
      {{"report.pcb"}, output_form::automatic, false, "report.pcb", true},
      {{"--html", "r"}, output_form::html, false, "r", true},
      {{"r", "--text"}, output_form::text, false, "r", true},
      {{"--ice", "--html", "-"}, output_form::html, true, "-", true},
      {{"--", "--html"}, output_form::automatic, false, "--html", true},
      {{"--html", "--html", "r"}, output_form::html, false, "r", false},
      {{"--html", "--chart", "run.json", "--page-title", "T", "r"}, output_form::html, false, "r", true},
      {{"--check", "r"}, output_form::check, false, "r", true},
      {{"--info", "r"}, output_form::info, false, "r", true},
      {{"--to", "pipe", "r"}, output_form::converted, false, "r", true},
      {{"--png", "p.png", "r"}, output_form::png, false, "r", true},
      {{"--ice", "--png=-", "r"}, output_form::png, true, "r", true},
      {{}, output_form::automatic, false, "", false},
      {{"a", "b"}, output_form::automatic, false, "b", false},
      {{"--html", "--text", "r"}, output_form::text, false, "r", false},
      {{"--check", "--to", "ansi", "r"}, output_form::converted, false, "r", false},
      {{"--colour", "r"}, output_form::automatic, false, "r", false},
      {{"--png", "p.png", "--text", "r"}, output_form::text, false, "r", false},
      {{"--png", "p.png", "-o", "out", "r"}, output_form::png, false, "r", false},
  };
  for (const options_case& example : cases) {
    const command_options options = read_command_options(example.arguments);
    const std::string shown = ::testing::PrintToString(example.arguments);
    // An empty problem is the sign of a usable command line; callers have no other flag to look at
    // in these tests.
    EXPECT_EQ(options.problem.empty(), example.usable) << shown << ": " << options.problem;
    // What a refused line leaves in the other fields is not promised, so those values in the table
    // just fill the struct.
    if (!example.usable) continue;
    EXPECT_EQ(options.form, example.form) << shown;
    EXPECT_EQ(options.ice, example.ice) << shown;
    EXPECT_EQ(options.file, example.file) << shown;
  }
}

TEST(ReadCommandOptions, ValuesFollowOrComeAfterAnEqualsSign) {
  // --to and -o take the next argument as their value, but --color takes one only after an equals
  // sign.
  const command_options spaced = read_command_options({"--to", "ctrla", "-o", "out.msg", "r", "--color", "never"});
  // "--color" alone is "always"; "never" is then a second file.
  EXPECT_EQ(spaced.problem, "more than one file named");
  // The dash in this title has no byte in code page 437, so the line is refused instead of the
  // character being replaced.
  const command_options joined = read_command_options(
      {"--to=pcb", "--output=out.pcb", "--title=Mail \u2014 stats?", "--author", "Sysop", "--group=Q", "r"});
  EXPECT_EQ(joined.problem, "--title 'Mail \u2014 stats?' has a character that code page 437 lacks");
  // The same options with a title that code page 437 can hold: an accented letter and three
  // box-drawing characters.
  const command_options sauce =
      read_command_options({"--to=pcb", "--output=out.pcb", "--title=Caf\u00e9 \u2554\u2550\u2557", "--author", "Sysop",
                            "--group=Q", "--color=never", "r"});
  EXPECT_EQ(sauce.problem, "");
  EXPECT_EQ(sauce.form, output_form::converted);
  EXPECT_EQ(sauce.conversion, conversion_format::pcb);
  EXPECT_EQ(sauce.output_file, "out.pcb");
  // The title is kept in code page 437, one byte a character: the accented e becomes 82 hex and
  // the box characters C9, CD and BB.
  EXPECT_EQ(sauce.title, "Caf\x82 \xC9\xCD\xBB");
  EXPECT_EQ(sauce.author, "Sysop");
  EXPECT_EQ(sauce.group, "Q");
  // --sauce itself was not given: here the title, author and group bring the record with them.
  EXPECT_TRUE(sauce.sauce);
  EXPECT_EQ(sauce.colours, colour_choice::never);
}

// The problem is compared as a whole, so a change of wording in the parser has to be made here as
// well.
struct problem_case {
  std::vector<std::string> arguments;
  std::string problem;
};

TEST(ReadCommandOptions, NamesTheFirstProblemInOneLine) {
  // Limits are tried one past the edge: 36 characters against 35 for the title, 21 against 20 for
  // the group. Control characters from the command line appear in octal, a tab as \011 and an
  // escape as \033, so the message stays on one line and sends no control sequence to the
  // terminal. -o and --output count as one option, named -o in the message, and a repeat is
  // refused even when both values are equal.
  const problem_case cases[] = {
      {{"-o", "x", "r"}, "-o is for --to, --html and --text"},
      {{"--check", "-o", "x", "r"}, "-o is for --to, --html and --text"},
      {{"--to", "pipe", "--sauce", "r"},
       "--sauce, --title, --author and --group are for --to ansi, utf8ansi, pcb and text"},
      {{"--to", "ctrla", "--title", "t", "r"},
       "--sauce, --title, --author and --group are for --to ansi, utf8ansi, pcb and text"},
      {{"--html", "--sauce", "r"}, "--sauce, --title, --author and --group are for --to ansi, utf8ansi, pcb and text"},
      {{"--to", "pcb", "--title", std::string(36, 't'), "r"}, "--title takes at most 35 characters"},
      {{"--to", "pcb", "--group", std::string(21, 'g'), "r"}, "--group takes at most 20 characters"},
      {{"--to", "pcb", "--author", "a\tb", "r"}, "--author 'a\\011b' has a control character"},
      {{"--color=sometimes", "r"}, "--color takes auto, always or never, not 'sometimes'"},
      {{"--to", "ansi", "-o"}, "option -o needs a value"},
      {{"--to", "ansi", "-o", "", "r"}, "-o needs a file name"},
      {{"--unknown\x1b[1m", "r"}, "unknown option '--unknown\\033[1m'"},
      // A second mention would silently win over the first.
      {{"--to", "ansi", "--to", "pcb", "r"}, "--to given more than once"},
      {{"--to=ansi", "--to=ansi", "r"}, "--to given more than once"},
      {{"--html", "--html", "r"}, "--html given more than once"},
      {{"--text", "r", "--text"}, "--text given more than once"},
      {{"--png", "a.png", "--png=b.png", "r"}, "--png given more than once"},
      {{"--html", "-o", "a", "--output=b", "r"}, "-o given more than once"},
      {{"--color", "--color=never", "r"}, "--color given more than once"},
      {{"--html", "--chart", "a.json", "--chart", "b.json", "r"}, "--chart given more than once"},
      {{"--html", "--page-title", "a", "--page-title", "b", "r"}, "--page-title given more than once"},
      {{"--html", "--to", "pcb", "r"}, "--html, --text, --to, --png, --check and --info exclude each other"},
      {{"--chart", "run.json", "r"}, "--chart and --page-title are for --html"},
      {{"--to", "pcb", "--page-title", "T", "r"}, "--chart and --page-title are for --html"},
      {{"--html", "--chart", "", "r"}, "--chart needs a file name"},
  };
  for (const problem_case& example : cases) {
    EXPECT_EQ(read_command_options(example.arguments).problem, example.problem)
        << ::testing::PrintToString(example.arguments);
  }
}

// A SAUCE record has a flag for bright backgrounds in place of blinking, which the ANSI codes
// alone do not tell. So --ice turns the record on for both ANSI forms.
TEST(ReadCommandOptions, IceInAnAnsiFileBringsItsSauceRecord) {
  EXPECT_TRUE(read_command_options({"--to", "ansi", "--ice", "r"}).sauce);
  EXPECT_TRUE(read_command_options({"--to", "utf8ansi", "--ice", "r"}).sauce);
  // For pcb, --ice alone does not add the record, though that form accepts one when asked.
  EXPECT_FALSE(read_command_options({"--to", "pcb", "--ice", "r"}).sauce);
  // Without --ice a plain conversion to ANSI gets no record, so the first check above shows the
  // effect of --ice and not a default.
  EXPECT_FALSE(read_command_options({"--to", "ansi", "r"}).sauce);
}

// With no arguments at all the missing file is a problem; these options lift that demand, so
// problem must stay empty.
TEST(ReadCommandOptions, HelpAndVersionNeedNoFile) {
  for (const char* option : {"--help", "-h"}) {
    EXPECT_TRUE(read_command_options({option}).help);
    EXPECT_TRUE(read_command_options({option}).problem.empty());
  }
  EXPECT_TRUE(read_command_options({"--version"}).version);
  EXPECT_TRUE(read_command_options({"--version"}).problem.empty());
}

// The arguments are the command line's choice, then the values of FORCE_COLOR and NO_COLOR, with
// nullptr for a variable that is not set. An explicit choice wins over both variables.
TEST(ColourChoiceFrom, CommandLineThenForceColorThenNoColor) {
  EXPECT_EQ(colour_choice_from(colour_choice::never, "1", nullptr), colour_choice::never);
  EXPECT_EQ(colour_choice_from(colour_choice::always, nullptr, "1"), colour_choice::always);
  // With both variables set to "1", FORCE_COLOR wins.
  EXPECT_EQ(colour_choice_from(colour_choice::automatic, "1", "1"), colour_choice::always);
  // A "0" does not force colour, but it does not forbid it either: the choice stays automatic.
  EXPECT_EQ(colour_choice_from(colour_choice::automatic, "0", nullptr), colour_choice::automatic);
  EXPECT_EQ(colour_choice_from(colour_choice::automatic, "", "1"), colour_choice::never);
  EXPECT_EQ(colour_choice_from(colour_choice::automatic, nullptr, ""), colour_choice::automatic);
}

}  // namespace
}  // namespace tervalis::view
