#include "os/exclusive_lock.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

#include "errors/dos_error.h"
#include "os/file_identity.h"
#include "os/lock_holder.h"
#include "os/system_calls.h"

namespace tervalis {

held_locks::~held_locks() {
  for (int descriptor : descriptors_) system_calls::close_file(descriptor);
}

void held_locks::lock(int descriptor, std::chrono::milliseconds most, const lock_wait_notice& notice) {
  const int kept = system_calls::control_file(descriptor, F_DUPFD_CLOEXEC, 0);
  // Without a second descriptor there is no lock to keep; the run goes on.
  if (kept < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + most;
  // Short pauses first: the other run is often about to end.
  std::chrono::milliseconds pause(2);
  bool told = false;
  // The wait's end is told however the wait ends.
  const auto tell_the_end = [&] {
    if (told && notice.waited) notice.waited();
  };
  for (;;) {
    if (system_calls::lock_file(kept, LOCK_EX | LOCK_NB) == 0) {
      descriptors_.push_back(kept);
      tell_the_end();
      return;
    }
    const bool held_elsewhere = errno == EWOULDBLOCK;
    if (held_elsewhere && !told && most.count() > 0) {
      told = true;
      if (notice.waiting) {
        const std::optional<file_facts> facts = facts_of_descriptor(kept);
        notice.waiting(facts ? process_holding_lock(facts->identity) : std::nullopt);
      }
    }
    if (!held_elsewhere || std::chrono::steady_clock::now() >= deadline) {
      system_calls::close_file(kept);
      tell_the_end();
      if (held_elsewhere) {
        raise_error(permission_denied,
                    "another run still held it after " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(most).count()) + " seconds");
      }
      return;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace tervalis
