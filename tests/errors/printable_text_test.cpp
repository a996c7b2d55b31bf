// What is not printable text, escaped byte by byte in either style.
#include "errors/printable_text.h"

#include <string>

#include <gtest/gtest.h>

namespace tervalis {
namespace {

using namespace std::string_literals;

TEST(PrintableText, EscapesControlsDirectionChangesAndWhatIsNotUtf8) {
  struct example {
    std::string text;
    std::string hexadecimal;
    std::string octal;
  };
  const example examples[] = {
      {"Tervalis.PCB", "Tervalis.PCB", "Tervalis.PCB"},
      {"O:\\UUPCB\\x y", "O:\\UUPCB\\x y", "O:\\UUPCB\\x y"},
      {"a\x1b[2Jb", "a\\x1B[2Jb", "a\\033[2Jb"},
      {"\a\b\t\n\r\x7f", "\\x07\\x08\\x09\\x0A\\x0D\\x7F", "\\007\\010\\011\\012\\015\\177"},
      {"\0x"s, "\\x00x", "\\000x"},
      // UTF-8 stays, a box corner and an accent included.
      {"caf\xC3\xA9 \xE2\x95\x94", "caf\xC3\xA9 \xE2\x95\x94", "caf\xC3\xA9 \xE2\x95\x94"},
      // C1 CSI, raw and as UTF-8 (U+009B).
      {"\x9b"
       "31m",
       "\\x9B31m", "\\23331m"},
      {"\xC2\x9b"
       "31m",
       "\\xC2\\x9B31m", "\\302\\23331m"},
      {"\xC2\x80\xC2\x9F\xC2\xA0", "\\xC2\\x80\\xC2\\x9F\xC2\xA0", "\\302\\200\\302\\237\xC2\xA0"},
      // Right-to-left override U+202E, the embeddings and isolates around it.
      {"gpj.\xE2\x80\xAE"
       "exe",
       "gpj.\\xE2\\x80\\xAEexe", "gpj.\\342\\200\\256exe"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
       "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD",
       "\\342\\200\\252\\342\\200\\253\\342\\200\\254\\342\\200\\255"},
      {"\xE2\x81\xA6\xE2\x81\xA9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9", "\\342\\201\\246\\342\\201\\251"},
      // Neighbours that are printable: U+2029 and U+202F, U+2065 and U+206A.
      {"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
       "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
      // Not UTF-8: code page 437, cut short, overlong, a surrogate, 0xFF.
      {"\xC9\xCD", "\\xC9\\xCD", "\\311\\315"},
      {"\xE2\x95", "\\xE2\\x95", "\\342\\225"},
      {"\xC0\xAF", "\\xC0\\xAF", "\\300\\257"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\\355\\240\\200"},
      {"a\xFF", "a\\xFF", "a\\377"},
  };
  for (const example& each : examples) {
    EXPECT_EQ(escaped_unprintable(each.text, escape_style::hexadecimal), each.hexadecimal) << each.text;
    EXPECT_EQ(escaped_unprintable(each.text, escape_style::octal), each.octal) << each.text;
    // Escaping twice changes nothing more.
    EXPECT_EQ(escaped_unprintable(each.hexadecimal, escape_style::hexadecimal), each.hexadecimal) << each.text;
  }
}

}  // namespace
}  // namespace tervalis
