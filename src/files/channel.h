// One open channel and its read-ahead window. Internal to files/: the
// channel table (channels.h) owns the channels; the line reading, the
// append positioning and the read-ahead work on one.
//
// Reading fetches 64 KiB per call but hands the bytes out as if through
// the 512-byte buffer, so that what a line reading sees never depends on
// the larger fetch; a write through another channel makes the bytes beyond
// that buffer be fetched again. Fetching raises the file layer's numbered
// error for a failed read.
#ifndef TERVALIS_FILES_CHANNEL_H
#define TERVALIS_FILES_CHANNEL_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "errors/error_context.h"
#include "files/channel_basics.h"
#include "os/file_identity.h"

namespace tervalis {

inline constexpr std::size_t read_ahead_size = 64 * 1024;
// A store index fits in 16 bits (ahead_ends below).
static_assert(read_ahead_size <= 65536);

struct channel {
  open_mode mode = open_mode::reading;
  int descriptor = -1;
  file_identity identity;
  bool regular_file = false;
  file_facts facts_at_open;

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
  std::int64_t stored_end_offset = 0;  // the file offset of store[stored_end]
  bool may_remain = true;              // false once a read found the end
  // The file offset reading stops at, as if the file ended there; -1: none.
  std::int64_t read_limit = -1;
  // Common lines seen ahead among the stored bytes, handed out one by one
  // (take_ready_common_line): the store indices of their CRs, those from
  // ahead_taken on still to come, the first of them starting at
  // ahead_from. Seeing them reads and reveals nothing; each fetch, seek
  // and forgetting of the read-ahead drops them.
  std::array<std::uint16_t, 64> ahead_ends{};
  std::uint32_t ahead_count = 0;
  std::uint32_t ahead_taken = 0;
  std::size_t ahead_from = 0;
  // A FIFO or device: told once when nothing comes from it for a while.
  std::function<void()> slow_input_notice;

  // Writing and appending: output[0, output_fill) waits to be written,
  // less than the 512-byte buffer of it between operations.
  std::array<char, channel_output_size> output{};
  std::size_t output_fill = 0;
  bool cut_pending = false;  // open for writing: old content not yet discarded
  // The same file has been open for reading on another channel meanwhile;
  // only then must a write look for readers whose read-ahead it outdates.
  bool read_elsewhere = false;

  // What a failure on the channel is told with.
  std::string name_as_written;
  std::string resolved_path;
  file_role role;
  std::int64_t lines_read = 0;  // handed out or skipped
  // Reading: whether a line kept a line feed as data and whether a CR ended
  // a line, so far; whether a file of line feeds alone was noticed.
  bool line_feed_as_data = false;
  bool carriage_return_ended_a_line = false;
  bool line_ends_noticed = false;
};

inline std::size_t round_up_to_buffer(std::size_t count) {
  return (count + channel_buffer_size - 1) / channel_buffer_size * channel_buffer_size;
}

// Marks store[index] as looked at: the 512-byte buffer holding it has been
// filled.
inline void reveal(channel& file, std::size_t index) {
  if (index >= file.window_end) file.window_end = std::min(round_up_to_buffer(index + 1), file.stored_end);
}

// Drops the common lines seen ahead: the stored bytes change or go.
inline void drop_lines_seen_ahead(channel& file) { file.ahead_count = file.ahead_taken = 0; }

// Fetches the next bytes once the stored ones are used up; false at the end
// of the file.
bool fetch(channel& file);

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
// A seek that fails leaves the window as it is.
void forget_read_ahead(channel& file);

// Starts the reading at byte `offset` of the file; false when the seek
// failed (the channel reads on as before).
bool start_reading_at(channel& file, std::int64_t offset);

// The file offset of store[next].
inline std::int64_t next_byte_offset(const channel& file) {
  return file.stored_end_offset - static_cast<std::int64_t>(file.stored_end - file.next);
}

// Positions a file opened for appending (with O_APPEND): at the first byte
// 26 among its last 128 bytes, so that text added after an old end-of-file
// mark is not hidden behind it (O_APPEND then goes), or else at its end at
// every write. Raises the numbered error of a failed seek, read or fcntl.
void position_for_appending(const channel& file, std::int64_t size);

}  // namespace tervalis

#endif
