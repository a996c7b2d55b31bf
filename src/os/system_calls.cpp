/*
 * Wraps the system calls behind functions that first ask fault_now() and, when it says so, report
 * failure without making the call. Otherwise the system's own result comes back, with errno as the
 * call left it; many of the calls that a signal can interrupt are repeated until they finish or
 * fail for another reason. The wrappers keep no state between calls: descriptors and directory
 * listings belong to the caller. close_directory differs from the rest, as it releases its listing
 * even when a fault is due.
 */
#include "os/system_calls.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "os/fault_point.h"

// The system calls on Linux (and other POSIX systems).
namespace tervalis::system_calls {

namespace {

// Repeats a call that a signal interrupted.
template <typename call>
auto retried_on_interrupt(call made) {
  // The result takes the call's own type, so a byte count from read is not narrowed to int.
  decltype(made()) result;
  do {
    result = made();
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace

namespace {

// None of the intents truncates: an existing file keeps its bytes until they are overwritten or
// truncate_file cuts them.
int open_flags(open_intent intent) {
  // A terminal named as a data file never becomes this run's controlling
  // terminal, and no program the run starts inherits the file.
  const int always = O_CLOEXEC | O_NOCTTY;
  switch (intent) {
    case open_intent::reading:
      return always | O_RDONLY;
    case open_intent::reading_without_waiting:
      return always | O_RDONLY | O_NONBLOCK;
    case open_intent::writing:
      // O_NONBLOCK keeps the open from hanging on a FIFO that has no reader; it fails with ENXIO
      // instead. The flag stays on the descriptor until keep_waiting or stop_appending clears it.
      return always | O_WRONLY | O_CREAT | O_NONBLOCK;
    case open_intent::writing_in_place:
      return always | O_WRONLY;
    case open_intent::appending:
      return always | O_RDWR | O_CREAT | O_APPEND | O_NONBLOCK;
    case open_intent::creating_new:
      // O_EXCL makes the open fail with EEXIST when the name is taken, even by a dangling symbolic
      // link, so success means this call made the file.
      return always | O_WRONLY | O_CREAT | O_EXCL;
    case open_intent::standard_stream:
      // Without O_CLOEXEC, unlike the others: programs the run starts must inherit their standard
      // streams.
      return O_RDWR | O_NOCTTY;
  }
  return always | O_RDONLY;
}

file_facts facts_from(const struct stat& information) {
  file_facts facts;
  facts.identity = {static_cast<std::uint64_t>(information.st_dev), static_cast<std::uint64_t>(information.st_ino)};
  facts.size = information.st_size;
  facts.modified = information.st_mtim;
  facts.status_changed = information.st_ctim;
  facts.is_directory = S_ISDIR(information.st_mode);
  facts.is_regular_file = S_ISREG(information.st_mode);
  facts.is_character_device = S_ISCHR(information.st_mode);
  // st_rdev names the device a special file stands for, while st_dev above is the file system the
  // file lies on.
  if (facts.is_character_device) facts.character_device = static_cast<std::uint64_t>(information.st_rdev);
  facts.is_fifo = S_ISFIFO(information.st_mode);
  facts.is_socket = S_ISSOCK(information.st_mode);
  facts.is_symbolic_link = S_ISLNK(information.st_mode);
  facts.link_count = static_cast<std::uint64_t>(information.st_nlink);
  return facts;
}

// `facts` is written only on success; after a failure it still holds what the caller had in it.
template <typename status_call>
int status_into(file_facts& facts, status_call call) {
  struct stat information;
  if (call(information) != 0) return -1;
  facts = facts_from(information);
  return 0;
}

}  // namespace

int open_file(const char* path, open_intent intent) {
  if (fault_now()) return -1;
  // 0666 counts only for the intents that create a file, and the umask takes its bits away: with
  // 022 the file gets 0644.
  return retried_on_interrupt([&] { return ::open(path, open_flags(intent), 0666); });
}

// May return fewer bytes than asked for; 0 means the end of the file when `count` is not 0.
std::ptrdiff_t read_file(int descriptor, void* buffer, std::size_t count) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::read(descriptor, buffer, count); });
}

// May write only part of the buffer, so the caller must go on from the count returned.
std::ptrdiff_t write_file(int descriptor, const void* buffer, std::size_t count) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::write(descriptor, buffer, count); });
}

