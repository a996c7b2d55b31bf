/*
 * Waits for files that others hold, by trying, pausing and trying again until a deadline on the
 * given clock. One wait is for an open that is refused, the other for an exclusive lock on a file
 * already open. Locks taken are kept in a table by file identity, each with a descriptor of its
 * own, until let_go or the destructor closes it.
 */
#include "os/exclusive_lock.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "errors/dos_error.h"
#include "os/lock_holder.h"
#include "os/system_calls.h"

namespace tervalis {

namespace {

// Short pauses first: the other run is often about to end.
constexpr std::chrono::milliseconds first_pause(2);
// From 2 ms the pauses run 4, 8, 16, 32 and then stay at 50, so a long wait costs little and its
// end is still noticed soon.
std::chrono::milliseconds next_pause(std::chrono::milliseconds pause) {
  return std::min(pause * 2, std::chrono::milliseconds(50));
}

}  // namespace

int open_shared_with_others(const char* path, system_calls::open_intent intent, std::chrono::milliseconds most,
                            const steady_time& time, const lock_wait_notice& notice) {
  int descriptor = system_calls::open_file(path, intent);
  if (descriptor >= 0 || errno != held_without_sharing_errno) return descriptor;
  if (notice.waiting_for_sharing && most.count() > 0) notice.waiting_for_sharing();
  const auto deadline = time.now() + most;
  for (std::chrono::milliseconds pause = first_pause; time.now() < deadline; pause = next_pause(pause)) {
    time.sleep_for(pause, {});
    descriptor = system_calls::open_file(path, intent);
    if (descriptor >= 0 || errno != held_without_sharing_errno) break;
  }
  // The notice may run calls that change errno, which the caller reads to learn why the last try
  // failed.
  const int error = errno;
  if (notice.waited && most.count() > 0) notice.waited();
  errno = error;
  return descriptor;
}

held_locks::held_locks(const steady_time& time) : time_(time) {}

held_locks::~held_locks() {
  for (const held& lock : held_) system_calls::close_file(lock.descriptor);
}

lock_outcome held_locks::lock(int descriptor, const file_identity& identity, std::chrono::milliseconds most,
                              const lock_wait_notice& notice) {
  for (const held& lock : held_) {
    if (lock.identity == identity) return lock_outcome::held_already;
  }
  // The duplicate shares the caller's open file, and a flock lock belongs to that opening: it
  // lasts until unlocked or until the last such descriptor is closed.
  const int kept = system_calls::duplicate_file(descriptor);
  // Without a second descriptor there is no lock to keep; the run goes on.
  if (kept < 0) return lock_outcome::not_taken;
  const auto deadline = time_.now() + most;
  std::chrono::milliseconds pause = first_pause;
  bool told = false;
  // The wait's end is told however the wait ends.
  const auto tell_the_end = [&] {
    if (told && notice.waited) notice.waited();
  };
  for (bool waited = false;; waited = true) {
    if (system_calls::try_lock_file(kept) == 0) {
      held_.push_back({identity, kept});
      tell_the_end();
      return waited ? lock_outcome::taken_after_waiting : lock_outcome::taken_at_once;
    }
    // Read before the notice and the clock are called, as either may change errno.
    const bool held_elsewhere = errno == EWOULDBLOCK;
    if (held_elsewhere && !told && most.count() > 0) {
      told = true;
      if (notice.waiting) notice.waiting(process_holding_lock(identity));
    }
    // The deadline is looked at only after a try, so a wait of zero still tries once. A failure
    // other than a held lock ends the loop at once.
    if (!held_elsewhere || time_.now() >= deadline) {
      system_calls::close_file(kept);
      tell_the_end();
      if (held_elsewhere) {
        raise_error(permission_denied,
                    "another run still held it after " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(most).count()) + " seconds");
      }
      return lock_outcome::not_taken;
    }
    time_.sleep_for(pause, {});
    pause = next_pause(pause);
  }
}

void held_locks::let_go(const file_identity& identity) {
  const auto lock =
      std::find_if(held_.begin(), held_.end(), [&](const held& each) { return each.identity == identity; });
  if (lock == held_.end()) return;
  // Unlocked first: another descriptor of the same opening may still be open.
  system_calls::unlock_file(lock->descriptor);
  system_calls::close_file(lock->descriptor);
  held_.erase(lock);
}

}  // namespace tervalis
