// A BBS display file read into coloured runs of text.
//
// The file is code page 437 text whose "@X" codes set the colours of what
// follows: "@X" and two hexadecimal digits, background then foreground,
// upper- or lower-case. "@X00" saves the colours in force and "@XFF" brings
// the saved ones back (light grey on black until something is saved). An
// "@" that does not start such a code is text like any other byte. Lines
// end with CR LF or LF; a CR anywhere else is text. A byte 26 ends the
// file. Colours carry over from one line to the next, starting at light
// grey on black. Nothing in a file can make the parse fail.
#ifndef TERVALIS_VIEW_DISPLAY_FILE_H
#define TERVALIS_VIEW_DISPLAY_FILE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervalis::view {

// A colour pair as the code gives it: background and foreground 0-15.
struct display_colours {
  std::uint8_t background = 0;
  std::uint8_t foreground = 7;
  bool operator==(const display_colours&) const = default;
};

// Text in one colour pair; `text` holds code page 437 bytes, never empty.
struct display_run {
  display_colours colours;
  std::string text;
  bool operator==(const display_run&) const = default;
};

// One line of the file without its line end. Neighbouring runs always
// differ in colour.
using display_line = std::vector<display_run>;

struct display_document {
  std::vector<display_line> lines;
};

display_document parse_display_file(std::string_view bytes);

// The colours a caller's screen shows for a pair. Backgrounds 8-15 blink
// the text over background 0-7, as a PC text screen does; in ice mode they
// are bright backgrounds instead and nothing blinks.
struct shown_colours {
  int background = 0;  // 0-15
  int foreground = 7;  // 0-15
  bool blink = false;
  bool operator==(const shown_colours&) const = default;
};
shown_colours colours_shown(display_colours colours, bool ice);

// The rows an 80-column screen shows: each line cut after every `columns`
// characters, an empty line giving one empty row.
std::vector<display_line> wrapped_rows(const display_document& document, int columns);

inline constexpr int report_columns = 80;

}  // namespace tervalis::view

#endif
