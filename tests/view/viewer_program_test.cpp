// tervalis-view as a program: exit statuses, messages and output forms.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "view/report_fixture.h"
#include "view/sauce_record.h"

namespace tervalis::view {
namespace {

using tervalis::testing::run_program;
using tervalis::testing::run_result;
using tervalis::testing::started_program;
using tervalis::testing::temporary_folder;
using tervalis::testing::write_file;

// Every test passes this to run_program together with its own temporary folder, so the relative
// file names on the command lines resolve inside that folder and come back unchanged in messages
// and titles.
const std::string viewer = started_program(TERVALIS_VIEW_BINARY);

TEST(ViewerProgram, WritesHtmlAndText) {
  temporary_folder folder;
  write_file(folder.file("Tervalis.PCB"), testing::small_report());

  const run_result html = run_program(viewer, {"--html", "Tervalis.PCB"}, folder.path());
  EXPECT_EQ(html.exit_status, 0) << html.errors;
  // rfind with position 0 can match only at the very start, so comparing its result with 0 is a
  // prefix test. The other tests use the same form wherever the rest of the text may vary.
  EXPECT_EQ(html.output.rfind("<!DOCTYPE html>\n", 0), 0U);
  EXPECT_NE(html.output.find("<title>Tervalis.PCB</title>"), std::string::npos);
  // Matching the span together with its first box characters checks the colours and the conversion
  // to UTF-8 in one go.
  EXPECT_NE(html.output.find("<span class=\"b3 fE\">╔═══"), std::string::npos);

  const run_result text = run_program(viewer, {"--text", "Tervalis.PCB"}, folder.path());
  EXPECT_EQ(text.exit_status, 0) << text.errors;
  EXPECT_EQ(text.output.rfind("\nInternet mail statistics - Last updated on 07-04-1994 at 09:05:07\n╔═══", 0), 0U);
  EXPECT_NE(text.output.find("\nTervalis V3.3\n"), std::string::npos);
  // An '@' left in the text would be a colour code that was not taken out; the check holds only
  // while the report's own wording contains none.
  EXPECT_EQ(text.output.find('@'), std::string::npos);
}

TEST(ViewerProgram, WritesTextWhenOutputIsNotATerminal) {
  temporary_folder folder;
  // Byte C9 is the double-line corner ╔ in code page 437. Both @X codes vanish from the text and
  // CR LF becomes LF, which gives "╔ x\n".
  write_file(folder.file("r.pcb"), "@X3E\xC9@X07 x\r\n");
  const run_result shown = run_program(viewer, {"r.pcb"}, folder.path());
  EXPECT_EQ(shown.exit_status, 0);
  EXPECT_EQ(shown.output, "╔ x\n");
}

// A dash in place of a file name selects standard input, and input that ends at once is a valid
// report, not a read error.
TEST(ViewerProgram, ReadsStandardInputForADash) {
  temporary_folder folder;
  const run_result shown = run_program(viewer, {"--text", "-"}, folder.path());  // /dev/null
  EXPECT_EQ(shown.exit_status, 0) << shown.errors;
  EXPECT_EQ(shown.output, "");
}

TEST(ViewerProgram, UnreadableFileIsExitStatus1WithAMessage) {
  temporary_folder folder;
  // The two names fail in different ways: the first does not exist, while the second is a folder,
  // which POSIX lets a program open for reading but not read as a file.
  for (const char* name : {"missing.pcb", "."}) {
    const run_result shown = run_program(viewer, {"--html", name}, folder.path());
    EXPECT_EQ(shown.exit_status, 1) << name;
    EXPECT_EQ(shown.output, "") << name;
    // The comparison stops after the colon, since the reason that follows depends on the failure.
    EXPECT_EQ(shown.errors.rfind(std::string("tervalis-view: cannot read ") + name + ": ", 0), 0U) << shown.errors;
  }
  // The name holds ESC (octal 033) and byte 9B (octal 233), which a terminal could take as the
  // start of a control sequence. The message must show them as printable octal escapes.
  const run_result escaped = run_program(viewer, {"--text", "a\x1b[31mb\x9b"}, folder.path());
  EXPECT_EQ(escaped.exit_status, 1);
  EXPECT_EQ(escaped.errors.rfind("tervalis-view: cannot read a\\033[31mb\\233: ", 0), 0U) << escaped.errors;
}

// One unusable command line, and the part of the message that stands between the program's name
// and the hint.
struct usage_case {
  std::vector<std::string> arguments;
  std::string problem;
};

TEST(ViewerProgram, UnusableCommandLineIsOneLineAndAHintWithExitStatus2) {
  temporary_folder folder;
  // The folder stays empty, so no file named here exists. Because the whole message is compared,
  // the cases also show that the command line is rejected before a missing file is reported.
  const usage_case cases[] = {
      {{}, "no file named"},
      {{"--html", "--text", "r"}, "--html, --text, --to, --png, --check and --info exclude each other"},
      {{"--png"}, "option --png needs a value"},
      {{"--png=", "r"}, "--png needs a file name"},
      {{"--bright", "r"}, "unknown option '--bright'"},
      {{"a", "b"}, "more than one file named"},
      {{"--to", "rip", "r"}, "--to takes ansi, utf8ansi, pipe, ctrla, pcb or text, not 'rip'"},
      {{"--to"}, "option --to needs a value"},
      // What the user typed comes back with its control bytes escaped.
      {{"--\x1b[2J\x07", "r"}, "unknown option '--\\033[2J\\007'"},
      {{"--to=\x1b]0;x\x07", "r"}, "--to takes ansi, utf8ansi, pipe, ctrla, pcb or text, not '\\033]0;x\\007'"},
  };
  for (const usage_case& example : cases) {
    const run_result shown = run_program(viewer, example.arguments, folder.path());
    // Status 2 is kept for command lines that cannot be used; files that cannot be read or written
    // give 1.
    EXPECT_EQ(shown.exit_status, 2) << ::testing::PrintToString(example.arguments);
    EXPECT_EQ(shown.errors, "tervalis-view: " + example.problem + "\nTry 'tervalis-view --help'.\n");
    EXPECT_EQ(shown.output, "");
  }
}

TEST(ViewerProgram, HelpAndVersion) {
  temporary_folder folder;
  for (const char* option : {"--help", "-h"}) {
    const run_result help = run_program(viewer, {option}, folder.path());
    EXPECT_EQ(help.exit_status, 0) << option;
    EXPECT_EQ(help.output.rfind("Usage: tervalis-view", 0), 0U) << option;
  }
  const run_result version = run_program(viewer, {"--version"}, folder.path());
  EXPECT_EQ(version.exit_status, 0);
  // The version is compared in full, so this line has to change along with the program's version.
  EXPECT_EQ(version.output, "tervalis-view V3.3\n");
}

using tervalis::testing::read_file;

// Counts the direct entries only, without descending into folders; a default-constructed iterator
// marks the end. Hidden names count too, so a leftover temporary file would show up.
long entries_in(const std::string& folder) {
  return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
}

TEST(ViewerProgram, ConvertsToStandardOutputOrReplacesTheOutputFile) {
  temporary_folder folder;
  write_file(folder.file("r.pcb"), "@X0Ca@X07\r\n");
  const run_result piped = run_program(viewer, {"--to", "ansi", "r.pcb"}, folder.path());
  EXPECT_EQ(piped.exit_status, 0) << piped.errors;
  // 0C is bright red on black: 1 for the bright bit, 31 for red, 40 for black. Each sequence
  // starts with 0, so it does not depend on the colours before it, and a last reset ends the
  // output. CR LF is kept here, unlike with --text.
  EXPECT_EQ(piped.output, "\x1b[0;1;31;40ma\x1b[0;37;40m\r\n\x1b[0m");

  write_file(folder.file("out.ans"), "old");
  // A file newly created under the common umask 022 would get 0644, so finding 0640 afterwards
  // shows that the replacement took over the old file's mode.
  ASSERT_EQ(::chmod(folder.file("out.ans").c_str(), 0640), 0);
  // Both spellings of each option are tried, and the second pass replaces the file that the first
  // one wrote.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--to=pipe", "-o", "out.ans", "r.pcb"},
        std::vector<std::string>{"--to", "pipe", "--output=out.ans", "r.pcb"}}) {
    const run_result written = run_program(viewer, arguments, folder.path());
    EXPECT_EQ(written.exit_status, 0) << written.errors;
    EXPECT_EQ(written.output, "");
    // |12 is colour C in decimal and |16 is background 0. The background stays the same at @X07,
    // so only |07 is written there.
    EXPECT_EQ(read_file(folder.file("out.ans")), "|12|16a|07\r\n");
    struct stat status {};
    ASSERT_EQ(::stat(folder.file("out.ans").c_str(), &status), 0);
    // The mask drops the file type from st_mode and keeps the permission and special bits.
    EXPECT_EQ(status.st_mode & 07777, 0640U);
  }
  // Here the output file does not exist beforehand, so -o has to create it; with r.pcb and out.ans
  // it makes three entries.
  const run_result html = run_program(viewer, {"--html", "-o", "page.html", "r.pcb"}, folder.path());
  EXPECT_EQ(html.exit_status, 0) << html.errors;
  EXPECT_EQ(read_file(folder.file("page.html")).rfind("<!DOCTYPE html>", 0), 0U);
  // Nothing but the outputs is left beside them.
  EXPECT_EQ(entries_in(folder.path()), 3);
}

