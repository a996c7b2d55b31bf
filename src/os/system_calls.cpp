#include "os/system_calls.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/statfs.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#ifdef TERVALIS_IO_FAULTS
#include <cstring>
#endif

namespace tervalis::system_calls {

#ifdef TERVALIS_IO_FAULTS
namespace {

// The names a test may give in TERVALIS_FAIL_ERRNO instead of a number.
struct errno_name {
  const char* name;
  int value;
};

constexpr errno_name errno_names[] = {
    {"EIO", EIO},         {"ENOSPC", ENOSPC},
    {"EDQUOT", EDQUOT},   {"EFBIG", EFBIG},
    {"EACCES", EACCES},   {"EPERM", EPERM},
    {"ENOENT", ENOENT},   {"ENOTDIR", ENOTDIR},
    {"EISDIR", EISDIR},   {"EROFS", EROFS},
    {"EMFILE", EMFILE},   {"ENFILE", ENFILE},
    {"ETXTBSY", ETXTBSY}, {"ENAMETOOLONG", ENAMETOOLONG},
    {"ELOOP", ELOOP},     {"EBADF", EBADF},
    {"EINVAL", EINVAL},   {"EPIPE", EPIPE},
    {"EAGAIN", EAGAIN},   {"ENOMEM", ENOMEM},
    {"ENXIO", ENXIO},     {"ENODEV", ENODEV},
    {"EBUSY", EBUSY},     {"ETIMEDOUT", ETIMEDOUT},
};

long positive_number(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value <= 0) return 0;
  return value;
}

int errno_from_text(const char* text) {
  if (long number = positive_number(text); number > 0) return static_cast<int>(number);
  if (text != nullptr) {
    for (const errno_name& entry : errno_names) {
      if (std::strcmp(entry.name, text) == 0) return entry.value;
    }
  }
  return EIO;
}

// What the test asked for, read from the environment at the first call.
// The seam is process-wide by nature: it stands in for the operating
// system, which is process-wide too.
struct fault_plan {
  long fail_at = 0;  // 0: never fail
  int error = EIO;
  long counted = 0;
};

fault_plan& plan() {
  static fault_plan the_plan = [] {
    fault_plan made;
    made.fail_at = positive_number(std::getenv("TERVALIS_FAIL_AT"));
    made.error = errno_from_text(std::getenv("TERVALIS_FAIL_ERRNO"));
    return made;
  }();
  return the_plan;
}

// Counts one call; true when this is the one that must fail (errno set).
bool fault_now() {
  fault_plan& current = plan();
  ++current.counted;
  if (current.counted != current.fail_at) return false;
  errno = current.error;
  return true;
}

}  // namespace

long calls_counted() { return plan().counted; }
#else
namespace {
constexpr bool fault_now() { return false; }
}  // namespace

long calls_counted() { return 0; }
#endif

namespace {

// Repeats a call that a signal interrupted.
template <typename call>
auto retried_on_interrupt(call made) {
  decltype(made()) result;
  do {
    result = made();
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace

int open_file(const char* path, int flags, mode_t mode) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::open(path, flags, mode); });
}

ssize_t read_file(int descriptor, void* buffer, size_t count) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::read(descriptor, buffer, count); });
}

int wait_for_input(int descriptor, int milliseconds) {
  if (fault_now()) return -1;
  pollfd input{descriptor, POLLIN, 0};
  return retried_on_interrupt([&] { return ::poll(&input, 1, milliseconds); });
}

ssize_t write_file(int descriptor, const void* buffer, size_t count) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::write(descriptor, buffer, count); });
}

// Not retried: on Linux the descriptor is gone even when close reports
// EINTR, and a retry could close a descriptor opened meanwhile.
int close_file(int descriptor) {
  if (fault_now()) return -1;
  return ::close(descriptor);
}

off_t seek_file(int descriptor, off_t offset, int whence) {
  if (fault_now()) return -1;
  return ::lseek(descriptor, offset, whence);
}

int truncate_file(int descriptor, off_t length) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::ftruncate(descriptor, length); });
}

int descriptor_status(int descriptor, struct stat* information) {
  if (fault_now()) return -1;
  return ::fstat(descriptor, information);
}

int path_status(const char* path, struct stat* information) {
  if (fault_now()) return -1;
  return ::stat(path, information);
}

int link_status(const char* path, struct stat* information) {
  if (fault_now()) return -1;
  return ::lstat(path, information);
}

int control_file(int descriptor, int command, int argument) {
  if (fault_now()) return -1;
  return ::fcntl(descriptor, command, argument);
}

int control_file(int descriptor, int command, void* argument) {
  if (fault_now()) return -1;
  return ::fcntl(descriptor, command, argument);
}

bool is_terminal(int descriptor) {
  if (fault_now()) return false;
  return ::isatty(descriptor) == 1;
}

int lock_file(int descriptor, int operation) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::flock(descriptor, operation); });
}

DIR* open_directory(const char* path) {
  if (fault_now()) return nullptr;
  return ::opendir(path);
}

const dirent* read_directory(DIR* listing) {
  if (fault_now()) return nullptr;
  return ::readdir(listing);
}

bool current_directory(std::string& path) {
  if (fault_now()) return false;
  char* const found = ::getcwd(nullptr, 0);
  if (found == nullptr) return false;
  path = found;
  std::free(found);
  return true;
}

int close_directory(DIR* listing) {
  if (fault_now()) {
    // The listing is released all the same, as closedir does on failure.
    const int error = errno;
    ::closedir(listing);
    errno = error;
    return -1;
  }
  return ::closedir(listing);
}

int change_mode(int descriptor, mode_t mode) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::fchmod(descriptor, mode); });
}

int sync_file(int descriptor) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::fsync(descriptor); });
}

int rename_file(const char* from, const char* to) {
  if (fault_now()) return -1;
  return ::rename(from, to);
}

int change_owner(int descriptor, uid_t owner, gid_t group) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::fchown(descriptor, owner, group); });
}

ssize_t read_link(const char* path, char* buffer, size_t size) {
  if (fault_now()) return -1;
  return ::readlink(path, buffer, size);
}

int check_access(const char* path, int mode) {
  if (fault_now()) return -1;
  return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS);
}

int remove_file(const char* path) {
  if (fault_now()) return -1;
  return ::unlink(path);
}

ssize_t read_file_at(int descriptor, void* buffer, size_t count, off_t offset) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::pread(descriptor, buffer, count, offset); });
}

int open_change_notices(int flags) {
  if (fault_now()) return -1;
  return ::inotify_init1(flags);
}

int watch_for_changes(int notices, const char* path, std::uint32_t events) {
  if (fault_now()) return -1;
  return ::inotify_add_watch(notices, path, events);
}

int file_system_of(const char* path, struct statfs* status) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::statfs(path, status); });
}

int set_signal_action(int signal_number, const struct sigaction* action, struct sigaction* previous) {
  if (fault_now()) return -1;
  return ::sigaction(signal_number, action, previous);
}

void* open_library(const char* soname) {
  if (fault_now()) return nullptr;
  return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace tervalis::system_calls
