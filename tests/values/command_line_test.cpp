#include "values/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tervalis {
namespace {

std::string command_of(std::vector<const char*> words) {
  words.insert(words.begin(), "tervalis");
  return command_text(static_cast<int>(words.size()), words.data());
}

TEST(CommandText, IsTheUpperCasedTailAfterTheProgramName) {
  const struct {
    std::vector<const char*> words;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{" d:\\cfg\\x.cfg  "}, "D:\\CFG\\X.CFG  "},
      {{"Tervalis.cfg"}, "TERVALIS.CFG"},
      {{"a", "b", "c"}, "A B C"},
      {{"", "x"}, "X"},  // the empty word still leaves its blank, then removed
      {{"x", ""}, "X "},
      {{"   "}, ""},
      {{" ", " "}, ""},
      {{"\tx"}, "\tX"},      // only blanks are removed
      {{"a\rb", "c"}, "A"},  // the tail ends at a carriage return
      {{"a", "\rb"}, "A "},
      {{"\x84z{"}, "\x84Z{"},  // code page 437 letters stay
  };
  for (const auto& test : cases) EXPECT_EQ(command_of(test.words), test.text) << test.text;
}

}  // namespace
}  // namespace tervalis
