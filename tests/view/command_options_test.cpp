// The viewer's command line.
#include "view/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tervalis::view {
namespace {

struct options_case {
  std::vector<std::string> arguments;
  output_form form;
  bool ice;
  std::string file;
  bool usable;
};

TEST(ReadCommandOptions, accepts_forms_ice_and_one_file) {
  const options_case cases[] = {
      {{"report.pcb"}, output_form::automatic, false, "report.pcb", true},
      {{"--html", "r"}, output_form::html, false, "r", true},
      {{"r", "--text"}, output_form::text, false, "r", true},
      {{"--ice", "--html", "-"}, output_form::html, true, "-", true},
      {{"--", "--html"}, output_form::automatic, false, "--html", true},
      {{"--html", "--html", "r"}, output_form::html, false, "r", true},
      {{}, output_form::automatic, false, "", false},
      {{"a", "b"}, output_form::automatic, false, "b", false},
      {{"--html", "--text", "r"}, output_form::text, false, "r", false},
      {{"--colour", "r"}, output_form::automatic, false, "r", false},
  };
  for (const options_case& example : cases) {
    const command_options options = read_command_options(example.arguments);
    const std::string shown = ::testing::PrintToString(example.arguments);
    EXPECT_EQ(options.problem.empty(), example.usable) << shown << ": " << options.problem;
    if (!example.usable) continue;
    EXPECT_EQ(options.form, example.form) << shown;
    EXPECT_EQ(options.ice, example.ice) << shown;
    EXPECT_EQ(options.file, example.file) << shown;
  }
}

TEST(ReadCommandOptions, help_and_version_need_no_file) {
  EXPECT_TRUE(read_command_options({"--help"}).help);
  EXPECT_TRUE(read_command_options({"--help"}).problem.empty());
  EXPECT_TRUE(read_command_options({"--version"}).version);
  EXPECT_TRUE(read_command_options({"--version"}).problem.empty());
}

}  // namespace
}  // namespace tervalis::view