TEST(ViewerProgram, AnOutputThatCannotBeWrittenLeavesTheOldFile) {
  temporary_folder folder;
  write_file(folder.file("r.pcb"), "a\r\n");
  const run_result missing = run_program(viewer, {"--to", "text", "-o", "no/such/out.txt", "r.pcb"}, folder.path());
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.errors.rfind("tervalis-view: cannot write no/such/out.txt: ", 0), 0U) << missing.errors;
  // A folder in the way: the new file is written, the rename fails.
  std::filesystem::create_directory(folder.file("taken"));
  // The file inside lets the test see that the folder was neither replaced nor emptied.
  write_file(folder.file("taken/keep"), "x");
  const run_result taken = run_program(viewer, {"--to", "text", "-o", "taken", "r.pcb"}, folder.path());
  EXPECT_EQ(taken.exit_status, 1);
  EXPECT_EQ(taken.errors.rfind("tervalis-view: cannot write taken: ", 0), 0U) << taken.errors;
  EXPECT_EQ(read_file(folder.file("taken/keep")), "x");
  // Only r.pcb and taken may remain; a new file left behind after the failed rename would make
  // three.
  EXPECT_EQ(entries_in(folder.path()), 2);
}

TEST(ViewerProgram, CheckListsFindingsWithExitStatus1) {
  temporary_folder folder;
  write_file(folder.file("clean.pcb"), testing::small_report());
  write_file(folder.file("bad.pcb"), "@X0cx\r\nfine\r\n@XZZ\n");
  const run_result clean = run_program(viewer, {"--check", "clean.pcb"}, folder.path());
  EXPECT_EQ(clean.exit_status, 0) << clean.errors;
  EXPECT_EQ(clean.output, "");
  const run_result bad = run_program(viewer, {"--check", "bad.pcb"}, folder.path());
  EXPECT_EQ(bad.exit_status, 1) << bad.errors;
  EXPECT_EQ(bad.output,
            "bad.pcb:1:1: lower-case digit in \"@X0c\": strict readers take only upper case\n"
            "bad.pcb:3:1: \"@X\" without two hexadecimal digits after it\n"
            "bad.pcb:3:5: line ends with LF alone, not CR LF (1 line)\n");
}

