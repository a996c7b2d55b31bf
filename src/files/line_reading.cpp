#include "files/line_reading.h"

#include <algorithm>
#include <utility>

#include "errors/dos_error.h"
#include "files/channel_failures.h"
#include "files/line_scan.h"
#include "values/text.h"

namespace tervalis {

using namespace line_scan;

namespace {

constexpr const char* too_long_a_line = "the line is longer than 32767 bytes";

// Where collect_line puts a line's bytes: kept for reading, only counted for
// skipping, so that a skipped line fails at the very byte a read one does.
class kept_line {
 public:
  void add(const char* bytes, std::size_t count) {
    if (text_.size() + count > max_text_length) raise_error(out_of_string_space, too_long_a_line);
    text_.append(bytes, count);
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

class counted_line {
 public:
  void add(const char*, std::size_t count) {
    if (length_ + count > max_text_length) raise_error(out_of_string_space, too_long_a_line);
    length_ += count;
  }

 private:
  std::size_t length_ = 0;
};

// Line reading with every rule (NUL, LF as data, a line over the longest
// text, the end of the stored bytes); store[next] is there and is not 26.
template <typename line_sink>
void collect_line(channel& file, line_sink& line) {
  // A CR directly after a line feed kept as data is data too.
  bool after_stored_line_feed = false;
  while (next_byte_ready(file)) {
    const char* begin = file.store.get() + file.next;
    const char* end = file.store.get() + file.stored_end;
    const char* stop = find_special_byte(begin, end);
    std::size_t count = static_cast<std::size_t>(stop - begin);
    if (count > 0) {
      line.add(begin, count);
      after_stored_line_feed = false;
      file.next += count;
    }
    if (stop == end) {
      reveal(file, file.stored_end - 1);
      continue;
    }
    reveal(file, file.next);
    char byte = *stop;
    if (byte == end_of_file_mark) break;  // stays unread: the file ends here
    ++file.next;
    if (byte == '\0') {
      // Dropped; a crash can leave whole files of them.
      while (file.next < file.stored_end && file.store[file.next] == '\0') ++file.next;
      reveal(file, file.next - 1);
      continue;
    }
    if (byte == line_feed || after_stored_line_feed) {
      line.add(&byte, 1);
      if (byte == line_feed) file.line_feed_as_data = true;
      after_stored_line_feed = byte == line_feed;
      continue;
    }
    // A CR ends the line, together with an LF right after it.
    file.carriage_return_ended_a_line = true;
    if (next_byte_ready(file) && file.store[file.next] == line_feed) ++file.next;
    break;
  }
}

// The line at store[next] (which is there and is not 26) when it is the
// common one: plain bytes, then CR LF, all among the stored bytes. Takes it
// and gives its bytes, or takes nothing and gives false.
bool take_stored_common_line(channel& file, std::string_view& line) {
  const char* begin = file.store.get() + file.next;
  const char* end = file.store.get() + file.stored_end;
  const char* stop = find_special_byte(begin, end);
  std::size_t count = static_cast<std::size_t>(stop - begin);
  if (end - stop < 2 || stop[0] != carriage_return || stop[1] != line_feed || count > max_text_length) return false;
  file.next += count + 2;
  reveal(file, file.next - 1);
  file.carriage_return_ended_a_line = true;
  line = std::string_view(begin, count);
  return true;
}

// As take_stored_common_line; raises 62 at the end, and store[next] is
// there after.
bool take_common_line(channel& file, std::string_view& line) {
  if (file.mode != open_mode::reading) raise_error(input_past_end_of_file);
  if (!next_byte_ready(file) || file.store[file.next] == end_of_file_mark) raise_error(input_past_end_of_file);
  return take_stored_common_line(file, line);
}

// Takes whole common lines from the stored bytes, at most `most`, and gives
// how many: plain bytes, CR LF, no longer than the longest text. Stops
// before any other line (and near the end of the stored bytes), which
// skip_one_line then takes with every rule. A block of 64 bytes is looked
// at in one go, so a line costs little beyond its bytes. store[next] is
// there and is not 26.
std::int64_t take_common_lines(channel& file, std::int64_t most) {
  const char* store = file.store.get();
  const std::size_t stored_end = file.stored_end;
  std::size_t line_start = file.next;
  std::int64_t taken = 0;
  bool stopped = false;
  const bool wide = line_scan_uses_wide();
  for (std::size_t block = line_start - line_start % block_size;
       !stopped && taken < most && block + block_size <= stored_end; block += block_size) {
    if (wide) {
      // The common blocks in one go; the first other block is looked at
      // below.
      const common_blocks run =
          wide_take_common_blocks(store, block, stored_end, line_start, most - taken, max_text_length);
      block = run.block;
      line_start = run.line_start;
      taken += run.taken;
      if (taken >= most || block + block_size > stored_end) break;
    }
    const block_bits bits = bits_of_block(store + block);
    std::uint64_t unseen = bits.controls & bits_from(line_start, block);
    // The common block, taken without a branch per line: its control bytes
    // are CRs each with its LF right after it inside the block (a CR
    // followed by any other control byte is not such a pair). Only its
    // first line can be long.
    const std::uint64_t line_ends = bits.carriage_returns & unseen;
    if ((unseen & ~line_ends) == line_ends << 1 && ((line_ends << 1) & ~bits.line_feeds) == 0 &&
        line_ends >> (block_size - 1) == 0 && bit_count(line_ends) <= most - taken) {
      if (line_ends == 0) continue;
      if (block + static_cast<std::size_t>(std::countr_zero(line_ends)) - line_start > max_text_length) break;
      taken += bit_count(line_ends);
      line_start = block + block_size + 1 - static_cast<std::size_t>(std::countl_zero(line_ends));
      continue;
    }
    for (; unseen != 0 && taken < most; unseen &= unseen - 1) {
      const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(unseen));
      if (at < line_start || !is_special_byte(store[at])) continue;
      const bool common_end = store[at] == carriage_return && at + 1 < stored_end && store[at + 1] == line_feed &&
                              at - line_start <= max_text_length;
      if (!common_end) {
        stopped = true;
        break;
      }
      line_start = at + 2;
      ++taken;
    }
  }
  if (taken > 0) {
    file.next = line_start;
    reveal(file, line_start - 1);
    file.carriage_return_ended_a_line = true;
  }
  return taken;
}

}  // namespace

void skip_one_line(channel& file) {
  std::string_view line;
  if (take_common_line(file, line)) return;
  counted_line skipped;
  collect_line(file, skipped);
}

bool end_test(channel& file) {
  if (file.mode != open_mode::reading) raise_error(bad_file_mode);
  return !next_byte_ready(file) || file.store[file.next] == end_of_file_mark;
}

std::int64_t skip_and_mark_lines(channel& file, std::int64_t most, line_marks* marks) {
  std::int64_t skipped = 0;
  while (skipped < most && !end_test(file)) {
    std::int64_t limit = most - skipped;
    if (marks != nullptr) {
      // Taken in groups that end at the next line to mark.
      if (skipped == marks->next_line()) marks->add(next_byte_offset(file));
      limit = std::min(limit, marks->next_line() - skipped);
    }
    std::int64_t taken = take_common_lines(file, limit);
    if (taken == 0) {
      skip_one_line(file);
      taken = 1;
    }
    skipped += taken;
    file.lines_read += taken;
  }
  return skipped;
}

bool take_ready_common_line_seeing_ahead(channel& file, std::string_view& line) {
  // Whatever the general reading would first fetch, raise or look at
  // byte by byte is left to it.
  if (file.mode != open_mode::reading || file.next >= file.stored_end || file.store[file.next] == end_of_file_mark)
    return false;
  file.ahead_count = static_cast<std::uint32_t>(see_common_line_ends(
      file.store.get(), file.next, file.stored_end, file.ahead_ends.data(), file.ahead_ends.size(), max_text_length));
  file.ahead_taken = 0;
  file.ahead_from = file.next;
  if (file.ahead_count > 0) return take_line_seen_ahead(file, line);
  // The line runs into the last bytes stored, which no block holds whole.
  return take_stored_common_line(file, line);
}

void read_one_line(channel& file, std::string& line) {
  std::string_view common;
  if (take_common_line(file, common)) {
    line.assign(common);
    return;
  }
  kept_line collected;
  collect_line(file, collected);
  line = collected.take();
}

}  // namespace tervalis
