/*
 * Walks a display file a line at a time through display_reader and turns its steps into findings:
 * codes are checked for their digits, characters for what a stricter reader or the screen would
 * make of them, line ends for a missing CR. The state of a line is replaced at its end, while the
 * colours, the file offset and the count of LF ends carry over. Pieces must come in file order,
 * followed by one finish, which settles the two findings that depend on the rest of the file.
 */
#include "view/display_check.h"

#include <algorithm>
#include <cctype>

#include "view/display_file.h"
#include "view/message_text.h"
#include "view/sauce_record.h"

namespace tervalis::view {

namespace {

// The cast is needed because a code page 437 byte above 127 can be negative as a char, and
// std::isalnum is undefined for such values.
bool macro_name_byte(char byte) {
  return std::isalnum(static_cast<unsigned char>(byte)) != 0 || byte == '_' || byte == ':';
}

// Bytes 0 and 255 show as empty cells in code page 437, just as a space does, so equal colours
// hide nothing there.
bool blank(char byte) { return byte == ' ' || byte == '\0' || byte == '\xFF'; }

// Whether "@", a macro name and "@" start at `at` (a line end is no name
// byte, so the pair stays within the line).
bool macro_pair_at(std::string_view bytes, std::size_t at, std::size_t end) {
  std::size_t next = at + 1;
  while (next < end && macro_name_byte(bytes[next])) ++next;
  // At least one name byte is required: "@USER@" is a pair, "@@" is not.
  return next > at + 1 && next < end && bytes[next] == '@';
}

// UTF-8 that a code page 437 file is unlikely to hold by chance.
bool looks_like_utf8(std::string_view bytes, std::size_t at) {
  const std::size_t length = utf8_sequence_length(bytes, at);
  const auto lead = static_cast<unsigned char>(bytes[at]);
  return length >= 3 || (length == 2 && (lead == 0xC2 || lead == 0xC3));
}

// The findings of one line and what a line carries over.
struct line_state {
  std::size_t number = 1;
  std::size_t start = 0;  // offset of its first byte
  // Codes add nothing here, so this can be less than the byte column a finding reports.
  std::size_t width = 0;  // characters so far
  bool wide_found = false;
  bool utf8_found = false;
  bool invisible_found = false;
  bool in_invisible = false;  // the last character was invisible
  bool macro_found = false;
};

}  // namespace

class checker {
 public:
  void take(std::string_view bytes) {
    segments_.take(bytes, [this](std::string_view segment) { read_segment(segment); });
  }

  std::vector<display_finding> finish(std::size_t file_size, std::size_t block_offset) {
    segments_.finish([this](std::string_view segment) { read_segment(segment); });
    // This finding waits until now because its message gives the total. The findings so far are in
    // file order, so a binary search gives its place, after any at the same position.
    if (lf_line_ends_ > 0) {
      findings_.insert(std::upper_bound(findings_.begin(), findings_.end(), first_lf_, earlier),
                       display_finding{first_lf_.line, first_lf_.column,
                                       "line ends with LF alone, not CR LF (" + std::to_string(lf_line_ends_) +
                                           (lf_line_ends_ == 1 ? " line)" : " lines)")});
    }
    check_end_of_file(segments_.offset(), file_size, block_offset);
    return std::move(findings_);
  }

 private:
  // One segment of whole lines: offsets in it are from `base_`.
  void read_segment(std::string_view segment) {
    bytes_ = segment;
    // The segmenter moves its offset on only after this call returns, so here it is still the
    // start of this segment.
    base_ = segments_.offset();
    display_reader reader(segment, current_, saved_);
    display_step step;
    while (reader.next(step)) {
      switch (step.what) {
        case display_step::kind::code:
          check_code(step);
          break;
        case display_step::kind::character:
          check_character(step, reader.end_offset());
          break;
        case display_step::kind::line_end:
          end_line(step);
          break;
      }
    }
    // Each segment gets a new reader, so the colours set or saved here must be handed to the next
    // one.
    current_ = reader.current();
    saved_ = reader.saved();
  }

  static bool earlier(const display_finding& a, const display_finding& b) {
    return a.line < b.line || (a.line == b.line && a.column < b.column);
  }

