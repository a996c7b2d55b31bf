#include <cerrno>
#include <cstring>

#include "errors/dos_error.h"
#include "files/channel.h"
#include "files/line_scan.h"
#include "os/system_calls.h"

namespace tervalis {

namespace {

// How far back from the end an old end-of-file mark is looked for.
constexpr std::size_t append_search_length = 128;

using line_scan::end_of_file_mark;

}  // namespace

void position_for_appending(const channel& file, std::int64_t size) {
  if (!file.regular_file || size == 0) return;
  std::int64_t tail_start = size > static_cast<std::int64_t>(append_search_length)
                                ? size - static_cast<std::int64_t>(append_search_length)
                                : 0;
  if (system_calls::seek_file(file.descriptor, tail_start, SEEK_SET) < 0) raise_errno(errno);
  char tail[append_search_length];
  std::size_t tail_length = 0;
  while (tail_length < sizeof tail) {
    std::ptrdiff_t got = system_calls::read_file(file.descriptor, tail + tail_length, sizeof tail - tail_length);
    if (got < 0) raise_errno(errno);
    if (got == 0) break;
    tail_length += static_cast<std::size_t>(got);
  }
  const void* mark = std::memchr(tail, end_of_file_mark, tail_length);
  // Without a mark the file was opened to write at its end, whatever
  // others append meanwhile.
  if (mark == nullptr) return;
  // Writing over the mark needs a position of its own.
  if (system_calls::stop_appending(file.descriptor) < 0) raise_errno(errno);
  const std::int64_t position = tail_start + (static_cast<const char*>(mark) - tail);
  if (system_calls::seek_file(file.descriptor, position, SEEK_SET) < 0) raise_errno(errno);
}

}  // namespace tervalis
