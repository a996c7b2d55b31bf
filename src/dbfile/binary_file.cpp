#include "dbfile/binary_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "dbfile/read_window.h"
#include "errors/dos_error.h"
#include "files/dos_path.h"
#include "os/exclusive_lock.h"
#include "os/file_identity.h"
#include "os/system_calls.h"

namespace tervalis {

namespace {

// DOS's five standard handles: never ours to use or to close.
constexpr int last_standard_handle = 4;

// Gives the descriptor up; a failure leaves nothing to do.
void release(int descriptor) { system_calls::close_file(descriptor); }

}  // namespace

void bin_open(std::string_view name, std::int16_t& handle) {
  std::string ignored;
  bin_open(name, handle, ignored);
}

void bin_open(std::string_view name, std::int16_t& handle, std::string& failure) {
  handle = -1;
  // The operating system's reason for the call that just failed.
  const auto system_reason = [&failure] { failure = system_error_text(errno); };
  if (name.empty()) {
    failure = "its name is empty";
    return;
  }
  if (name.size() > bin_longest_name) {
    failure = "its name has more than 78 characters";
    return;
  }
  std::string path;
  if (!try_resolve_dos_path(name, path)) {
    failure = "its name is not a valid file name";
    return;
  }

  // Read-only: the database is only read, and a file the program may not
  // write must still be listed. Non-blocking, so that a FIFO cannot hang the
  // open; the flag is cleared again below. A gateway that holds it without
  // sharing is waited for as a run is.
  const int opened =
      open_shared_with_others(path.c_str(), system_calls::open_intent::reading_without_waiting, run_lock_wait);
  if (opened < 0) return system_reason();

  const std::optional<file_facts> facts = facts_of_descriptor(opened);
  if (!facts || facts->is_directory) {
    if (facts) errno = EISDIR;
    system_reason();
    release(opened);
    return;
  }
  if (system_calls::keep_waiting(opened) != 0) {
    system_reason();
    release(opened);
    return;
  }

  int descriptor = opened;
  if (descriptor <= last_standard_handle) {
    descriptor = system_calls::duplicate_file(opened, last_standard_handle + 1);
    if (descriptor < 0) system_reason();
    release(opened);
    if (descriptor < 0) return;
  }
  if (descriptor > std::numeric_limits<std::int16_t>::max()) {
    failure = "no file handle below 32768 was free";
    release(descriptor);
    return;
  }
  handle = static_cast<std::int16_t>(descriptor);
  window_file_opened(descriptor);
}

std::int32_t bin_length(std::int16_t handle) {
  std::string ignored;
  return bin_length(handle, ignored);
}

std::int32_t bin_length(std::int16_t handle, std::string& failure) {
  const auto system_failure = [&failure] {
    failure = system_error_text(errno);
    return -1;
  };
  std::int64_t position = system_calls::seek_file(handle, 0, SEEK_CUR);
  if (position < 0) return system_failure();
  // Reads from the window leave the kernel's position behind.
  position = window_position(handle).value_or(position);
  const std::int64_t length = system_calls::seek_file(handle, 0, SEEK_END);
  if (length < 0) return system_failure();
  if (system_calls::seek_file(handle, position, SEEK_SET) < 0) return system_failure();
  // A length the 32-bit result cannot hold is no length at all.
  if (length > std::numeric_limits<std::int32_t>::max()) {
    failure = "it is longer than 2 GiB";
    return -1;
  }
  return static_cast<std::int32_t>(length);
}

void bin_read(std::int16_t handle, std::string& buffer) {
  if (buffer.empty()) return;
  read_through_window(handle, buffer);
}

std::string_view bin_read_seen_run(std::int16_t handle, seen_blocks& blocks, std::size_t most) {
  std::string& buffer = blocks.buffer;
  const std::size_t size = buffer.size();
  if (const held_blocks held = blocks_held_in_window(handle, size, most); held.count > 0) {
    blocks.seen = std::string_view(held.bytes + (held.count - 1) * size, size);
    return std::string_view(held.bytes, held.count * size);
  }
  // A short read keeps the bytes it does not reach as the last block had
  // them: the buffer takes them first.
  if (!blocks.seen.empty() && blocks.seen.data() != buffer.data()) blocks.seen.copy(buffer.data(), size);
  bin_read(handle, buffer);
  blocks.seen = buffer;
  return blocks.seen;
}

void bin_close(std::int16_t handle) {
  if (static_cast<std::uint16_t>(handle) <= last_standard_handle) return;
  window_file_closed(handle);
  system_calls::close_file(handle);
}

std::string bin_trim(std::string_view text) { return std::string(bin_trim_view(text)); }

std::string_view bin_trim_view(std::string_view text) {
  const auto is_padding = [](char byte) { return byte == '\0' || byte == ' '; };
  const auto first = std::find_if_not(text.begin(), text.end(), is_padding);
  if (first == text.end()) return {};
  const auto last = std::find_if_not(text.rbegin(), text.rend(), is_padding).base();
  return text.substr(static_cast<std::size_t>(first - text.begin()), static_cast<std::size_t>(last - first));
}

}  // namespace tervalis
