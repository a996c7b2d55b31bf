// Every system call the program makes on files and directories that can
// fail, in one place: the file layer, the database routines, the exclusion
// list and its change watch (notices, file system type, the signal that
// brings them), the name resolution and the viewer's file reading all go
// through these wrappers, and nothing else calls the operating system for
// files.
//
// In a build with TERVALIS_IO_FAULTS they are a test seam: when the
// environment variable TERVALIS_FAIL_AT holds N, the Nth call (counting
// every wrapper below together, from 1) fails with the errno in
// TERVALIS_FAIL_ERRNO (default EIO) without doing anything. In a normal build
// they are the plain calls. This header brings the POSIX constants and types
// the calls take (O_*, SEEK_*, F_*, struct stat, DIR) with it.
#ifndef TERVALIS_OS_SYSTEM_CALLS_H
#define TERVALIS_OS_SYSTEM_CALLS_H

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <string>

struct statfs;

namespace tervalis::system_calls {

// As open(2); retried on EINTR.
int open_file(const char* path, int flags, mode_t mode = 0666);
// As read(2); retried on EINTR.
ssize_t read_file(int descriptor, void* buffer, size_t count);
// As write(2); retried on EINTR.
ssize_t write_file(int descriptor, const void* buffer, size_t count);
// As close(2).
int close_file(int descriptor);
// As lseek(2).
off_t seek_file(int descriptor, off_t offset, int whence);
// As ftruncate(2).
int truncate_file(int descriptor, off_t length);
// As fstat(2), stat(2) and lstat(2).
int descriptor_status(int descriptor, struct stat* information);
int path_status(const char* path, struct stat* information);
int link_status(const char* path, struct stat* information);
// As fcntl(2) with an integer argument.
int control_file(int descriptor, int command, int argument = 0);
// As isatty(3): true for a terminal.
bool is_terminal(int descriptor);
// As flock(2) (LOCK_EX, LOCK_NB, LOCK_UN); retried on EINTR.
int lock_file(int descriptor, int operation);
// As opendir(3), readdir(3) and closedir(3); a failing read_directory
// returns nullptr with errno set, like the end of the listing with errno 0.
DIR* open_directory(const char* path);
const dirent* read_directory(DIR* listing);
int close_directory(DIR* listing);
// As fchmod(2), fsync(2), rename(2) and unlink(2), for files written whole
// beside their target and renamed into place.
int change_mode(int descriptor, mode_t mode);
// As fchown(2) and readlink(2), for the viewer's outputs: a file replaced
// keeps its owner, and a link is followed to the file it names.
int change_owner(int descriptor, uid_t owner, gid_t group);
ssize_t read_link(const char* path, char* buffer, size_t size);
int sync_file(int descriptor);
int rename_file(const char* from, const char* to);
int remove_file(const char* path);

// As faccessat(2) with AT_EACCESS: whether this process may (R_OK, W_OK,
// X_OK) use the file, without opening it.
int check_access(const char* path, int mode);

// As getcwd(3), into `path`; false (errno set) when it fails.
bool current_directory(std::string& path);

// As pread(2); retried on EINTR.
ssize_t read_file_at(int descriptor, void* buffer, size_t count, off_t offset);
// As inotify_init1(2).
int open_change_notices(int flags);
// As inotify_add_watch(2).
int watch_for_changes(int notices, const char* path, std::uint32_t events);
// As statfs(2).
int file_system_of(const char* path, struct statfs* status);
// As sigaction(2).
int set_signal_action(int signal_number, const struct sigaction* action, struct sigaction* previous);
// As fcntl(2) with a pointer argument.
int control_file(int descriptor, int command, void* argument);
// As poll(2) for input on one descriptor, at most `milliseconds`: 1 when
// input (or its end) is there, 0 when the time ran out; retried on EINTR.
int wait_for_input(int descriptor, int milliseconds);

// As dlopen(3) with RTLD_NOW | RTLD_LOCAL; nullptr when it fails (errno
// set, dlerror's text too unless the seam made it fail).
void* open_library(const char* soname);

// How many calls the seam has counted so far (0 in a normal build).
long calls_counted();

}  // namespace tervalis::system_calls

#endif