TEST(ViewerProgram, SauceRecordWrittenAndShownByInfo) {
  temporary_folder folder;
  write_file(folder.file("r.pcb"), testing::small_report());
  const run_result written = run_program(
      viewer, {"--to", "ansi", "--ice", "--title", "Mail statistics", "--author=Sysop", "-o", "r.ans", "r.pcb"},
      folder.path());
  ASSERT_EQ(written.exit_status, 0) << written.errors;
  const std::string ansi = read_file(folder.file("r.ans"));
  const auto record = find_sauce_record(ansi);
  ASSERT_TRUE(record);
  // The file is the converted text, one end-of-file byte (1A) and the record, in that order.
  // file_size counts the text alone, so it is also the index of the 1A byte.
  EXPECT_EQ(record->file_size + 1 + sauce_record_size, ansi.size());
  EXPECT_EQ(ansi[record->file_size], '\x1A');
  EXPECT_EQ(record->file_type, sauce_ansi_file);
  EXPECT_EQ(record->width, 80);
  EXPECT_EQ(record->lines, 37);
  EXPECT_TRUE(record->ice);
  // No option sets the date, so only its length is checked. The substr calls below rely on these
  // eight characters: 19940704 would be shown as 1994-07-04.
  EXPECT_EQ(record->date.size(), 8U);

  const run_result info = run_program(viewer, {"--info", "r.ans"}, folder.path());
  EXPECT_EQ(info.exit_status, 0) << info.errors;
  EXPECT_EQ(info.output, "Title: Mail statistics\nAuthor: Sysop\nGroup: \nDate: " + record->date.substr(0, 4) + "-" +
                             record->date.substr(4, 2) + "-" + record->date.substr(6) +
                             "\nType: ANSI (data type 1, file type 1)\nSize: " + std::to_string(record->file_size) +
                             " bytes\nWidth: 80\nLines: 37\nIce colours: yes\n");
  // The record's ice flag carries into the page, and --check passes it.
  EXPECT_NE(run_program(viewer, {"--to", "pcb", "--sauce", "r.ans"}, folder.path()).output.find("SAUCE00"),
            std::string::npos);
  const run_result none = run_program(viewer, {"--info", "r.pcb"}, folder.path());
  EXPECT_EQ(none.exit_status, 1);
  EXPECT_EQ(none.errors, "tervalis-view: r.pcb has no SAUCE record\n");
}

