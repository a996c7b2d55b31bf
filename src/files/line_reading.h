// Line reading on one channel, with every rule of a DOS line reading (see
// channels.h): a CR ends a line, with an LF right after it; an LF alone is
// data, and so is a CR right after such an LF; NUL bytes are dropped; the
// end or a byte 26 ends the file. Common lines (plain bytes, CR LF) are
// taken many at a time by the line-end scanner (line_scan.h).
//
// Internal to files/: the channel table (channels.cpp) runs these on its
// channels. They raise 62 at the end, 54 for the end test on a channel not
// open for reading, 14 for a line past the longest text, and what a failed
// fetch raises.
#ifndef TERVALIS_FILES_LINE_READING_H
#define TERVALIS_FILES_LINE_READING_H

#include <cstdint>
#include <string>
#include <string_view>

#include "files/channel.h"
#include "files/line_marks.h"
#include "files/line_scan.h"
#include "values/text.h"

namespace tervalis {

// The next line into `line` (left as it was when the reading fails).
void read_one_line(channel& file, std::string& line);

// The next line when it is a common one (plain bytes, then CR LF) lying
// among the stored bytes of a channel open for reading: takes it and gives
// its bytes; otherwise takes nothing and gives false. Raises nothing.
// Inline: it is the reading of nearly every line.
inline bool take_stored_common_line(channel& file, std::string_view& line) {
  if (file.next >= file.stored_end) return false;
  const char* begin = file.store.get() + file.next;
  const char* end = file.store.get() + file.stored_end;
  const char* stop = line_scan::find_special_byte(begin, end);
  const auto count = static_cast<std::size_t>(stop - begin);
  // A byte 26 first is no line: the file ends there.
  if (end - stop < 2 || stop[0] != line_scan::carriage_return || stop[1] != line_scan::line_feed ||
      count > max_text_length)
    return false;
  file.next += count + 2;
  reveal(file, file.next - 1);
  file.carriage_return_ended_a_line = true;
  line = std::string_view(begin, count);
  return true;
}

// The next line as read_one_line reads it, seen among the stored bytes when
// it is a common line and else held in `spare`.
void read_one_line_view(channel& file, std::string& spare, std::string_view& line);

// Takes the next line as read_one_line does, keeping none of it.
void skip_one_line(channel& file);

// While fewer than `most` lines are skipped and the end test is false,
// skips a line; gives how many it skipped. With `marks`, notes where every
// K-th of them starts. Counts them in the channel's lines read.
std::int64_t skip_and_mark_lines(channel& file, std::int64_t most, line_marks* marks);

// True when no byte remains or the next byte is 26.
bool end_test(channel& file);

}  // namespace tervalis

#endif
