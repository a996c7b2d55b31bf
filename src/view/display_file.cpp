/*
 * Turns the bytes of a display file into lines of coloured runs and cuts those lines into screen
 * rows. display_reader recognises one step at a time and keeps the current and saved colours;
 * display_parser runs a reader over each segment of whole lines, gathers the runs and passes each
 * finished line to its handler. The colours are copied into each new reader and back out
 * afterwards, so segments must be read in order. The final colours are complete only after finish.
 */
#include "view/display_file.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tervalis::view {

namespace {

constexpr char end_of_file = 26;

// Adds characters to the line's last run, or starts a run when the colours
// changed since.
void append_characters(display_line& line, display_colours colours, std::string_view characters) {
  // Joining equal colours keeps neighbouring runs different even when a code changes nothing:
  // "@X1FA@X1FB" gives one run "AB". Callers must pass at least one character, or an empty run
  // could arise.
  if (line.empty() || !(line.back().colours == colours)) {
    line.push_back(display_run{colours, std::string()});
  }
  line.back().text += characters;
}

// The value of one hexadecimal digit (either case), or -1.
int hex_digit_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

}  // namespace

// Without a byte 26, find returns npos, the largest size, and the minimum becomes the size of the
// bytes.
display_reader::display_reader(std::string_view bytes)
    : bytes_(bytes), end_(std::min(bytes.find(end_of_file), bytes.size())) {}

display_reader::display_reader(std::string_view bytes, display_colours current, display_colours saved)
    : display_reader(bytes) {
  current_ = current;
  saved_ = saved;
}

std::size_t display_reader::skip_plain_characters() {
  // The bytes that may start something other than a character.
  static constexpr auto may_start_more = [] {
    std::array<bool, 256> table{};
    table['@'] = table['\r'] = table['\n'] = true;
    return table;
  }();
  const std::size_t from = at_;
  // Unsigned, so that bytes above 127 index the table's upper half instead of becoming negative.
  const auto* bytes = reinterpret_cast<const unsigned char*>(bytes_.data());
  while (at_ < end_ && !may_start_more[bytes[at_]]) ++at_;
  return at_ - from;
}

bool display_reader::next(display_step& step) {
  if (at_ >= end_) return false;
  step.offset = at_;
  const char byte = bytes_[at_];
  // A CR without an LF right after it fails this test and falls through to the character case.
  if (byte == '\n' || (byte == '\r' && at_ + 1 < end_ && bytes_[at_ + 1] == '\n')) {
    step.what = display_step::kind::line_end;
    step.length = byte == '\r' ? 2 : 1;
  } else if (byte == '@' && at_ + 3 < end_ && bytes_[at_ + 1] == 'X' && hex_digit_value(bytes_[at_ + 2]) >= 0 &&
             hex_digit_value(bytes_[at_ + 3]) >= 0) {
    const auto background = static_cast<std::uint8_t>(hex_digit_value(bytes_[at_ + 2]));
    const auto foreground = static_cast<std::uint8_t>(hex_digit_value(bytes_[at_ + 3]));
    // These two pairs are commands, so neither can be set as colours. There is one saved pair: a
    // second "@X00" overwrites it, while "@XFF" leaves it in place and can be repeated. Any other
    // code sets its digits directly, as "@X1F" gives background 1 and foreground 15.
    if (background == 0 && foreground == 0) {
      saved_ = current_;
    } else if (background == 15 && foreground == 15) {
      current_ = saved_;
    } else {
      current_ = display_colours{background, foreground};
    }
    step.what = display_step::kind::code;
    step.length = 4;
  } else {
    step.what = display_step::kind::character;
    step.length = 1;
  }
  // Taken after the code is applied, so a code step reports the colours it brings in.
  step.colours = current_;
  at_ += step.length;
  return true;
}

void display_parser::take(std::string_view bytes) {
  const bool was_stopped = segments_.stopped();
  segments_.take(bytes, [this](std::string_view segment) { read_segment(segment); });
  // Byte 26 ends the file at once, so an unended last line reaches the handler now. A later finish
  // by the caller then does nothing.
  if (!was_stopped && segments_.stopped()) finish();
}