std::ptrdiff_t read_file_at(int descriptor, void* buffer, std::size_t count, std::int64_t offset) {
  if (fault_now()) return -1;
  // pread leaves the descriptor's own position alone, so it does not disturb a read_file on the
  // same descriptor.
  return retried_on_interrupt([&] { return ::pread(descriptor, buffer, count, static_cast<off_t>(offset)); });
}

int wait_for_input(int descriptor, int milliseconds) {
  if (fault_now()) return -1;
  pollfd input{descriptor, POLLIN, 0};
  // 0 means the time ran out. A positive result can also mean a hang-up or an error, which poll
  // reports unasked; the next read shows which. Negative milliseconds wait without limit.
  return retried_on_interrupt([&] { return ::poll(&input, 1, milliseconds); });
}

// Not retried: on Linux the descriptor is gone even when close reports
// EINTR, and a retry could close a descriptor opened meanwhile.
int close_file(int descriptor) {
  if (fault_now()) return -1;
  return ::close(descriptor);
}

std::int64_t seek_file(int descriptor, std::int64_t offset, int whence) {
  if (fault_now()) return -1;
  return ::lseek(descriptor, static_cast<off_t>(offset), whence);
}

int truncate_file(int descriptor, std::int64_t length) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::ftruncate(descriptor, static_cast<off_t>(length)); });
}

int stop_appending(int descriptor) {
  if (fault_now()) return -1;
  // Sets all the changeable status flags to none, so O_NONBLOCK goes along with O_APPEND. The
  // access mode is not affected by F_SETFL.
  return ::fcntl(descriptor, F_SETFL, 0);
}

int keep_waiting(int descriptor) {
  if (fault_now()) return -1;
  const int status_flags = ::fcntl(descriptor, F_GETFL);
  if (status_flags < 0) return -1;
  // The flags are read first so that only O_NONBLOCK is cleared and an O_APPEND survives.
  return ::fcntl(descriptor, F_SETFL, status_flags & ~O_NONBLOCK);
}

int check_descriptor(int descriptor) {
  if (fault_now()) return -1;
  // F_GETFD gives the descriptor's flags, 1 for one that is close-on-exec, so every success is
  // mapped to 0. A closed descriptor fails with EBADF.
  return ::fcntl(descriptor, F_GETFD) >= 0 ? 0 : -1;
}

int duplicate_file(int descriptor, int lowest) {
  if (fault_now()) return -1;
  // The copy gets the first free number from `lowest` up and shares the file position and any
  // flock lock with the original.
  return ::fcntl(descriptor, F_DUPFD_CLOEXEC, lowest);
}

// flock: the lock belongs to the open file, not to a process or a byte
// range, and readers never take one.
int try_lock_file(int descriptor, lock_kind kind) {
  if (fault_now()) return -1;
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK; any waiting is left to the
  // caller.
  const int operation = (kind == lock_kind::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  return retried_on_interrupt([&] { return ::flock(descriptor, operation); });
}

int unlock_file(int descriptor) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::flock(descriptor, LOCK_UN); });
}

int descriptor_status(int descriptor, file_facts& facts) {
  if (fault_now()) return -1;
  return status_into(facts, [&](struct stat& information) { return ::fstat(descriptor, &information); });
}

int path_status(const char* path, file_facts& facts) {
  if (fault_now()) return -1;
  // stat follows symbolic links, so the facts are those of the target; link_status describes the
  // link itself.
  return status_into(facts, [&](struct stat& information) { return ::stat(path, &information); });
}

int link_status(const char* path, file_facts& facts) {
  if (fault_now()) return -1;
  return status_into(facts, [&](struct stat& information) { return ::lstat(path, &information); });
}

bool is_terminal(int descriptor) {
  if (fault_now()) return false;
  return ::isatty(descriptor) == 1;
}

struct directory_listing {
  DIR* directory;
};

directory_listing* open_directory(const char* path) {
  if (fault_now()) return nullptr;
  DIR* directory = ::opendir(path);
  if (directory == nullptr) return nullptr;
  // The caller owns the listing and must hand it to close_directory, which frees both it and the
  // DIR.
  return new directory_listing{directory};
}

