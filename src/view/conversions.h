// A display file converted for the BBS packages that read other colour
// conventions than "@X" codes, or none.
//
// Every conversion walks the one reading of the file (display_file.h): a
// colour change is written only where the colours change (the first text
// always sets them, and a change before a line end stays before it), the
// lines keep their CR LF ends, and the colours in force at the end of the
// file are set last. Nothing can fail.
//
// Formats:
//   ansi      code page 437 bytes; each change "ESC[0;" then "1;" for a
//             foreground 8-15, "5;" for a background 8-15, then "3x;4y" in
//             ANSI colour order; "ESC[0m" at the very end.
//   utf8ansi  the same with every character as its UTF-8 glyph.
//   pipe      "|NN" decimal: 00-15 foreground, 16-23 background, 24-31
//             background 8-15 (blinking). A "|" of the text that a letter,
//             a digit or "[" follows is followed by the foreground code
//             again, so that no reader takes it for a code.
//   ctrla     byte 1 and a letter: "N" (normal), the foreground K B G C R M
//             Y W, "H" for 8-15, the background 0-7 in ANSI order, "I" for a
//             background 8-15 (blinking).
//   pcb       "@X" with upper-case digits, "@X00"/"@XFF" resolved to the
//             colours they stand for; an "@" of the text that an "X" or "x"
//             follows is followed by the code in force again.
//   text      the characters alone (code page 437).
// In every form but utf8ansi the bytes a terminal would act on (every
// control byte 0-31 of the text, a lone CR included, and 127) are written as
// blanks; only the format's own codes and the CR LF line ends carry control
// bytes.
#ifndef TERVALIS_VIEW_CONVERSIONS_H
#define TERVALIS_VIEW_CONVERSIONS_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "view/display_file.h"

namespace tervalis::view {

enum class conversion_format { ansi, utf8_ansi, pipe, ctrl_a, pcb, text };

// How a format writes its colours and text; private to the conversions.
struct format_rules;

// One format as the command line, the help text and the SAUCE record see
// it. A new format is one entry of the table (and its rules).
struct conversion_format_entry {
  conversion_format format;
  std::string_view name;  // for --to
  bool takes_sauce;       // may end in a SAUCE record
  std::uint8_t sauce_file_type;
  bool ice_only_in_sauce;  // ice colours can be stated in the record alone
  const format_rules* rules;
};

// Every format, in the order the help text lists them.
std::span<const conversion_format_entry> conversion_formats();

const conversion_format_entry& conversion_format_details(conversion_format format);

// The format of a --to name, if it is one.
std::optional<conversion_format> conversion_format_named(std::string_view name);

// The names of the formats for which `wanted` holds, as a list for people:
// "a, b or c" with `last_joiner` " or " (or " and ").
std::string conversion_format_names(bool (*wanted)(const conversion_format_entry&), std::string_view last_joiner);

std::string convert_display_file(const display_document& document, conversion_format format);

// The same conversion a line at a time, for a file read in pieces: each
// line's bytes are appended to `out` as it comes (`ended` false only for a
// last line without a line end), then `finish` with the file's final
// colours.
class conversion_writer {
 public:
  explicit conversion_writer(conversion_format format);
  void line(std::string& out, const display_line& line, display_colours end_colours, bool ended);
  void finish(std::string& out, display_colours final_colours);

 private:
  void change_to(std::string& out, display_colours wanted);

  const format_rules& rules_;
  std::optional<display_colours> written_;  // empty before the first change
};

// Whether a text byte is one a terminal acts on instead of showing it: the
// control bytes 0-31 and 127.
bool is_terminal_control(char byte);

}  // namespace tervalis::view

#endif