void display_parser::finish() {
  if (finished_) return;
  finished_ = true;
  segments_.finish([this](std::string_view segment) { read_segment(segment); });
  // A last line without a line end still shows.
  if (!line_.empty()) {
    // Each line end clears line_, so text is left here only from an unended line. A last line of
    // codes alone makes no call, yet still counts in final_.
    handler_(context_, line_, final_, false);
    line_.clear();
  }
}

void display_parser::read_segment(std::string_view segment) {
  display_reader reader(segment, current_, saved_);
  display_step step;
  for (;;) {
    // Most bytes are plain text: taken a run at a time.
    const std::size_t from = reader.offset();
    if (const std::size_t plain = reader.skip_plain_characters(); plain > 0) {
      append_characters(line_, reader.current(), segment.substr(from, plain));
      final_ = reader.current();
    }
    if (!reader.next(step)) break;
    if (step.what == display_step::kind::line_end) {
      // The line is cleared right after the call, so a handler must copy what it wants to keep, as
      // collect_line does.
      handler_(context_, line_, step.colours, true);
      line_.clear();
    } else if (step.what == display_step::kind::character) {
      // What arrives here is an "@" that starts no code or a lone CR; it joins the run before it
      // if the colours agree.
      append_characters(line_, step.colours, segment.substr(step.offset, 1));
    }
    final_ = step.colours;
  }
  current_ = reader.current();
  saved_ = reader.saved();
}

void apply_sauce_record(display_document& document, const std::optional<sauce_record>& record) {
  // Other data types are ignored, and a width of 0 leaves the columns as they were.
  if (record && record->data_type == sauce_character_data) {
    if (record->width > 0) document.columns = record->width;
    document.ice = record->ice;
  }
}

void collect_line(void* context, const display_line& line, display_colours end_colours, bool ended) {
  auto& into = *static_cast<display_document*>(context);
  into.lines.push_back(line);
  into.line_end_colours.push_back(end_colours);
  into.last_line_ended = ended;
}

display_document parse_display_file(std::string_view bytes) {
  display_document document;
  display_parser parser(collect_line, &document);
  parser.take(bytes);
  parser.finish();
  document.final_colours = parser.final_colours();
  // The record is looked for in the whole of the bytes, since the parser stops at byte 26 and does
  // not see what follows.
  apply_sauce_record(document, find_sauce_record(bytes));
  return document;
}

shown_colours colours_shown(display_colours colours, bool ice) {
  if (colours.background < 8 || ice) {
    return shown_colours{colours.background, colours.foreground, false};
  }
  // Background 9 becomes 1 with blinking here; in ice mode it stays 9 and is steady.
  return shown_colours{colours.background - 8, colours.foreground, true};
}

// `columns` must be at least 1: with 0 no character would ever fit and the loop would not end.
void wrap_line(const display_line& line, int columns, std::vector<display_line>& rows) {
  display_line row;
  int used = 0;
  for (const display_run& run : line) {
    std::string_view rest = run.text;
    while (!rest.empty()) {
      // A row is closed only when more text is waiting, so 80 characters at 80 columns give one
      // row with no empty one after it, and 170 give rows of 80, 80 and 10.
      if (used == columns) {
        rows.push_back(std::move(row));
        row.clear();
        used = 0;
      }
      const std::size_t fits = std::min(rest.size(), static_cast<std::size_t>(columns - used));
      // A run that crosses the edge is split, and each part keeps its colours.
      row.push_back(display_run{run.colours, std::string(rest.substr(0, fits))});
      used += static_cast<int>(fits);
      rest.remove_prefix(fits);
    }
  }
  rows.push_back(std::move(row));
}

std::vector<display_line> wrapped_rows(const display_document& document, int columns) {
  std::vector<display_line> rows;
  for (const display_line& line : document.lines) wrap_line(line, columns, rows);
  return rows;
}

}  // namespace tervalis::view
