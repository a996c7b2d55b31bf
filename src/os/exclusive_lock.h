// Holding files against other runs.
//
// Two runs on the same configuration, or on one report, would interleave
// their writes. A run therefore takes an exclusive advisory lock (flock) on
// those files; a second run waits for the first. The lock creates no file
// and changes none: it lives in the kernel and goes with the process.
// (channel_table::hold_for_the_run, files/channels.h, takes it for a channel.)
//
// The order a run takes them in: the configuration file, then the report
// when it exists, then the post log for its line count and append only.
// Every input is looked at after the locks are held.
//
// On Windows another program may also hold a file open without sharing it,
// so that no one else can open it: such an open is waited for within the
// same limit (open_shared_with_others).
//
// The waits run on a steady_time (steady_time.h), so a test waits out the
// limit in no time.
#ifndef TERVALIS_OS_EXCLUSIVE_LOCK_H
#define TERVALIS_OS_EXCLUSIVE_LOCK_H

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "os/file_identity.h"
#include "os/steady_time.h"
#include "os/system_calls.h"

namespace tervalis {

// How long a run waits for another run to let go of its files.
inline constexpr std::chrono::milliseconds run_lock_wait = std::chrono::seconds(60);

// What a wait for another run's lock is told to: `waiting` at once when the
// file is found held (with the holding process when the system names it),
// or `waiting_for_sharing` when another program holds it open without
// sharing it; `waited` when the wait ends, either way. Any may be empty.
struct lock_wait_notice {
  std::function<void(std::optional<long> holder)> waiting;
  std::function<void()> waited;
  std::function<void()> waiting_for_sharing;
};

// Opens `path` as system_calls::open_file does. While another program holds
// the file open without sharing it (errno held_without_sharing_errno,
// errors/dos_error.h: Windows alone has such opens) it tries again, for at
// most `most` on `time`, telling `notice`. The descriptor, or -1 with errno
// as the last try failed: held_without_sharing_errno when the file was
// still held after `most`.
int open_shared_with_others(const char* path, system_calls::open_intent intent, std::chrono::milliseconds most,
                            const steady_time& time = system_steady_time(), const lock_wait_notice& notice = {});

// What taking a lock came to.
enum class lock_outcome {
  taken_at_once,
  taken_after_waiting,
  held_already,  // this table holds the file already: nothing more taken
  not_taken,     // a file system that keeps no locks, an I/O error
};

class held_locks {
 public:
  // The waits run on `time`.
  explicit held_locks(const steady_time& time = system_steady_time());
  ~held_locks();  // lets go of every lock
  held_locks(const held_locks&) = delete;
  held_locks& operator=(const held_locks&) = delete;

  // Takes an exclusive lock on the open file behind `descriptor`, whose
  // identity is `identity`, waiting at most `most` while another open of the
  // file holds one. A duplicate of the descriptor is kept, so closing
  // `descriptor` keeps the lock. A file held already is not locked again (a
  // second lock of this process's would wait for its own first).
  // Errors: 70 (as DOS answers for a file locked by another program) when
  // the file is still held after `most`. Any other failure (a file system
  // that keeps no locks, an I/O error) leaves the file unlocked without an
  // error: the run then goes on as it would without the lock.
  // `notice` is told when the lock has to be waited for.
  lock_outcome lock(int descriptor, const file_identity& identity, std::chrono::milliseconds most,
                    const lock_wait_notice& notice = {});

  // Lets go of the lock on the file `identity`, if held.
  void let_go(const file_identity& identity);

 private:
  const steady_time& time_;
  struct held {
    file_identity identity;
    int descriptor;
  };
  std::vector<held> held_;
};

}  // namespace tervalis

#endif
