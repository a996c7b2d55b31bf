#include "textio/channels.h"


#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textio/dos_error.h"
#include "textio/dos_path.h"
#include "textio/file_identity.h"
#include "textio/system_calls.h"
#include "textio/text.h"

namespace tervalis {

namespace {

constexpr char carriage_return = 13;
constexpr char line_feed = 10;
constexpr char end_of_file_mark = 26;  // Ctrl-Z
constexpr std::size_t append_search_length = 128;

// Reading fetches this much per call, but hands the bytes out as if through
// the 512-byte buffer (see channel::window_end), so that what a line
// reading sees never depends on the larger fetch.
constexpr std::size_t read_ahead_size = 64 * 1024;

}  // namespace

struct channel {
  open_mode mode = open_mode::reading;
  int descriptor = -1;
  file_identity identity;
  bool regular_file = false;

  // Reading. store[0, stored_end) holds the bytes of the last fetch;
  // store[next] is the next byte to hand out. window_end is where a 512-byte
  // buffer filled in turn from the fetch's start would end once it holds
  // every byte looked at so far: the bytes past it count as not yet read
  // from the file, and are fetched again if this program writes the file
  // meanwhile.
  std::unique_ptr<char[]> store;
  std::size_t next = 0;
  std::size_t window_end = 0;
  std::size_t stored_end = 0;
  off_t stored_end_offset = 0;  // the file offset of store[stored_end]
  bool may_remain = true;       // false once a read found the end

  // Writing and appending.
  std::array<char, channel_buffer_size> output{};
  std::size_t output_fill = 0;
  bool cut_pending = false;  // open for writing: old content not yet discarded
  // The same file has been open for reading on another channel meanwhile;
  // only then must a write look for readers whose read-ahead it outdates.
  bool read_elsewhere = false;
};

namespace {

[[noreturn]] void raise_errno(int error_code) { raise_error(dos_error_for_errno(error_code, false)); }

bool is_special_byte(char byte) {
  return byte == carriage_return || byte == line_feed || byte == end_of_file_mark || byte == '\0';
}

// One bit for each of the 16 bytes at `bytes` that line reading may have to
// look at: every byte up to 26, which takes in CR, LF, NUL and 26 (a tab or
// another control byte then turns out to be plain). `carriage_returns` gets
// the bits of the CRs alone. Lines are scanned many bytes at a time: a NET
// file of a million lines must read in a few hundredths of a second.
unsigned control_bits(const char* bytes, unsigned& carriage_returns, unsigned& line_feeds) {
#if defined(__SSE2__)
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i up_to_26 = _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(end_of_file_mark)), chunk);
  carriage_returns = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(carriage_return))));
  line_feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(line_feed))));
  return static_cast<unsigned>(_mm_movemask_epi8(up_to_26));
#else
  unsigned controls = 0;
  carriage_returns = 0;
  line_feeds = 0;
  for (unsigned index = 0; index < 16; ++index) {
    if (static_cast<unsigned char>(bytes[index]) <= end_of_file_mark) controls |= 1u << index;
    if (bytes[index] == carriage_return) carriage_returns |= 1u << index;
    if (bytes[index] == line_feed) line_feeds |= 1u << index;
  }
  return controls;
#endif
}

// The first byte in [begin, end) that line reading must look at, or end.
const char* find_special_byte(const char* begin, const char* end) {
  const char* position = begin;
  unsigned carriage_returns;
  unsigned line_feeds;
  for (; end - position >= 16; position += 16) {
    for (unsigned controls = control_bits(position, carriage_returns, line_feeds); controls != 0;
         controls &= controls - 1) {
      const char* control = position + std::countr_zero(controls);
      if (is_special_byte(*control)) return control;
    }
  }
  while (position < end && !is_special_byte(*position)) ++position;
  return position;
}

constexpr std::size_t block_size = 64;

// The control bytes (see control_bits) and the CRs among the 64 bytes at
// `bytes`, a bit each.
struct block_bits {
  std::uint64_t controls = 0;
  std::uint64_t carriage_returns = 0;
  std::uint64_t line_feeds = 0;
};

