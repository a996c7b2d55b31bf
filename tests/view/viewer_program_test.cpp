// tervalis-view as a program: exit statuses, messages and output forms.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "view/report_fixture.h"

namespace tervalis::view {
namespace {

using tervalis::testing::run_program;
using tervalis::testing::run_result;
using tervalis::testing::temporary_folder;
using tervalis::testing::write_file;

const std::string viewer = TERVALIS_VIEW_BINARY;

TEST(ViewerProgram, writes_html_and_text) {
  temporary_folder folder;
  write_file(folder.file("Tervalis.PCB"), testing::small_report());

  const run_result html = run_program(viewer, {"--html", "Tervalis.PCB"}, folder.path());
  EXPECT_EQ(html.exit_status, 0) << html.errors;
  EXPECT_EQ(html.output.rfind("<!DOCTYPE html>\n", 0), 0U);
  EXPECT_NE(html.output.find("<title>Tervalis.PCB</title>"), std::string::npos);
  EXPECT_NE(html.output.find("<span class=\"b3 fE\">╔═══"), std::string::npos);

  const run_result text = run_program(viewer, {"--text", "Tervalis.PCB"}, folder.path());
  EXPECT_EQ(text.exit_status, 0) << text.errors;
  EXPECT_EQ(text.output.rfind("\nInternet mail statistics - Last updated on 07-04-1994 at 09:05:07\n╔═══", 0), 0U);
  EXPECT_NE(text.output.find("\nTervalis V3.3\n"), std::string::npos);
  EXPECT_EQ(text.output.find('@'), std::string::npos);
}

TEST(ViewerProgram, writes_text_when_output_is_not_a_terminal) {
  temporary_folder folder;
  write_file(folder.file("r.pcb"), "@X3E\xC9@X07 x\r\n");
  const run_result shown = run_program(viewer, {"r.pcb"}, folder.path());
  EXPECT_EQ(shown.exit_status, 0);
  EXPECT_EQ(shown.output, "╔ x\n");
}

TEST(ViewerProgram, reads_standard_input_for_a_dash) {
  temporary_folder folder;
  const run_result shown = run_program(viewer, {"--text", "-"}, folder.path());  // /dev/null
  EXPECT_EQ(shown.exit_status, 0) << shown.errors;
  EXPECT_EQ(shown.output, "");
}

TEST(ViewerProgram, unreadable_file_is_exit_status_1_with_a_message) {
  temporary_folder folder;
  for (const char* name : {"missing.pcb", "."}) {
    const run_result shown = run_program(viewer, {"--html", name}, folder.path());
    EXPECT_EQ(shown.exit_status, 1) << name;
    EXPECT_EQ(shown.output, "") << name;
    EXPECT_EQ(shown.errors.rfind(std::string("tervalis-view: cannot read ") + name + ": ", 0), 0U) << shown.errors;
  }
  const run_result escaped = run_program(viewer, {"--text", "a\x1b[31mb\x9b"}, folder.path());
  EXPECT_EQ(escaped.exit_status, 1);
  EXPECT_EQ(escaped.errors.rfind("tervalis-view: cannot read a\\033[31mb\\233: ", 0), 0U) << escaped.errors;
}

struct usage_case {
  std::vector<std::string> arguments;
  std::string problem;
};

TEST(ViewerProgram, unusable_command_line_is_one_line_and_a_hint_with_exit_status_2) {
  temporary_folder folder;
  const usage_case cases[] = {
      {{}, "no file named"},
      {{"--html", "--text", "r"}, "--html, --text, --to, --check and --info exclude each other"},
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
    EXPECT_EQ(shown.exit_status, 2) << ::testing::PrintToString(example.arguments);
    EXPECT_EQ(shown.errors, "tervalis-view: " + example.problem + "\nTry 'tervalis-view --help'.\n");
    EXPECT_EQ(shown.output, "");
  }
}

TEST(ViewerProgram, help_and_version) {
  temporary_folder folder;
  for (const char* option : {"--help", "-h"}) {
    const run_result help = run_program(viewer, {option}, folder.path());
    EXPECT_EQ(help.exit_status, 0) << option;
    EXPECT_EQ(help.output.rfind("Usage: tervalis-view", 0), 0U) << option;
  }
  const run_result version = run_program(viewer, {"--version"}, folder.path());
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.output, "tervalis-view V3.3\n");
}

}  // namespace
}  // namespace tervalis::view
