/*
 * Reads files whole or in pieces under a shared lock, and writes output so that a failure spoils
 * as little as it can. A replacement is written to a new file beside the target and renamed over
 * it at commit; until then the old contents stand. find_output_target follows links to the real
 * file and says what it is, and output_target_writer picks from that between replacing and writing
 * in place. Both writers keep their first failure and answer later writes with it. Results are
 * bools with the reason in errno, so errno is saved around clean-up calls.
 */
#include "os/file_bytes.h"

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "os/console.h"
#include "os/exclusive_lock.h"
#include "os/system_calls.h"

namespace tervalis {

namespace {

// Opened for reading; a program that holds the file without sharing it
// (Windows) is waited for as long as a run would wait, on the wait's clock.
int open_for_reading(const std::string& name, const read_lock_wait& wait) {
  // The clock calls back into `wait` by reference, so it must not outlive this call. The stop
  // token is ignored: such a pause runs its full length.
  const steady_time time{
      wait.now, [&wait](std::chrono::steady_clock::duration pause, const std::stop_token&) { wait.sleep_for(pause); }};
  return open_shared_with_others(name.c_str(), system_calls::open_intent::reading, run_lock_wait, time);
}

// A shared lock on `descriptor`, waited for as `wait` says; false (errno
// EWOULDBLOCK) when another open still holds the file after wait.most.
bool wait_for_shared_lock(int descriptor, const read_lock_wait& wait) {
  // No waiting time means no lock is tried at all, and the file is read without one.
  if (wait.most <= std::chrono::milliseconds::zero()) return true;
  const auto deadline = wait.now() + wait.most;
  // Short pauses first: the run is often about to end.
  std::chrono::milliseconds pause(2);
  for (bool told = false;; told = true) {
    // Only EWOULDBLOCK means that another holds the file. Any other failure, such as a file system
    // without locks, also gives true, and reading goes on unlocked.
    if (system_calls::try_lock_file(descriptor, system_calls::lock_kind::shared) == 0 || errno != EWOULDBLOCK)
      return true;
    if (!told && wait.told_held) wait.told_held(descriptor);
    if (wait.now() >= deadline) {
      errno = EWOULDBLOCK;
      return false;
    }
    wait.sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace

// Appends to `bytes` without clearing it, and what was read before a failure stays there. Standard
// input, named "-", is neither locked nor closed.
bool read_whole_file(const std::string& name, std::string& bytes, const read_lock_wait& wait) {
  const bool standard_input = name == "-";
  const int descriptor = standard_input ? 0 : open_for_reading(name, wait);
  if (descriptor < 0) return false;
  char buffer[65536];
  bool complete = false;
  if (!standard_input && !wait_for_shared_lock(descriptor, wait)) {
    system_calls::close_file(descriptor);
    errno = EWOULDBLOCK;
    return false;
  }
  for (;;) {
    const std::ptrdiff_t got = system_calls::read_file(descriptor, buffer, sizeof buffer);
    if (got <= 0) {
      complete = got == 0;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  // Closing may change errno, and the caller needs the one from the read.
  const int read_error = errno;
  if (!standard_input) system_calls::close_file(descriptor);
  errno = read_error;
  return complete;
}

bool open_in_pieces(const std::string& name, file_in_pieces& file, const read_lock_wait& wait) {
  file = file_in_pieces{};
  file.descriptor = open_for_reading(name, wait);
  if (file.descriptor < 0) return false;
  if (!wait_for_shared_lock(file.descriptor, wait)) {
    close_in_pieces(file);
    errno = EWOULDBLOCK;
    return false;
  }
  file_facts status;
  // Anything but a regular file still opens, but is not marked seekable and gets no size or
  // identity here.
  if (system_calls::descriptor_status(file.descriptor, status) == 0 && status.is_regular_file) {
    file.seekable = true;
    file.size = status.size;
    file.identity = status.identity;
  }
  return true;
}

long read_piece(file_in_pieces& file, char* buffer, std::size_t size) {
  return system_calls::read_file(file.descriptor, buffer, size);
}

// Works from the size noted at opening. For a size of 1000 and a count of 300 it starts at offset
// 700; if the first read gives 100 bytes, the next starts at 800. A count above the size takes the
// whole file.
bool read_file_end(const file_in_pieces& file, std::size_t count, std::string& bytes) {
  const auto wanted = static_cast<long long>(count) < file.size ? static_cast<long long>(count) : file.size;
  bytes.resize(static_cast<std::size_t>(wanted));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::ptrdiff_t read =
        system_calls::read_file_at(file.descriptor, bytes.data() + got, bytes.size() - got,
                                   static_cast<std::int64_t>(file.size - wanted + static_cast<long long>(got)));
    if (read < 0) return false;
    if (read == 0) break;  // the file shrank meanwhile
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(got);
  return true;
}

void close_in_pieces(file_in_pieces& file) {
  if (file.descriptor >= 0) system_calls::close_file(file.descriptor);
  file.descriptor = -1;
}

// A short write goes on with the rest, and an interrupted one is tried again. A descriptor that is
// full for now is given up to a second to make room before each new try; without room in that time
// the answer is false.
bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
#if defined(_WIN32)
    const int written =
        ::_write(descriptor, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30)));
#else
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
#endif
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait_for_room(descriptor, 1000)) continue;
    }
    return false;
  }
  return true;
}

