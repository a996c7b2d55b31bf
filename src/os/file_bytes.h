// Whole files in and out, for the programs' own use beside the DOS
// channels: the viewer reads the report it shows and writes what it
// converts, and both programs write to standard output.
//
// Reading goes through the system-call seam (os/system_calls.h); both
// report failure by returning false with errno set, and raise nothing.
#ifndef TERVALIS_OS_FILE_BYTES_H
#define TERVALIS_OS_FILE_BYTES_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "os/file_identity.h"

namespace tervalis {

inline constexpr int standard_output = 1;

// How a reader waits while a run holds the file it reads (the run's
// exclusive lock, os/exclusive_lock.h): it takes a shared lock for the
// time of the read, trying again with short pauses.
struct read_lock_wait {
  // The longest wait; zero takes no lock.
  std::chrono::milliseconds most{0};
  // Told once, at the first try that finds the file held, with the
  // descriptor the file is open on.
  std::function<void(int descriptor)> told_held;
  // The clock and the pause the wait runs on (a test steps its own).
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::chrono::steady_clock::duration)> sleep_for = [](std::chrono::steady_clock::duration pause) {
    std::this_thread::sleep_for(pause);
  };
};

// All bytes of the file `name` (or of standard input for "-", never
// locked), appended to `bytes`, under a shared lock when `wait` asks for
// one; false when it cannot be read, with errno EWOULDBLOCK when another
// open of it still held it after `wait.most` (nothing is read then). A file
// system that keeps no locks is read without one. A program that holds the
// file open without sharing it (Windows) is waited for as a run waits
// (run_lock_wait), on `wait`'s clock, whatever `wait.most`: errno
// held_without_sharing_errno when it still held it then.
bool read_whole_file(const std::string& name, std::string& bytes, const read_lock_wait& wait = {});

// A file read from its start to its end in pieces, so that the viewer need
// not hold it whole.
struct file_in_pieces {
  int descriptor = -1;
  bool seekable = false;   // a regular file: its end can be read first
  long long size = 0;      // when seekable
  file_identity identity;  // when seekable
};

// Opens `name` for reading, under a shared lock as read_whole_file takes
// it, held until close_in_pieces; false (errno set, EWOULDBLOCK as there)
// when it cannot be.
bool open_in_pieces(const std::string& name, file_in_pieces& file, const read_lock_wait& wait = {});

// The file's next bytes into `buffer`, as many as `size` at most: the count,
// 0 at the end, -1 (errno set) when the read fails.
long read_piece(file_in_pieces& file, char* buffer, std::size_t size);

// The file's last `count` bytes (all of it when it is shorter), read
// without moving on; false (errno set) when the read fails.
bool read_file_end(const file_in_pieces& file, std::size_t count, std::string& bytes);

void close_in_pieces(file_in_pieces& file);

// Writes all of `bytes` on `descriptor`, riding out interruptions and a full
// non-blocking terminal; false when the output is gone or failing.
bool write_all(int descriptor, std::string_view bytes);

// The file an output named `path` goes to, symbolic links followed (a
// chain too, each relative to its own folder), and what kind it is.
struct output_target {
  enum class kind {
    absent,          // nothing there (a dangling link's name included): created
    regular,         // replaced whole
    linked_regular,  // a file with several hard links: written in place
    stream,          // a character device or a FIFO: written in place
    directory,       // refused
    socket,          // refused
    block_device,    // refused: a report is no disk image
  };
  std::string path;  // the final name, where the file is written
  kind what = kind::absent;
  file_identity identity;  // of the file there, when there is one
};

// Follows `path` to the file it names; false with errno set when a link
// cannot be read (ELOOP past 40 links) or a name cannot be looked at.
bool find_output_target(const std::string& path, output_target& target);

// Writes `bytes` to `target` (not a refused kind) as readers must see it:
// - absent or regular: by replace_file;
// - a file with several hard links: rewritten in place and cut to the new
//   length, so that every name of it sees the new text;
// - a character device or a FIFO: written in place (a FIFO waits for a
//   reader, as a shell's redirection does).
// False with errno set when a step fails; a new file is then removed and a
// replaced one is as it was (a file written in place may hold part of the
// new text).
bool write_output_target(const output_target& target, std::string_view bytes);

// Writes `bytes` to a new file beside `path` (same folder, named `path`
// + ".tmp" + the process number) and renames it to `path`, so that no reader
// ever sees part of it; a file it replaces keeps its permissions, and its
// owner and group when run as root. False with errno set when a step fails;
// the new file is then removed and `path` is as it was.
bool replace_file(const std::string& path, std::string_view bytes);

// The same for a file written piece by piece, so that a large one needs no
// more memory than a buffer: the new file beside `path` is made at open(),
// filled by write(), emptied again by start_over() and renamed into place by
// commit(). Each returns false with errno set once a step has failed (and
// every later step then fails with the same errno). A new file that is not
// committed is removed when the object goes, or by
// remove_unfinished_replacements when a signal ends the process first.
class replacing_file {
 public:
  explicit replacing_file(std::string path);
  ~replacing_file();
  replacing_file(const replacing_file&) = delete;
  replacing_file& operator=(const replacing_file&) = delete;

  bool open();
  bool write(std::string_view bytes);
  bool start_over();
  bool commit();

  const std::string& path() const { return path_; }
  // The errno of the first failed step; 0 while none failed.
  int failure() const { return failure_; }

 private:
  bool failed();
  bool refused() const;
  bool flush();

  std::string path_;
  std::string temporary_;
  int descriptor_ = -1;
  std::string buffer_;
  int failure_ = 0;
  bool committed_ = false;
};

// Removes the new files of every replacing_file not yet committed or gone:
// for an interruption's hook (os/interruption.h), on its own thread, just
// before a signal ends the process, which runs no destructor.
void remove_unfinished_replacements();

// write_output_target for an output that comes piece by piece, so that a
// large one needs no more memory than a piece: the target is opened at the
// first write() (or at finish() when nothing came) and finish() ends it
// (a replacement renamed into place, a file written in place cut to the
// length written and flushed). Each returns false with errno set once
// a step has failed, and every later step then fails with the same errno.
// A replacement not finished is removed when the object goes, leaving the
// old file as it was.
class output_target_writer {
 public:
  explicit output_target_writer(output_target target);
  ~output_target_writer();
  output_target_writer(const output_target_writer&) = delete;
  output_target_writer& operator=(const output_target_writer&) = delete;

  bool write(std::string_view bytes);
  bool finish();

 private:
  bool start();
  bool failed();

  output_target target_;
  std::optional<replacing_file> replacing_;  // absent or regular
  int descriptor_ = -1;                      // written in place
  std::int64_t written_ = 0;
  int failure_ = 0;
  bool started_ = false;
};

}  // namespace tervalis

#endif