  // `offset` in the segment.
  void add(std::size_t offset, std::string message) {
    // Both base_ + offset and line_.start count from the start of the file: a step at file offset
    // 105 in a line starting at 100 gets column 6.
    findings_.push_back(display_finding{line_.number, base_ + offset - line_.start + 1, std::move(message)});
  }

  void check_code(const display_step& step) {
    const std::string_view digits = bytes_.substr(step.offset + 2, 2);
    if (std::any_of(digits.begin(), digits.end(), [](char digit) { return digit >= 'a' && digit <= 'f'; })) {
      add(step.offset, "lower-case digit in \"@X" + std::string(digits) + "\": strict readers take only upper case");
    }
  }

  void check_character(const display_step& step, std::size_t end) {
    const char byte = bytes_[step.offset];
    if (byte == '@') check_at_sign(step.offset, end);
    if (looks_like_utf8(bytes_, step.offset) && !line_.utf8_found) {
      line_.utf8_found = true;
      add(step.offset, "UTF-8 bytes, not code page 437");
    }
    // Judged without ice colours, so backgrounds 8-15 count as 0-7: "@X91" shows colour 1 on 1 and
    // is reported, while "@X99" shows 9 on 1 and is not.
    const shown_colours shown = colours_shown(step.colours, false);
    const bool invisible = !blank(byte) && shown.foreground == shown.background;
    if (invisible && !line_.in_invisible && !line_.invisible_found) {
      line_.invisible_found = true;
      add(step.offset, "text in the colour of its background cannot be seen");
    }
    line_.in_invisible = invisible;
    if (++line_.width == static_cast<std::size_t>(report_columns) + 1 && !line_.wide_found) {
      line_.wide_found = true;
      add(step.offset, "line wider than 80 columns");
    }
  }

  void check_at_sign(std::size_t offset, std::size_t end) {
    // The reader takes a complete code as a code step, so an "@X" that arrives as a character
    // lacks its digits.
    if (offset + 1 < end && bytes_[offset + 1] == 'X') {
      add(offset, "\"@X\" without two hexadecimal digits after it");
    } else if (!line_.macro_found && macro_pair_at(bytes_, offset, end)) {
      line_.macro_found = true;
      add(offset, "\"@...@\" would be replaced by a reader that expands macros");
    }
  }

  void end_line(const display_step& step) {
    if (step.length == 1) {
      if (lf_line_ends_++ == 0) first_lf_ = display_finding{line_.number, base_ + step.offset - line_.start + 1, ""};
    }
    // The fields not given here take their defaults, which clears the width and the found flags
    // for the new line.
    line_ = line_state{line_.number + 1, base_ + step.offset + step.length};
  }

  // `end`: where the reading stopped, the file's size or its byte 26.
  void check_end_of_file(std::size_t end, std::size_t file_size, std::size_t block_offset) {
    // No finding when the bytes ran out first, when byte 26 is the last byte, or when the SAUCE
    // block starts right after it: byte 26 at offset 500 with the block at 501 passes.
    if (end >= file_size || end + 1 == file_size || end + 1 == block_offset) return;
    // Here `end` is already a file offset, so the base left by the last segment must not be added
    // to it.
    base_ = 0;
    add(end, "byte 26 before the end: readers stop here");
  }

  line_segmenter segments_;
  std::string_view bytes_;  // the segment being read
  std::size_t base_ = 0;    // its offset in the file
  display_colours current_;
  display_colours saved_;
  std::vector<display_finding> findings_;
  line_state line_;
  std::size_t lf_line_ends_ = 0;
  display_finding first_lf_;
};

std::vector<display_finding> check_display_file(std::string_view bytes) {
  display_check check;
  check.take(bytes);
  return check.finish(bytes.size(), sauce_block_offset(bytes));
}

display_check::display_check() : checker_(std::make_unique<checker>()) {}
// Defined here, where checker is complete, because std::unique_ptr cannot delete a type that is
// only declared, as it is in the header.
display_check::~display_check() = default;
void display_check::take(std::string_view bytes) { checker_->take(bytes); }
std::vector<display_finding> display_check::finish(std::size_t file_size, std::size_t block_offset) {
  return checker_->finish(file_size, block_offset);
}

}  // namespace tervalis::view
