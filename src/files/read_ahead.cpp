/*
 * Fills a channel's store from its descriptor a block at a time, and moves the file position under
 * it. The offset just past the stored bytes is kept in step with the store, since limits and seeks
 * are worked out from it. Lines seen ahead are dropped whenever stored bytes are.
 */
#include <algorithm>
#include <cerrno>
#include <utility>

#include "errors/dos_error.h"
#include "files/channel.h"
#include "os/system_calls.h"

namespace tervalis {

bool fetch(channel& file) {
  if (!file.may_remain) return false;
  if (!file.store) file.store = std::make_unique<char[]>(read_ahead_size);
  std::size_t wanted = read_ahead_size;
  // A negative limit means none. With a limit of 100 and stored bytes ending at 60, 40 are asked
  // for; at the limit nothing is read and the file ends.
  if (file.read_limit >= 0) {
    const std::int64_t left = std::max<std::int64_t>(file.read_limit - file.stored_end_offset, 0);
    wanted = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(read_ahead_size)));
  }
  // A writer that stalls keeps the run (and its locks) waiting: say so once.
  if (file.slow_input_notice && wanted != 0 &&
      system_calls::wait_for_input(file.descriptor, slow_input_notice_milliseconds) == 0) {
    std::exchange(file.slow_input_notice, nullptr)();
  }
  std::ptrdiff_t got = wanted == 0 ? 0 : system_calls::read_file(file.descriptor, file.store.get(), wanted);
  if (got < 0) raise_errno(errno);
  drop_lines_seen_ahead(file);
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

void forget_read_ahead(channel& file) {
  if (!file.may_remain || file.stored_end == file.window_end) return;
  // With stored_end 4096, window_end 1000 and an end offset of 4096, this gives 1000. Where
  // seeking fails, as on a pipe, the bytes stay stored: they could not be read again.
  std::int64_t window_offset = file.stored_end_offset - static_cast<std::int64_t>(file.stored_end - file.window_end);
  if (system_calls::seek_file(file.descriptor, window_offset, SEEK_SET) < 0) return;
  drop_lines_seen_ahead(file);
  file.stored_end = file.window_end;
  file.stored_end_offset = window_offset;
}

bool start_reading_at(channel& file, std::int64_t offset) {
  if (system_calls::seek_file(file.descriptor, offset, SEEK_SET) < 0) return false;
  drop_lines_seen_ahead(file);
  file.next = 0;
  file.window_end = 0;
  file.stored_end = 0;
  file.stored_end_offset = offset;
  file.may_remain = true;
  return true;
}

}  // namespace tervalis
