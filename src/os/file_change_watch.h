// Noticing that a file may have changed, without a system call per
// question.
//
// A watch (inotify) on the file and on its folder raises a signal (SIGIO)
// when the file is written, its attributes change, it is renamed, deleted
// or replaced, or when a name equal to its own without regard to case is
// created, deleted or renamed in its folder. The signal's handler only sets
// a flag; asking costs nothing until the flag is set, and then one read of
// the notices. A folder above the file's own is not watched.
//
// Only on local file systems, where every change passes the kernel that
// watches: on a network or FUSE file system (statfs tells) a change made
// elsewhere goes unseen, so no watch is started there.
//
// Raises nothing. Every call goes through the system-call seam; when one
// fails, or the file system is not one of those, there is no watch, and the
// caller compares the file's status itself as it would without one.
#ifndef TERVALIS_OS_FILE_CHANGE_WATCH_H
#define TERVALIS_OS_FILE_CHANGE_WATCH_H

#include <csignal>
#include <string>

namespace tervalis {

// True when the file at `path` lies on a file system that is watched.
bool on_watched_file_system(const std::string& path);

// Sets SIGIO, the signal the notices come by, to this module's handler
// whatever the caller left it set to, and unblocks it in the calling
// thread; false when that failed (a watch then does not start). The
// program's entry calls it before any other thread starts, so that every
// thread lets SIGIO through; each start of a watch does it again for its
// own thread.
bool take_change_notice_signal();

// Names one watch; 0 names none.
using change_watch_number = unsigned long;

// Starts watching the file at the POSIX path `path`, ending the watch
// before (one watch at a time, as the signal is one for the process); the
// new watch's number, or 0 when no watch could start.
change_watch_number start_change_watch(const std::string& path);

// Ends the watch, if one is on.
void stop_change_watch();

// Ends the watch, if one is on, keeping its descriptor open until the
// program ends: for the last watch of a run. The kernel then lets go of
// what it watched with while the run finishes; a descriptor closed while
// it still watches waits for the kernel's next grace period (milliseconds,
// often more than ten), and the program's end would wait for that.
void end_change_watch_early();

namespace change_watch_state {

// The watch that is on while nothing told of a change to its file (0 for
// none), and whether notices wait to be read (set by the signal's
// handler): what the question below asks first, without a call. Set by
// this module alone.
extern change_watch_number quiet_watch;
extern volatile std::sig_atomic_t notices_waiting;

// The question when those do not answer it: reads the waiting notices.
bool watched_file_may_have_changed_reading_notices(change_watch_number watch);

}  // namespace change_watch_state

// Whether the file watch `watch` watches may have changed since it started:
// once true, true until the next start. True when that watch is not on (it
// ended, another replaced it, or it never started). Asked once a row, so
// the usual answer costs no call.
inline bool watched_file_may_have_changed(change_watch_number watch) {
  if (watch != 0 && watch == change_watch_state::quiet_watch && change_watch_state::notices_waiting == 0) return false;
  return change_watch_state::watched_file_may_have_changed_reading_notices(watch);
}

}  // namespace tervalis

#endif
