/*
 * Reads a file or standard input whole into memory and writes bytes out in full, looping because
 * one system call may move only part of them.
 */
#include "terminal/file_bytes.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "textio/system_calls.h"

namespace tervalis {

bool read_whole_file(const std::string& name, std::string& bytes) {
  const bool standard_input = name == "-";
  const int descriptor =
      standard_input ? STDIN_FILENO : system_calls::open_file(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  char buffer[65536];
  bool complete = false;
  for (;;) {
    const ssize_t got = system_calls::read_file(descriptor, buffer, sizeof buffer);
    if (got <= 0) {
      complete = got == 0;
      break;
    }
    // Appended without clearing first, so after a failed read `bytes` still holds what arrived
    // before it.
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  // Closing may change errno, so the value left by the read is put back for the caller.
  const int read_error = errno;
  if (!standard_input) system_calls::close_file(descriptor);
  errno = read_error;
  return complete;
}

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A full non-blocking descriptor gets up to 1000 ms per wait; a timeout returns false, with
      // earlier bytes already written.
      pollfd wait_for_room{descriptor, POLLOUT, 0};
      if (::poll(&wait_for_room, 1, 1000) > 0) continue;
    }
    return false;
  }
  return true;
}

}  // namespace tervalis