namespace {

bool write_whole(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::ptrdiff_t written = system_calls::write_file(descriptor, bytes.data(), bytes.size());
    if (written <= 0) {
      // A write that takes nothing sets no errno, and trying it again could loop for ever, so it
      // is reported as an I/O error.
      if (written == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

namespace {

long this_process_number() {
#if defined(_WIN32)
  return static_cast<long>(::_getpid());
#else
  return static_cast<long>(::getpid());
#endif
}

// The new files of the replacements under way, for a signal's hook.
std::mutex unfinished_guard;
std::vector<std::string> unfinished_names;

void note_unfinished(const std::string& name) {
  const std::lock_guard lock(unfinished_guard);
  unfinished_names.push_back(name);
}

// Takes out one entry only, the first of that name; a name not noted is no error.
void forget_unfinished(const std::string& name) {
  const std::lock_guard lock(unfinished_guard);
  const auto found = std::find(unfinished_names.begin(), unfinished_names.end(), name);
  if (found != unfinished_names.end()) unfinished_names.erase(found);
}

}  // namespace

// The list is emptied after the removals, so a second call removes nothing more.
void remove_unfinished_replacements() {
  const std::lock_guard lock(unfinished_guard);
  for (const std::string& name : unfinished_names) system_calls::remove_file(name.c_str());
  unfinished_names.clear();
}

// When a step fails the later ones are skipped, and the destructor removes the new file.
bool replace_file(const std::string& path, std::string_view bytes) {
  replacing_file file(path);
  return file.open() && file.write(bytes) && file.commit();
}

// Written out in pieces of this size.
constexpr std::size_t replacing_buffer_size = 64 * 1024;

replacing_file::replacing_file(std::string path) : path_(std::move(path)) {}

replacing_file::~replacing_file() {
  if (descriptor_ >= 0) system_calls::close_file(descriptor_);
  // A name is left here only if open made the file. After the rename the temporary name is gone,
  // so a committed file has nothing to remove.
  if (!temporary_.empty() && !committed_) {
    system_calls::remove_file(temporary_.c_str());
    forget_unfinished(temporary_);
  }
}

// Zero in failure_ means no failure so far, so an errno of zero is kept as EIO. It returns false
// so that callers can write `step || failed()`.
bool replacing_file::failed() {
  failure_ = errno == 0 ? EIO : errno;
  return false;
}

// Repeats the kept failure. EBADF stands for a call made before open or after commit, when nothing
// has failed but no file is open.
bool replacing_file::refused() const {
  errno = failure_ != 0 ? failure_ : EBADF;
  return false;
}

bool replacing_file::open() {
  if (failure_ != 0) return refused();
  // Beside the target, so that the rename stays on one file system.
  temporary_ = path_ + ".tmp" + std::to_string(this_process_number());
  // Noted before it exists, so that no moment leaves it unknown to a signal.
  note_unfinished(temporary_);
  descriptor_ = system_calls::open_file(temporary_.c_str(), system_calls::open_intent::creating_new);
  if (descriptor_ < 0) {
    const int reason = errno;
    forget_unfinished(temporary_);
    // This object made no file, and one of that name may belong to another; with the name cleared,
    // the destructor leaves it alone.
    temporary_.clear();
    errno = reason;
    return failed();
  }
  // A file it replaces keeps its permissions, and its owner when run as
  // root (set first: changing the owner clears the set-user-ID bits).
  if (system_calls::copy_permissions(path_.c_str(), descriptor_) != 0) return failed();
  return true;
}

bool replacing_file::flush() {
  if (!write_whole(descriptor_, buffer_)) return failed();
  buffer_.clear();
  return true;
}

bool replacing_file::write(std::string_view bytes) {
  if (failure_ != 0 || descriptor_ < 0) return refused();
  // A piece as large as the buffer needs no copy into it.
  if (buffer_.empty() && bytes.size() >= replacing_buffer_size) return write_whole(descriptor_, bytes) || failed();
  buffer_.append(bytes);
  // The buffer may pass its size before it is written: 60 KiB held and 10 KiB added go out as 70
  // KiB in one flush.
  return buffer_.size() < replacing_buffer_size || flush();
}

bool replacing_file::start_over() {
  if (failure_ != 0 || descriptor_ < 0) return refused();
  buffer_.clear();
  // Truncating does not move the file position. Without the seek, the next write would land at the
  // old position and leave a gap of zeros before it.
  if (system_calls::truncate_file(descriptor_, 0) != 0 || system_calls::seek_file(descriptor_, 0, SEEK_SET) != 0) {
    return failed();
  }
  return true;
}

bool replacing_file::commit() {
  if (failure_ != 0 || descriptor_ < 0) return refused();
  // Synced before the rename, so that the target's name does not come to stand for contents that
  // have not reached the disk.
  if (!flush() || system_calls::sync_file(descriptor_) != 0) return failed();
  const int descriptor = descriptor_;
  // Cleared before closing, so that the destructor does not close the same number again if the
  // close fails.
  descriptor_ = -1;
  if (system_calls::close_file(descriptor) != 0) return failed();
  if (system_calls::rename_file(temporary_.c_str(), path_.c_str()) != 0) return failed();
  committed_ = true;
  forget_unfinished(temporary_);
  return true;
}

namespace {

constexpr int most_links_followed = 40;  // as the kernel's own limit

output_target::kind kind_of(const file_facts& status) {
  using kind = output_target::kind;
  // A file with a second name is told apart because a rename would replace only this name and
  // leave the other with the old contents.
  if (status.is_regular_file) return status.link_count > 1 ? kind::linked_regular : kind::regular;
  if (status.is_character_device || status.is_fifo) return kind::stream;
  if (status.is_directory) return kind::directory;
  if (status.is_socket) return kind::socket;
  return kind::block_device;
}

// A link's text read relative to the folder of the link itself.
std::string linked_name(const std::string& link, const std::string& destination) {
  // For the link /a/b/c, the text ../d gives /a/b/../d and the text /d stays as it is. A link
  // without a slash in its name leaves the text unchanged.
  if (destination.starts_with('/')) return destination;
  const std::size_t slash = link.rfind('/');
  return slash == std::string::npos ? destination : link.substr(0, slash + 1) + destination;
}

}  // namespace

// Each name is looked at without following it, so a link to a missing file ends as absent under
// the missing file's own name, and the output is made there with the link kept.
bool find_output_target(const std::string& path, output_target& target) {
  std::string name = path;
  for (int links = 0;; ++links) {
    file_facts status;
    if (system_calls::link_status(name.c_str(), status) != 0) {
      if (errno != ENOENT) return false;
      target = output_target{name, output_target::kind::absent, {}};
      return true;
    }
    if (!status.is_symbolic_link) {
      target = output_target{name, kind_of(status), status.identity};
      return true;
    }
    // Forty links are followed; a forty-first, as in a circle of links, gives ELOOP.
    if (links == most_links_followed) {
      errno = ELOOP;
      return false;
    }
    std::string destination;
    if (system_calls::read_link(name.c_str(), destination) != 0) return false;
    name = linked_name(name, destination);
  }
}

bool write_output_target(const output_target& target, std::string_view bytes) {
  output_target_writer writer(target);
  return writer.write(bytes) && writer.finish();
}

output_target_writer::output_target_writer(output_target target) : target_(std::move(target)) {}

output_target_writer::~output_target_writer() {
  if (descriptor_ >= 0) system_calls::close_file(descriptor_);
}

bool output_target_writer::failed() {
  failure_ = errno == 0 ? EIO : errno;
  // The descriptor is closed at the first failure, and errno is set again afterwards because
  // closing may change it.
  if (descriptor_ >= 0) system_calls::close_file(descriptor_);
  descriptor_ = -1;
  errno = failure_;
  return false;
}

bool output_target_writer::start() {
  using kind = output_target::kind;
  // Set before anything is opened, so a target is opened once at most.
  started_ = true;
  switch (target_.what) {
    case kind::absent:
    case kind::regular:
      replacing_.emplace(target_.path);
      return replacing_->open();
    // Written through the existing file: a rename would cut a linked file off from its other
    // names, and put a plain file in place of a device or pipe.
    case kind::linked_regular:
    case kind::stream:
      descriptor_ = system_calls::open_file(target_.path.c_str(), system_calls::open_intent::writing_in_place);
      return descriptor_ >= 0;
    default:
      errno = EINVAL;
      return false;
  }
}

bool output_target_writer::write(std::string_view bytes) {
  if (failure_ != 0) {
    errno = failure_;
    return false;
  }
  if (!started_ && !start()) return failed();
  if (replacing_) return replacing_->write(bytes) || failed();
  if (!write_whole(descriptor_, bytes)) return failed();
  // Counts the bytes for the cut in finish: 200 written over a file of 500 leave 300 old ones,
  // which are cut off there.
  written_ += static_cast<std::int64_t>(bytes.size());
  return true;
}

bool output_target_writer::finish() {
  if (failure_ != 0) {
    errno = failure_;
    return false;
  }
  // With no write before it, the target is opened here, so empty output still makes an empty file
  // or empties an old one.
  if (!started_ && !start()) return failed();
  if (replacing_) return replacing_->commit() || failed();
  // Cut after writing, not before, so that a failing write leaves no
  // empty file where it can.
  if (target_.what == output_target::kind::linked_regular &&
      (system_calls::truncate_file(descriptor_, written_) != 0 || system_calls::sync_file(descriptor_) != 0)) {
    return failed();
  }
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (system_calls::close_file(descriptor) != 0) return failed();
  return true;
}

}  // namespace tervalis
