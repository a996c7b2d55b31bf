#include "os/file_change_watch.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "os/system_calls.h"

namespace tervalis {

namespace change_watch_state {

change_watch_number quiet_watch = 0;
// Set by the signal handler: notices are waiting to be read.
volatile std::sig_atomic_t notices_waiting = 0;

}  // namespace change_watch_state

namespace {

// File systems whose every change passes this kernel: local disks and
// memory. Any other (network, FUSE, overlay) is not watched.
constexpr unsigned long watched_file_systems[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0xF2F52010,  // f2fs
    0x3153464A,  // jfs
    0x52654973,  // reiserfs
};

constexpr std::uint32_t file_events = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr std::uint32_t folder_events =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;

using change_watch_state::notices_waiting;
using change_watch_state::quiet_watch;

void note_notices(int) { notices_waiting = 1; }

struct watch_state {
  int notices = -1;  // the inotify descriptor; -1: no watch
  int file_watch = -1;
  int folder_watch = -1;
  std::string file_name;  // the last component of the path
  change_watch_number number = 0;
  change_watch_number last_number = 0;
  bool changed = false;
  bool handler_installed = false;
};

// One watch for the process, as the signal it rides on is one for the
// process.
watch_state& state() {
  static watch_state the_state;
  return the_state;
}

// The handler, whatever the caller left SIGIO set to (ignored included), and
// SIGIO let through to the calling thread, which the notices' signal goes
// to: a caller that blocked it would hide every change.
bool install_handler(watch_state& current) {
  if (!current.handler_installed) {
    struct sigaction action {};
    action.sa_handler = note_notices;
    sigemptyset(&action.sa_mask);
    // The calls the signal interrupts go on by themselves.
    action.sa_flags = SA_RESTART;
    if (system_calls::set_signal_action(SIGIO, &action, nullptr) != 0) return false;
    current.handler_installed = true;
  }
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGIO);
  return ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr) == 0;
}

bool same_name_without_case(std::string_view first, std::string_view second) {
  if (first.size() != second.size()) return false;
  for (std::size_t index = 0; index < first.size(); ++index) {
    auto fold = [](char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte; };
    if (fold(first[index]) != fold(second[index])) return false;
  }
  return true;
}

bool notice_concerns_file(const watch_state& current, const struct inotify_event& notice) {
  if (notice.wd != current.folder_watch) return true;  // the file's own, or lost notices
  if (notice.len == 0) return true;                    // the folder itself moved or went
  return same_name_without_case(notice.name, current.file_name);
}

// Reads every waiting notice; true when one concerns the file or reading
// them failed.
bool read_notices(const watch_state& current) {
  alignas(struct inotify_event) char buffer[4096];
  bool concerned = false;
  for (;;) {
    const ssize_t got = system_calls::read_file(current.notices, buffer, sizeof buffer);
    if (got < 0) return concerned || errno != EAGAIN;
    if (got == 0) return true;
    // The kernel pads each notice's name so that the next one is aligned.
    for (ssize_t offset = 0; offset < got;) {
      const auto* notice = reinterpret_cast<const struct inotify_event*>(buffer + offset);
      if (notice_concerns_file(current, *notice)) concerned = true;
      offset += static_cast<ssize_t>(sizeof *notice + notice->len);
    }
  }
}

}  // namespace

bool on_watched_file_system(const std::string& path) {
  struct statfs file_system;
  if (system_calls::file_system_of(path.c_str(), &file_system) != 0) return false;
  for (unsigned long type : watched_file_systems) {
    if (static_cast<unsigned long>(file_system.f_type) == type) return true;
  }
  return false;
}

bool take_change_notice_signal() { return install_handler(state()); }

change_watch_number start_change_watch(const std::string& path) {
  stop_change_watch();
  watch_state& current = state();
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  current.file_name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!on_watched_file_system(path) || !install_handler(current)) return 0;

  current.notices = system_calls::open_change_notices(IN_NONBLOCK | IN_CLOEXEC);
  if (current.notices < 0) return 0;
  current.file_watch = system_calls::watch_for_changes(current.notices, path.c_str(), file_events);
  current.folder_watch =
      current.file_watch < 0 ? -1 : system_calls::watch_for_changes(current.notices, folder.c_str(), folder_events);
  struct f_owner_ex owner {};
  owner.type = F_OWNER_TID;
  owner.pid = ::gettid();
  // The signal goes to this thread, and comes when a notice is queued.
  const bool signalled = current.folder_watch >= 0 &&
                         system_calls::control_file(current.notices, F_SETOWN_EX, &owner) == 0 &&
                         system_calls::control_file(current.notices, F_SETFL, O_NONBLOCK | O_ASYNC) == 0;
  if (!signalled) {
    stop_change_watch();
    return 0;
  }
  notices_waiting = 0;
  current.changed = false;
  current.number = ++current.last_number;
  quiet_watch = current.number;
  return current.number;
}

void stop_change_watch() {
  watch_state& current = state();
  if (current.notices >= 0) system_calls::close_file(current.notices);
  current.notices = -1;
  current.file_watch = -1;
  current.folder_watch = -1;
  current.number = 0;
  quiet_watch = 0;
}

void end_change_watch_early() {
  watch_state& current = state();
  if (current.number == 0) return;
  // A failure leaves that watch to the end, which only waits longer.
  for (const int watch : {current.file_watch, current.folder_watch}) {
    if (watch >= 0) system_calls::stop_watching_for_changes(current.notices, watch);
  }
  current.file_watch = -1;
  current.folder_watch = -1;
  current.number = 0;
  quiet_watch = 0;
}

bool change_watch_state::watched_file_may_have_changed_reading_notices(change_watch_number watch) {
  watch_state& current = state();
  if (watch == 0 || watch != current.number) return true;
  if (current.changed) return true;
  if (notices_waiting == 0) return false;
  // Cleared before reading: a notice queued meanwhile sets it again.
  notices_waiting = 0;
  if (read_notices(current)) {
    current.changed = true;
    quiet_watch = 0;
  }
  return current.changed;
}

}  // namespace tervalis
