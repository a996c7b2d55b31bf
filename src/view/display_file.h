// A BBS display file read into coloured runs of text.
//
// The file is code page 437 text whose "@X" codes set the colours of what
// follows: "@X" and two hexadecimal digits, background then foreground,
// upper- or lower-case. "@X00" saves the colours in force and "@XFF" brings
// the saved ones back (light grey on black until something is saved). An
// "@" that does not start such a code is text like any other byte. Lines
// end with CR LF or LF; a CR anywhere else is text. A byte 26 ends the
// file; a SAUCE record after it may set the width and ice colours. Colours
// carry over from one line to the next, starting at light grey on black.
// Nothing in a file can make the parse fail.
//
// Every form the viewer writes (terminal, HTML, text, the conversions and
// the check) works from this one reading.
#ifndef TERVALIS_VIEW_DISPLAY_FILE_H
#define TERVALIS_VIEW_DISPLAY_FILE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "view/sauce_record.h"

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

inline constexpr int report_columns = 80;

struct display_document {
  std::vector<display_line> lines;
  // The colours in force where each line ends (one for each line), so that
  // a conversion can set them before the line end as the file does.
  std::vector<display_colours> line_end_colours;
  // The colours in force at the end of the file.
  display_colours final_colours;
  // Whether the last line has a line end of its own.
  bool last_line_ended = false;
  // From the file's SAUCE record, if any: the screen width (80 without
  // one) and whether backgrounds 8-15 are bright (ice) rather than blinking.
  int columns = report_columns;
  bool ice = false;
};

display_document parse_display_file(std::string_view bytes);

// What the file's SAUCE record (if any) tells: the width and ice colours.
void apply_sauce_record(display_document& document, const std::optional<sauce_record>& record);

// The same reading for a file taken in pieces, so that memory holds one
// line at a time: each line goes to `handler` as soon as it ends, with the
// colours in force at its end; a last line without a line end (if it
// shows anything) goes at `finish`, with `ended` false. The SAUCE record
// is not read here: a caller that needs it reads it from the file's end.
using display_line_handler = void (*)(void* context, const display_line& line, display_colours end_colours, bool ended);
// A file taken in pieces cut into segments of whole lines, each up to and
// including its LF (the last, at finish, whatever is left), up to the
// first byte 26: a code or a CR LF never spans two segments, so each reads
// as it does in the whole file. `offset` is where the next segment starts.
class line_segmenter {
 public:
  template <typename handler>
  void take(std::string_view bytes, handler&& on_segment) {
    if (stopped_) return;
    if (const std::size_t end = bytes.find('\x1A'); end != std::string_view::npos) {
      bytes = bytes.substr(0, end);
      stopped_ = true;
    }
    // Whole lines are handed on where they lie; only a line cut by the
    // piece's end is kept over.
    for (std::size_t line_end = bytes.find('\n'); line_end != std::string_view::npos; line_end = bytes.find('\n')) {
      if (pending_.empty()) {
        hand_on(bytes.substr(0, line_end + 1), on_segment);
      } else {
        pending_.append(bytes.substr(0, line_end + 1));
        hand_on(pending_, on_segment);
        pending_.clear();
      }
      bytes.remove_prefix(line_end + 1);
    }
    pending_.append(bytes);
    if (stopped_) finish(on_segment);
  }
  template <typename handler>
  void finish(handler&& on_segment) {
    if (!pending_.empty()) hand_on(pending_, on_segment);
    pending_.clear();
    stopped_ = true;
  }
  bool stopped() const { return stopped_; }
  std::size_t offset() const { return offset_; }

 private:
  template <typename handler>
  void hand_on(std::string_view segment, handler& on_segment) {
    on_segment(segment);
    offset_ += segment.size();
  }

  std::string pending_;  // the bytes of a line not ended yet
  std::size_t offset_ = 0;
  bool stopped_ = false;
};

// A handler that adds each line to the display_document `context` points to.
void collect_line(void* context, const display_line& line, display_colours end_colours, bool ended);

class display_parser {
 public:
  display_parser(display_line_handler handler, void* context) : handler_(handler), context_(context) {}
  // The file's next bytes; what follows a byte 26 is ignored.
  void take(std::string_view bytes);
  // The end of the file.
  void finish();
  // The colours in force at the end of what was taken.
  display_colours final_colours() const { return final_; }
  // Whether a byte 26 ended the file.
  bool stopped() const { return segments_.stopped(); }

 private:
  void read_segment(std::string_view segment);

  display_line_handler handler_;
  void* context_;
  line_segmenter segments_;
  display_line line_;
  display_colours current_;
  display_colours saved_;
  display_colours final_;
  bool finished_ = false;
};

// The file byte by byte as a reader takes it, for checks that need the
// place of each byte: each step is one character, one display code or one
// line end, up to the first byte 26.
struct display_step {
  enum class kind { character, code, line_end };
  kind what = kind::character;
  std::size_t offset = 0;   // of the step's first byte in the file
  std::size_t length = 1;   // bytes taken: 1, 4 for a code, 1 or 2 for a line end
  display_colours colours;  // in force after the step (a character's own colours)
};

class display_reader {
 public:
  explicit display_reader(std::string_view bytes);
  // Reading on from colours carried over from earlier bytes.
  display_reader(std::string_view bytes, display_colours current, display_colours saved);
  display_colours current() const { return current_; }
  display_colours saved() const { return saved_; }
  // The next step; false at the end of the file (the end of the bytes or a
  // byte 26).
  bool next(display_step& step);
  // Skips the bytes from here that can only be characters (none of "@",
  // CR, LF), all in the colours in force; their count.
  std::size_t skip_plain_characters();
  std::size_t offset() const { return at_; }
  // Where the reading stopped: the size of the bytes or the byte 26's offset.
  std::size_t end_offset() const { return end_; }

 private:
  std::string_view bytes_;
  std::size_t end_;
  std::size_t at_ = 0;
  display_colours current_;
  display_colours saved_;
};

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

// The rows a screen `columns` wide shows: each line cut after every
// `columns` characters, an empty line giving one empty row.
std::vector<display_line> wrapped_rows(const display_document& document, int columns);
// The rows of one line.
void wrap_line(const display_line& line, int columns, std::vector<display_line>& rows);

}  // namespace tervalis::view

#endif
