#include "os/file_bytes.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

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
  replacing_file file(path);
  return file.open() && file.write(bytes) && file.commit();
}

// Written out in pieces of this size.
constexpr std::size_t replacing_buffer_size = 64 * 1024;

replacing_file::replacing_file(std::string path) : path_(std::move(path)) {}

replacing_file::~replacing_file() {
  if (descriptor_ >= 0) system_calls::close_file(descriptor_);
  if (!temporary_.empty() && !committed_) system_calls::remove_file(temporary_.c_str());
}

bool replacing_file::failed() {
  failure_ = errno == 0 ? EIO : errno;
  return false;
}

bool replacing_file::refused() const {
  errno = failure_ != 0 ? failure_ : EBADF;
  return false;
}

bool replacing_file::open() {
  if (failure_ != 0) return refused();
  // Beside the target, so that the rename stays on one file system.
  temporary_ = path_ + ".tmp" + std::to_string(::getpid());
  descriptor_ = system_calls::open_file(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor_ < 0) {
    temporary_.clear();
    return failed();
  }
  // A file it replaces keeps its permissions.
  struct stat replaced {};
  if (system_calls::path_status(path_.c_str(), &replaced) == 0 &&
      system_calls::change_mode(descriptor_, replaced.st_mode & 07777) != 0) {
    return failed();
  }
  return true;
}

bool replacing_file::flush() {
  if (!write_whole(descriptor_, buffer_)) return failed();
  buffer_.clear();
  return true;
}

bool replacing_file::write(std::string_view bytes) {
  if (failure_ != 0 || descriptor_ < 0) return refused();
  buffer_.append(bytes);
  return buffer_.size() < replacing_buffer_size || flush();
}

bool replacing_file::start_over() {
  if (failure_ != 0 || descriptor_ < 0) return refused();
  buffer_.clear();
  if (system_calls::truncate_file(descriptor_, 0) != 0 || system_calls::seek_file(descriptor_, 0, SEEK_SET) != 0) {
    return failed();
  }
  return true;
}

bool replacing_file::commit() {
  if (failure_ != 0 || descriptor_ < 0) return refused();
  if (!flush() || system_calls::sync_file(descriptor_) != 0) return failed();
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (system_calls::close_file(descriptor) != 0) return failed();
  if (system_calls::rename_file(temporary_.c_str(), path_.c_str()) != 0) return failed();
  committed_ = true;
  return true;
}

}  // namespace tervalis
