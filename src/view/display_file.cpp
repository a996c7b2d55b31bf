#include "view/display_file.h"

#include <algorithm>
#include <utility>

#include "view/sauce_record.h"

namespace tervalis::view {

namespace {

constexpr char end_of_file = 26;

// Adds a byte to the line's last run, or starts a run when the colours
// changed since.
void append_character(display_line& line, display_colours colours, char byte) {
  if (line.empty() || !(line.back().colours == colours)) {
    line.push_back(display_run{colours, std::string()});
  }
  line.back().text += byte;
}

// The value of one hexadecimal digit (either case), or -1.
int hex_digit_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

}  // namespace

display_reader::display_reader(std::string_view bytes)
    : bytes_(bytes), end_(std::min(bytes.find(end_of_file), bytes.size())) {}

bool display_reader::next(display_step& step) {
  if (at_ >= end_) return false;
  step.offset = at_;
  const char byte = bytes_[at_];
  if (byte == '\n' || (byte == '\r' && at_ + 1 < end_ && bytes_[at_ + 1] == '\n')) {
    step.what = display_step::kind::line_end;
    step.length = byte == '\r' ? 2 : 1;
  } else if (byte == '@' && at_ + 3 < end_ && bytes_[at_ + 1] == 'X' && hex_digit_value(bytes_[at_ + 2]) >= 0 &&
             hex_digit_value(bytes_[at_ + 3]) >= 0) {
    const auto background = static_cast<std::uint8_t>(hex_digit_value(bytes_[at_ + 2]));
    const auto foreground = static_cast<std::uint8_t>(hex_digit_value(bytes_[at_ + 3]));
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
  step.colours = current_;
  at_ += step.length;
  return true;
}

display_document parse_display_file(std::string_view bytes) {
  display_document document;
  display_reader reader(bytes);
  display_line line;
  display_step step;
  while (reader.next(step)) {
    if (step.what == display_step::kind::line_end) {
      document.lines.push_back(std::move(line));
      document.line_end_colours.push_back(step.colours);
      line.clear();
    } else if (step.what == display_step::kind::character) {
      append_character(line, step.colours, bytes[step.offset]);
    }
    document.final_colours = step.colours;
  }
  document.last_line_ended = !document.lines.empty();
  // A last line without a line end still shows.
  if (!line.empty()) {
    document.lines.push_back(std::move(line));
    document.line_end_colours.push_back(document.final_colours);
    document.last_line_ended = false;
  }
  if (const auto record = find_sauce_record(bytes); record && record->data_type == sauce_character_data) {
    if (record->width > 0) document.columns = record->width;
    document.ice = record->ice;
  }
  return document;
}

shown_colours colours_shown(display_colours colours, bool ice) {
  if (colours.background < 8 || ice) {
    return shown_colours{colours.background, colours.foreground, false};
  }
  return shown_colours{colours.background - 8, colours.foreground, true};
}

std::vector<display_line> wrapped_rows(const display_document& document, int columns) {
  std::vector<display_line> rows;
  for (const display_line& line : document.lines) {
    display_line row;
    int used = 0;
    for (const display_run& run : line) {
      std::string_view rest = run.text;
      while (!rest.empty()) {
        if (used == columns) {
          rows.push_back(std::move(row));
          row.clear();
          used = 0;
        }
        const std::size_t fits = std::min(rest.size(), static_cast<std::size_t>(columns - used));
        row.push_back(display_run{run.colours, std::string(rest.substr(0, fits))});
        used += static_cast<int>(fits);
        rest.remove_prefix(fits);
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tervalis::view