bool read_directory(directory_listing* listing, std::string& name) {
  if (fault_now()) return false;
  // readdir returns null both at the end and on an error, and sets errno only on an error.
  // Clearing it first lets the caller tell them apart after false: 0 means the end. The names "."
  // and ".." are passed on like any other.
  errno = 0;
  const dirent* entry = ::readdir(listing->directory);
  if (entry == nullptr) return false;
  name = entry->d_name;
  return true;
}

int close_directory(directory_listing* listing) {
  const bool failing = fault_now();
  // Kept before closedir and delete, which may overwrite the errno that goes with a failing
  // fault_now().
  const int error = errno;
  // The listing is released all the same, as closedir does on failure.
  const int closed = ::closedir(listing->directory);
  delete listing;
  if (failing) {
    errno = error;
    return -1;
  }
  return closed;
}

int copy_permissions(const char* model, int descriptor) {
  if (fault_now()) return -1;
  struct stat information;
  // Without a file to take them from, the new file keeps its own.
  if (::stat(model, &information) != 0) return 0;
  // The owner first: changing it clears the set-user-ID bits.
  if (::geteuid() == 0 &&
      retried_on_interrupt([&] { return ::fchown(descriptor, information.st_uid, information.st_gid); }) != 0)
    return -1;
  // The mask keeps the permission, set-ID and sticky bits and drops the file type that st_mode
  // also carries: 0100644 becomes 0644.
  return retried_on_interrupt([&] { return ::fchmod(descriptor, information.st_mode & 07777); });
}

int sync_file(int descriptor) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::fsync(descriptor); });
}

int rename_file(const char* from, const char* to) {
  if (fault_now()) return -1;
  // An existing file at `to` is replaced in one step; across file systems the call fails with
  // EXDEV.
  return ::rename(from, to);
}

int remove_file(const char* path) {
  if (fault_now()) return -1;
  return ::unlink(path);
}

bool current_directory(std::string& path) {
  if (fault_now()) return false;
  // Given a null buffer, getcwd allocates one large enough, which has to be freed here.
  char* const found = ::getcwd(nullptr, 0);
  if (found == nullptr) return false;
  path = found;
  std::free(found);
  return true;
}

int read_link(const char* path, std::string& destination) {
  if (fault_now()) return -1;
  char text[4096];
  const ssize_t length = ::readlink(path, text, sizeof text);
  if (length < 0) return -1;
  // readlink cuts a long target without an error, so a full buffer may hold only part of it and is
  // refused. The longest target accepted is 4095 bytes.
  if (static_cast<std::size_t>(length) == sizeof text) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // readlink writes no terminating zero, so the length has to be given.
  destination.assign(text, static_cast<std::size_t>(length));
  return 0;
}

int check_write_access(const char* path, bool for_folder) {
  if (fault_now()) return -1;
  // Creating or renaming entries in a folder needs search permission as well as write. AT_EACCESS
  // checks with the effective user and group, as a real open would, not the real ones.
  return ::faccessat(AT_FDCWD, path, for_folder ? W_OK | X_OK : W_OK, AT_EACCESS);
}

void* open_library(const char* soname) {
  if (fault_now()) return nullptr;
  // RTLD_NOW resolves the undefined functions at once, so a missing one fails here and not at its
  // first call. RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
  return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

int open_change_notices(int flags) {
  if (fault_now()) return -1;
  return ::inotify_init1(flags);
}

int watch_for_changes(int notices, const char* path, std::uint32_t events) {
  if (fault_now()) return -1;
  return ::inotify_add_watch(notices, path, events);
}

int stop_watching_for_changes(int notices, int watch) {
  if (fault_now()) return -1;
  return ::inotify_rm_watch(notices, watch);
}

int file_system_of(const char* path, struct statfs* status) {
  if (fault_now()) return -1;
  return retried_on_interrupt([&] { return ::statfs(path, status); });
}

int set_signal_action(int signal_number, const struct sigaction* action, struct sigaction* previous) {
  if (fault_now()) return -1;
  return ::sigaction(signal_number, action, previous);
}

int control_file(int descriptor, int command, void* argument) {
  if (fault_now()) return -1;
  return ::fcntl(descriptor, command, argument);
}

// A separate overload because fcntl is variadic: the argument must arrive with the type the
// command reads, an int here and a pointer above.
int control_file(int descriptor, int command, int argument) {
  if (fault_now()) return -1;
  return ::fcntl(descriptor, command, argument);
}

}  // namespace tervalis::system_calls
