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

namespace tervalis {

// The next line into `line` (left as it was when the reading fails).
void read_one_line(channel& file, std::string& line);

// The next line when it is a common one (plain bytes, then CR LF, among the
// bytes fetched already): takes it as read_one_line would and gives a view
// of its bytes in the store (good until the next fetch), and true.
// Otherwise takes nothing and gives false, also at the end and on a
// channel not open for reading; it never fetches and never raises, so that
// read_one_line then does exactly what it would have done. The common
// lines ahead are seen many at a time, and each is then taken with no
// search of its own.
bool take_ready_common_line(channel& file, std::string_view& line);

// Takes the next of the common lines seen ahead (there is one, starting at
// store[next]), as take_ready_common_line takes a line.
inline bool take_line_seen_ahead(channel& file, std::string_view& line) {
  const std::size_t end = file.ahead_ends[file.ahead_taken++];
  line = std::string_view(file.store.get() + file.next, end - file.next);
  file.next = end + 2;
  file.ahead_from = file.next;
  reveal(file, end + 1);
  file.carriage_return_ended_a_line = true;
  return true;
}

// take_ready_common_line when no line seen ahead starts at store[next]:
// sees the lines ahead first.
bool take_ready_common_line_seeing_ahead(channel& file, std::string_view& line);

inline bool take_ready_common_line(channel& file, std::string_view& line) {
  if (file.ahead_taken < file.ahead_count && file.ahead_from == file.next) return take_line_seen_ahead(file, line);
  return take_ready_common_line_seeing_ahead(file, line);
}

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
