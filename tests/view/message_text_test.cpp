// Escaping what the user typed for messages, and recognising UTF-8.
#include "view/message_text.h"

#include <string>

#include <gtest/gtest.h>

namespace tervalis::view {
namespace {

using namespace std::string_literals;

TEST(EscapedForMessage, WritesControlBytesInOctal) {
  const std::pair<std::string, std::string> cases[] = {
      {"Tervalis.PCB", "Tervalis.PCB"},
      {"O:\\UUPCB\\x y", "O:\\UUPCB\\x y"},
      {"a\x1b[2Jb", "a\\033[2Jb"},
      {"\a\b\t\n\r\x7f", "\\007\\010\\011\\012\\015\\177"},
      {"\0x"s, "\\000x"},
      {"caf\xC3\xA9 \xE2\x95\x94", "caf\xC3\xA9 \xE2\x95\x94"},  // UTF-8 stays
      {"\x9b"
       "31m",
       "\\23331m"},  // raw C1 CSI
      {"\xC2\x9b"
       "31m",
       "\\302\\23331m"},           // C1 CSI as UTF-8
      {"\xC9\xCD", "\\311\\315"},  // code page 437, not UTF-8
      {"\xE2\x95", "\\342\\225"},  // cut short
      {"\xC0\xAF", "\\300\\257"},  // overlong
      {"gpj.\xE2\x80\xAE"
       "exe",
       "gpj.\\342\\200\\256exe"},           // right-to-left override
      {"\xE2\x81\xA6", "\\342\\201\\246"},  // left-to-right isolate
      {"a\xFF", "a\\377"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(escaped_for_message(text), escaped) << text;
}

TEST(Utf8SequenceLength, AcceptsWellFormedSequencesOnly) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"a", 0},        {"\xC3\xA9", 2}, {"\xE2\x95\x94", 3}, {"\xF0\x9F\x98\x80", 4}, {"\xCD\xBB", 2},
      {"\xC9\xCD", 0}, {"\xC3", 0},     {"\xED\xA0\x80", 0}, {"\xF4\x90\x80\x80", 0}, {"\x80", 0},
  };
  for (const auto& [bytes, length] : cases) EXPECT_EQ(utf8_sequence_length(bytes, 0), length) << bytes;
}

}  // namespace
}  // namespace tervalis::view