block_bits bits_of_block(const char* bytes) {
  block_bits bits;
  for (unsigned part = 0; part < block_size / 16; ++part) {
    unsigned carriage_returns;
    unsigned line_feeds;
    const unsigned controls = control_bits(bytes + 16 * part, carriage_returns, line_feeds);
    bits.controls |= static_cast<std::uint64_t>(controls) << (16 * part);
    bits.carriage_returns |= static_cast<std::uint64_t>(carriage_returns) << (16 * part);
    bits.line_feeds |= static_cast<std::uint64_t>(line_feeds) << (16 * part);
  }
  return bits;
}

// The number of bits set, without needing an instruction for it.
int bit_count(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// The bits of the block starting at store index `block` that stand at or
// after index `first`.
std::uint64_t bits_from(std::size_t first, std::size_t block) {
  if (first <= block) return ~std::uint64_t{0};
  if (first - block >= block_size) return 0;
  return ~std::uint64_t{0} << (first - block);
}

std::size_t round_up_to_buffer(std::size_t count) {
  return (count + channel_buffer_size - 1) / channel_buffer_size * channel_buffer_size;
}

// Marks store[index] as looked at: the 512-byte buffer holding it has been
// filled.
void reveal(channel& file, std::size_t index) {
  if (index >= file.window_end) file.window_end = std::min(round_up_to_buffer(index + 1), file.stored_end);
}

// Fetches the next bytes once the stored ones are used up; false at the end
// of the file.
bool fetch(channel& file) {
  if (!file.may_remain) return false;
  if (!file.store) file.store = std::make_unique<char[]>(read_ahead_size);
  ssize_t got = system_calls::read_file(file.descriptor, file.store.get(), read_ahead_size);
  if (got < 0) raise_errno(errno);
  file.next = 0;
  file.window_end = 0;
  file.stored_end = static_cast<std::size_t>(got);
  file.stored_end_offset += got;
  if (got == 0) {
    file.may_remain = false;
    return false;
  }
  reveal(file, 0);
  return true;
}

// Makes store[next] available; false at the end of the file.
inline bool next_byte_ready(channel& file) {
  if (file.next < file.stored_end) {
    reveal(file, file.next);
    return true;
  }
  return fetch(file);
}

// This program wrote the file through another channel: the bytes fetched
// beyond the 512-byte buffer may be out of date, so they are fetched again.
void forget_read_ahead(channel& file) {
  if (!file.may_remain || file.stored_end == file.window_end) return;
  off_t window_offset = file.stored_end_offset - static_cast<off_t>(file.stored_end - file.window_end);
  if (system_calls::seek_file(file.descriptor, window_offset, SEEK_SET) < 0) return;
  file.stored_end = file.window_end;
  file.stored_end_offset = window_offset;
}

bool is_directory_missing(const std::string& path) {
  std::string parent = path;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  std::size_t slash = parent.rfind('/');
  if (slash == std::string::npos) return false;  // the current directory
  parent.resize(slash == 0 ? 1 : slash);
  struct stat information;
  return system_calls::path_status(parent.c_str(), &information) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

int open_failure(int error_code, const std::string& path, open_mode mode) {
  bool reading = mode == open_mode::reading;
  if (reading && error_code == ENOENT && is_directory_missing(path)) return path_not_found;
  return dos_error_for_errno(error_code, reading);
}

// Positions a file opened for appending: at the first byte 26 among its last
// 128 bytes, so that text added after an old end-of-file mark is not hidden
// behind it, or at its end.
void position_for_appending(const channel& file, off_t size) {
  if (!file.regular_file || size == 0) return;
  off_t tail_start = size > static_cast<off_t>(append_search_length) ? size - static_cast<off_t>(append_search_length) : 0;
  if (system_calls::seek_file(file.descriptor, tail_start, SEEK_SET) < 0) raise_errno(errno);
  char tail[append_search_length];
  std::size_t tail_length = 0;
  while (tail_length < sizeof tail) {
    ssize_t got = system_calls::read_file(file.descriptor, tail + tail_length, sizeof tail - tail_length);
    if (got < 0) raise_errno(errno);
    if (got == 0) break;
    tail_length += static_cast<std::size_t>(got);
  }
  const void* mark = std::memchr(tail, end_of_file_mark, tail_length);
  off_t position = mark == nullptr ? tail_start + static_cast<off_t>(tail_length)
                                   : tail_start + (static_cast<const char*>(mark) - tail);
  if (system_calls::seek_file(file.descriptor, position, SEEK_SET) < 0) raise_errno(errno);
}

bool channel_number_valid(int number) { return number >= first_channel && number <= last_channel; }

}  // namespace

channel_table::channel_table() = default;

channel_table::~channel_table() {
  for (int number = first_channel; number <= last_channel; ++number) {
    try {
      close(number);
    } catch (const dos_error&) {
      // Nothing can be reported from here.
    }
  }
}

void channel_table::open(std::string_view path, int number, open_mode mode) {
  if (!channel_number_valid(number)) raise_error(bad_file_name_or_number);
  if (channels_[number]) raise_error(file_already_open);
  std::string posix_path = resolve_dos_path(path);

  int flags = O_CLOEXEC;
  switch (mode) {
    case open_mode::reading: flags |= O_RDONLY; break;
    case open_mode::writing: flags |= O_WRONLY | O_CREAT; break;
    case open_mode::appending: flags |= O_RDWR | O_CREAT; break;
  }
  int descriptor = system_calls::open_file(posix_path.c_str(), flags, 0666);
  if (descriptor < 0) raise_error(open_failure(errno, posix_path, mode));

  auto opened = std::make_unique<channel>();
  opened->mode = mode;
  opened->descriptor = descriptor;
  try {
    const std::optional<file_facts> facts = facts_of_descriptor(descriptor);
    if (!facts) raise_error(open_failure(errno, posix_path, mode));
    // Linux opens a directory for reading; DOS refuses it.
    if (facts->is_directory) raise_error(path_file_access_error);
    opened->identity = facts->identity;
    opened->regular_file = facts->is_regular_file;
    for (const auto& other : channels_) {
      if (!other || other->identity != opened->identity) continue;
      if (mode != open_mode::reading) raise_error(file_already_open);
      if (other->mode != open_mode::reading) other->read_elsewhere = true;
    }
    if (mode == open_mode::writing) opened->cut_pending = opened->regular_file;
    if (mode == open_mode::appending) position_for_appending(*opened, facts->size);
  } catch (const dos_error&) {
    system_calls::close_file(descriptor);
    throw;
  }
  channels_[number] = std::move(opened);
}

namespace {

using channel_slots = std::array<std::unique_ptr<channel>, last_channel + 1>;

// Writes the buffer out (cutting the file first when opening for writing
// has not yet done so); 0, or the error number. The buffer is empty
// afterwards either way.
int write_out(channel_slots& channels, channel& file) {
  // A failed write is not tried again: what DOS did not write is lost.
  std::size_t count = std::exchange(file.output_fill, 0);
  bool changed = file.cut_pending || count > 0;
  int error = 0;
  if (file.cut_pending) {
    file.cut_pending = false;
    if (system_calls::truncate_file(file.descriptor, 0) != 0) error = dos_error_for_errno(errno, false);
  }
  if (error == 0 && count > 0) {
    ssize_t written = system_calls::write_file(file.descriptor, file.output.data(), count);
    if (written < 0) {
      error = dos_error_for_errno(errno, false);
    } else if (static_cast<std::size_t>(written) < count) {
      error = disk_full;
    }
  }
  if (changed && file.regular_file && file.read_elsewhere) {
    for (auto& other : channels) {
      if (other && other.get() != &file && other->mode == open_mode::reading && other->identity == file.identity)
        forget_read_ahead(*other);
    }
  }
  return error;
}

channel& open_channel(channel_slots& channels, int number) {
  if (!channel_number_valid(number) || !channels[number]) raise_error(bad_file_name_or_number);
  return *channels[number];
}

}  // namespace

void channel_table::close(int number) {
  if (!channel_number_valid(number)) raise_error(bad_file_name_or_number);
  if (!channels_[number]) return;
  channel& file = *channels_[number];
  int error = file.mode == open_mode::reading ? 0 : write_out(channels_, file);
  if (system_calls::close_file(file.descriptor) != 0 && errno != EINTR && error == 0)
    error = dos_error_for_errno(errno, false);
  channels_[number].reset();
  if (error != 0) raise_error(error);
}

void channel_table::close_all() {
  int first_error = 0;
  for (int number = first_channel; number <= last_channel; ++number) {
    try {
      close(number);
    } catch (const dos_error& failure) {
      if (first_error == 0) first_error = failure.number();
    }
  }
  if (first_error != 0) raise_error(first_error);
}

namespace {

// Where collect_line puts a line's bytes: kept for reading, only counted for
// skipping, so that a skipped line fails at the very byte a read one does.
class kept_line {
 public:
  void add(const char* bytes, std::size_t count) {
    if (text_.size() + count > max_text_length) raise_error(out_of_string_space);
    text_.append(bytes, count);
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

class counted_line {
 public:
  void add(const char*, std::size_t count) {
    if (length_ + count > max_text_length) raise_error(out_of_string_space);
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
      after_stored_line_feed = byte == line_feed;
      continue;
    }
    // A CR ends the line, together with an LF right after it.
    if (next_byte_ready(file) && file.store[file.next] == line_feed) ++file.next;
    break;
  }
}

// The channel's next line when it is the common one: plain bytes, then CR
// LF, all among the stored bytes. Takes it and gives its bytes, or takes
// nothing and gives false. Raises 62 at the end; store[next] is there after.
bool take_common_line(channel& file, std::string_view& line) {
  if (file.mode != open_mode::reading) raise_error(input_past_end_of_file);
  if (!next_byte_ready(file) || file.store[file.next] == end_of_file_mark) raise_error(input_past_end_of_file);
  const char* begin = file.store.get() + file.next;
  const char* end = file.store.get() + file.stored_end;
  const char* stop = find_special_byte(begin, end);
  std::size_t count = static_cast<std::size_t>(stop - begin);
  if (end - stop < 2 || stop[0] != carriage_return || stop[1] != line_feed || count > max_text_length) return false;
  file.next += count + 2;
  reveal(file, file.next - 1);
  line = std::string_view(begin, count);
  return true;
}

void skip_one_line(channel& file) {
  std::string_view line;
  if (take_common_line(file, line)) return;
  counted_line skipped;
  collect_line(file, skipped);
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
  for (std::size_t block = line_start - line_start % block_size;
       !stopped && taken < most && block + block_size <= stored_end; block += block_size) {
    const block_bits bits = bits_of_block(store + block);
    std::uint64_t unseen = bits.controls & bits_from(line_start, block);
    // The common block, taken without a branch per line: its control bytes
    // are CRs each with its LF right after it inside the block (a CR
    // followed by any other control byte is not such a pair). Only its
    // first line can be long.
    const std::uint64_t line_ends = bits.carriage_returns & unseen;
    if ((unseen & ~line_ends) == line_ends << 1 && ((line_ends << 1) & ~bits.line_feeds) == 0 &&
        line_ends >> (block_size - 1) == 0 &&
        bit_count(line_ends) <= most - taken) {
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
  }
  return taken;
}

bool end_test(channel& file) {
  if (file.mode != open_mode::reading) raise_error(bad_file_mode);
  return !next_byte_ready(file) || file.store[file.next] == end_of_file_mark;
}

}  // namespace

std::string channel_table::read_line(int number) {
  channel& file = open_channel(channels_, number);
  std::string_view common;
  if (take_common_line(file, common)) return std::string(common);
  kept_line line;
  collect_line(file, line);
  return line.take();
}

void channel_table::skip_line(int number) { skip_one_line(open_channel(channels_, number)); }

std::int64_t channel_table::skip_lines(int number, std::int64_t most) {
  channel& file = open_channel(channels_, number);
  std::int64_t skipped = 0;
  while (skipped < most && !end_test(file)) {
    std::int64_t taken = take_common_lines(file, most - skipped);
    if (taken == 0) {
      skip_one_line(file);
      taken = 1;
    }
    skipped += taken;
  }
  return skipped;
}

bool channel_table::at_end(int number) { return end_test(open_channel(channels_, number)); }

void channel_table::write_line(int number, std::string_view text) {
  channel& file = open_channel(channels_, number);
  if (file.mode == open_mode::reading) raise_error(bad_file_mode);
  auto put = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      std::size_t count = std::min(bytes.size(), file.output.size() - file.output_fill);
      std::memcpy(file.output.data() + file.output_fill, bytes.data(), count);
      file.output_fill += count;
      bytes.remove_prefix(count);
      if (file.output_fill == file.output.size()) {
        if (int error = write_out(channels_, file); error != 0) raise_error(error);
      }
    }
  };
  put(text);
  put("\r\n");
}

bool channel_table::is_open(int number) const { return channel_number_valid(number) && channels_[number] != nullptr; }

}  // namespace tervalis