// A command line, the environment variables to run it with, and whether the output should carry
// colours.
struct colour_case {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;
  bool coloured;
};

TEST(ViewerProgram, ColorOptionAndEnvironmentDecideTheTerminalColours) {
  temporary_folder folder;
  write_file(folder.file("r.pcb"), "@X0Ca\r\n");
  // Each row names all three variables, so the settings of the shell that runs the tests do not
  // decide the outcome. An explicit option wins: always beats NO_COLOR=1 and never beats
  // FORCE_COLOR=1. Without an option, FORCE_COLOR=1 turns colours on although the output is no
  // terminal, and 0 does not.
  const colour_case cases[] = {
      {{"r.pcb"}, {{"COLORTERM", ""}, {"FORCE_COLOR", ""}, {"NO_COLOR", ""}}, false},
      {{"--color=always", "r.pcb"}, {{"COLORTERM", ""}, {"FORCE_COLOR", ""}, {"NO_COLOR", ""}}, true},
      {{"--color", "r.pcb"}, {{"COLORTERM", ""}, {"FORCE_COLOR", ""}, {"NO_COLOR", ""}}, true},
      {{"--color=always", "r.pcb"}, {{"COLORTERM", ""}, {"FORCE_COLOR", ""}, {"NO_COLOR", "1"}}, true},
      {{"r.pcb"}, {{"COLORTERM", ""}, {"FORCE_COLOR", "1"}, {"NO_COLOR", ""}}, true},
      {{"r.pcb"}, {{"COLORTERM", ""}, {"FORCE_COLOR", "0"}, {"NO_COLOR", ""}}, false},
      {{"--color=never", "r.pcb"}, {{"COLORTERM", ""}, {"FORCE_COLOR", "1"}, {"NO_COLOR", ""}}, false},
      {{"--color=auto", "r.pcb"}, {{"COLORTERM", ""}, {"FORCE_COLOR", ""}, {"NO_COLOR", ""}}, false},
  };
  for (const colour_case& example : cases) {
    const run_result shown = run_program(viewer, example.arguments, folder.path(), example.environment);
    EXPECT_EQ(shown.exit_status, 0) << shown.errors;
    // Bright red is 91 here, not the 1;31 that --to ansi writes, and the line ends with a reset
    // and LF.
    EXPECT_EQ(shown.output, example.coloured ? "\x1b[0;91;40ma\x1b[0m\n" : "a\n")
        << ::testing::PrintToString(example.arguments) << " " << ::testing::PrintToString(example.environment);
  }
}

}  // namespace
}  // namespace tervalis::view
