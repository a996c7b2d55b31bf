// Every system call the program makes on files and directories that can
// fail, in one place: the file layer, the database routines, the exclusion
// list and its change watch, the name resolution and the viewer's file
// reading all go through these wrappers, and nothing else calls the
// operating system for files.
//
// The calls are what the DOS layer needs, not what one system offers: open
// a name for reading, writing or appending, read, write, seek, cut, close,
// the file's facts (identity, size, times, kind), a lock on it, a folder's
// names. A file is a small number (a descriptor) on every system; a
// failure returns -1 (or false, or nullptr) with errno set to the nearest
// POSIX error, which the file layer turns into the DOS error number
// (errors/dos_error.h), so the layers above are the same on each.
// system_calls_posix.cpp makes them on Linux, system_calls_win32.cpp on
// Windows, where the Windows error codes are turned into errno values
// (errno_for_windows_error) and names are taken as DOS gives them. The
// change watch and the signal watch are Linux's alone (at the end).
//
// In a build with TERVALIS_IO_FAULTS they are a test seam: when the
// environment variable TERVALIS_FAIL_AT holds N, the Nth call (counting
// every wrapper below together, from 1) fails with the errno in
// TERVALIS_FAIL_ERRNO (default EIO) without doing anything. In a normal build
// they are the plain calls.
#ifndef TERVALIS_OS_SYSTEM_CALLS_H
#define TERVALIS_OS_SYSTEM_CALLS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "os/file_identity.h"

#if !defined(_WIN32)
#include <signal.h>
struct statfs;
#endif

namespace tervalis::system_calls {

// How a name is opened. Every open keeps the file from programs this one
// starts, and never makes a terminal the controlling one.
enum class open_intent {
  reading,                  // an existing file, read only
  reading_without_waiting,  // the same, but a FIFO without a writer does not hold up the open (see keep_waiting)
  writing,                  // write only, created when missing, not cut; a FIFO without a reader fails at once (ENXIO)
                            // and a FIFO or device opened waits for room only after keep_waiting
  writing_in_place,         // write only, an existing file (or device), not cut
  appending,        // read and write, the same, every write landing at the end as it then is (see stop_appending)
  creating_new,     // write only, created; fails when the name exists
  standard_stream,  // read and write, kept by programs this one starts (a missing standard stream)
};

// Opens `path` (a name as the system takes it); the descriptor, or -1.
// Retried on an interruption.
int open_file(const char* path, open_intent intent);
// Reads and writes at the file's position; the count moved, or -1.
// Retried on an interruption.
std::ptrdiff_t read_file(int descriptor, void* buffer, std::size_t count);
std::ptrdiff_t write_file(int descriptor, const void* buffer, std::size_t count);
// Reads at `offset` without moving the position (ESPIPE where the file has
// no positions).
std::ptrdiff_t read_file_at(int descriptor, void* buffer, std::size_t count, std::int64_t offset);
// Waits at most `milliseconds` for input on `descriptor`: 1 when input (or
// its end) is there, 0 when the time ran out; retried on an interruption.
int wait_for_input(int descriptor, int milliseconds);
// Closes the descriptor; not retried.
int close_file(int descriptor);
// Moves the position (whence: SEEK_SET, SEEK_CUR or SEEK_END); the new
// position, or -1.
std::int64_t seek_file(int descriptor, std::int64_t offset, int whence);
// Cuts or extends the file to `length`.
int truncate_file(int descriptor, std::int64_t length);
// Writes of an appending open go to its position from now on.
int stop_appending(int descriptor);
// Reads and writes of an open made without waiting (reading_without_waiting,
// writing, appending) wait for data or room again.
int keep_waiting(int descriptor);
// 0 when `descriptor` is open, -1 (errno EBADF) when it is not.
int check_descriptor(int descriptor);
// A second descriptor for the same open file, numbered `lowest` or above.
int duplicate_file(int descriptor, int lowest = 0);
// A lock for the open file that plain reads and writes never notice: an
// exclusive one (a run's), or a shared one (a reader that waits for runs);
// -1 with errno EWOULDBLOCK while another open of the file holds one that
// conflicts. It goes with the last descriptor of the open.
enum class lock_kind { exclusive, shared };
int try_lock_file(int descriptor, lock_kind kind = lock_kind::exclusive);
// Lets go of the lock the open file holds, before its last descriptor goes.
int unlock_file(int descriptor);
// The facts of an open file, of the file a name leads to, and of the name
// itself (a link not followed).
int descriptor_status(int descriptor, file_facts& facts);
int path_status(const char* path, file_facts& facts);
int link_status(const char* path, file_facts& facts);
// True for a terminal (a console on Windows).
bool is_terminal(int descriptor);

// A folder's names, read one at a time: read_directory gives false at the
// end (errno 0) and on a failure (errno set). The listing is released by
// close_directory, also when it fails.
struct directory_listing;
directory_listing* open_directory(const char* path);
bool read_directory(directory_listing* listing, std::string& name);
int close_directory(directory_listing* listing);

// For files written whole beside their target and renamed into place: the
// permissions of the file `model` given to the open file, and its owner
// when this process may give it (nothing where files have neither; nothing
// when `model` cannot be read), flushing to the disk, renaming over the
// target, and removing.
int copy_permissions(const char* model, int descriptor);
int sync_file(int descriptor);
int rename_file(const char* from, const char* to);
int remove_file(const char* path);

// The current directory, into `path`; false (errno set) when it fails.
bool current_directory(std::string& path);

// The text of the symbolic link `path`, into `destination`.
int read_link(const char* path, std::string& destination);

// Whether this process may write the file `path` (for_folder: create files
// in the folder `path`), found without opening it; 0 or -1 with errno.
int check_write_access(const char* path, bool for_folder);

// Loads the shared library `soname` as the dynamic linker finds it;
// nullptr when it fails (errno set).
void* open_library(const char* soname);

// How many calls the seam has counted so far (0 in a normal build).
long calls_counted();

#if defined(_WIN32)
// Windows' alone: the console's mode (GetConsoleMode, SetConsoleMode) and
// output code page (GetConsoleOutputCP, SetConsoleOutputCP), the size of
// its window (GetConsoleScreenBufferInfo), and the handler of its events,
// Ctrl-C and the window's closing (SetConsoleCtrlHandler).
int console_mode(int descriptor, unsigned long& mode);
int set_console_mode(int descriptor, unsigned long mode);
int console_output_code_page(unsigned& code_page);
int set_console_output_code_page(unsigned code_page);
int console_window_size(int descriptor, int& rows, int& columns);
using console_event_handler = int(__stdcall*)(unsigned long event);
int set_console_event_handler(console_event_handler handler, bool add);
#endif

#if !defined(_WIN32)
// Linux's alone: the change watch's notices (inotify_init1(2),
// inotify_add_watch(2), inotify_rm_watch(2)), the file system a path lies on (statfs(2)), the
// signal that brings the notices and the signal watch (sigaction(2),
// fcntl(2) with a pointer argument and with an integer one).
int open_change_notices(int flags);
int watch_for_changes(int notices, const char* path, std::uint32_t events);
int stop_watching_for_changes(int notices, int watch);
int file_system_of(const char* path, struct statfs* status);
int set_signal_action(int signal_number, const struct sigaction* action, struct sigaction* previous);
int control_file(int descriptor, int command, void* argument);
int control_file(int descriptor, int command, int argument);
#endif

}  // namespace tervalis::system_calls

#endif
