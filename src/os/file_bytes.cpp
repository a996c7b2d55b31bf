#include "os/file_bytes.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "os/system_calls.h"

namespace tervalis {

bool read_whole_file(const std::string& name, std::string& bytes) {
  const bool standard_input = name == "-";
  const int descriptor = standard_input ? STDIN_FILENO : system_calls::open_file(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  char buffer[65536];
  bool complete = false;
  for (;;) {
    const ssize_t got = system_calls::read_file(descriptor, buffer, sizeof buffer);
    if (got <= 0) {
      complete = got == 0;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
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
      pollfd wait_for_room{descriptor, POLLOUT, 0};
      if (::poll(&wait_for_room, 1, 1000) > 0) continue;
    }
    return false;
  }
  return true;
}

namespace {

bool write_whole(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = system_calls::write_file(descriptor, bytes.data(), bytes.size());
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool replace_file(const std::string& path, std::string_view bytes) {
  // Beside the target, so that the rename stays on one file system.
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  const int descriptor = system_calls::open_file(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  struct stat replaced {};
  bool done = (system_calls::path_status(path.c_str(), &replaced) != 0 ||
               system_calls::change_mode(descriptor, replaced.st_mode & 07777) == 0) &&
              write_whole(descriptor, bytes) && system_calls::sync_file(descriptor) == 0;
  int failure = errno;
  if (system_calls::close_file(descriptor) != 0 && done) {
    done = false;
    failure = errno;
  }
  if (done && system_calls::rename_file(temporary.c_str(), path.c_str()) == 0) return true;
  if (done) failure = errno;
  system_calls::remove_file(temporary.c_str());
  errno = failure;
  return false;
}

}  // namespace tervalis
