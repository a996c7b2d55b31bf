#include "dbfile/read_window.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "os/system_calls.h"

namespace tervalis {

namespace {

constexpr std::size_t window_size = 64 * 1024;

struct read_window {
  int descriptor = -1;        // the file whose position is kept; -1: none
  std::int64_t position = 0;  // where the next read starts
  std::int64_t start = 0;     // the file offset of bytes[0]
  std::size_t length = 0;
  std::unique_ptr<char[]> bytes;
};

// One for the run, as the database is one file.
read_window& window() {
  static read_window the_window;
  return the_window;
}

// Reads into `into` from `offset` on until `count` bytes are there, the file
// ends or a read fails; gives how many came. `at_position` false: plain
// reads from the kernel's position.
std::size_t read_until_full(int descriptor, char* into, std::size_t count, std::int64_t offset, bool at_position) {
  std::size_t filled = 0;
  while (filled < count) {
    const std::ptrdiff_t got = at_position ? system_calls::read_file_at(descriptor, into + filled, count - filled,
                                                                        offset + static_cast<std::int64_t>(filled))
                                           : system_calls::read_file(descriptor, into + filled, count - filled);
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

// The bytes delivered go to the front of the buffer; the rest keep theirs.
void read_plainly(int descriptor, std::string& buffer) {
  std::string delivered(buffer.size(), '\0');
  const std::size_t filled = read_until_full(descriptor, delivered.data(), delivered.size(), 0, false);
  std::copy_n(delivered.begin(), filled, buffer.begin());
}

}  // namespace

void window_file_opened(int descriptor) {
  read_window& current = window();
  current.descriptor = descriptor;
  current.position = 0;
  current.start = 0;
  current.length = 0;
}

void window_file_closed(int descriptor) {
  if (window().descriptor == descriptor) window().descriptor = -1;
}

std::optional<std::int64_t> window_position(int descriptor) {
  if (window().descriptor != descriptor) return std::nullopt;
  return window().position;
}

held_blocks blocks_held_in_window(int descriptor, std::size_t size, std::size_t most) {
  read_window& current = window();
  if (current.descriptor != descriptor || current.position < current.start || size == 0) return {nullptr, 0};
  const auto from = static_cast<std::size_t>(current.position - current.start);
  if (from + size > current.length) return {nullptr, 0};
  const std::size_t count = std::min(most, (current.length - from) / size);
  current.position += static_cast<std::int64_t>(count * size);
  return {current.bytes.get() + from, count};
}

void read_through_window(int descriptor, std::string& buffer) {
  read_window& current = window();
  if (current.descriptor != descriptor) {
    read_plainly(descriptor, buffer);
    return;
  }
  const std::size_t count = buffer.size();
  const auto held_from = static_cast<std::size_t>(current.position - current.start);
  const bool held = current.position >= current.start && held_from + count <= current.length;
  if (!held) {
    if (!current.bytes) current.bytes = std::make_unique<char[]>(window_size);
    const std::ptrdiff_t got =
        system_calls::read_file_at(descriptor, current.bytes.get(), window_size, current.position);
    if (got < 0 && errno == ESPIPE) {
      // No offsets on this file: plain reads from here on.
      current.descriptor = -1;
      read_plainly(descriptor, buffer);
      return;
    }
    current.start = current.position;
    current.length = got < 0 ? 0 : static_cast<std::size_t>(got);
    if (got < 0) return;
    if (current.length < count) {
      // Short of the record: the rest is read as a plain read would, after
      // the bytes this read gave.
      std::string delivered(count, '\0');
      std::memcpy(delivered.data(), current.bytes.get(), current.length);
      const std::size_t filled =
          current.length + read_until_full(descriptor, delivered.data() + current.length, count - current.length,
                                           current.position + static_cast<std::int64_t>(current.length), true);
      std::copy_n(delivered.begin(), filled, buffer.begin());
      current.position += static_cast<std::int64_t>(filled);
      return;
    }
  }
  const auto from = static_cast<std::size_t>(current.position - current.start);
  std::memcpy(buffer.data(), current.bytes.get() + from, count);
  current.position += static_cast<std::int64_t>(count);
}

}  // namespace tervalis
