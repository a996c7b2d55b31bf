#include "os/exclusive_lock.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "errors/dos_error.h"
#include "os/system_calls.h"

namespace tervalis {

held_locks::held_locks(const steady_time& time) : time_(time) {}

held_locks::~held_locks() {
  for (int descriptor : descriptors_) system_calls::close_file(descriptor);
}

void held_locks::lock(int descriptor, std::chrono::milliseconds most) {
  const int kept = system_calls::control_file(descriptor, F_DUPFD_CLOEXEC, 0);
  // Without a second descriptor there is no lock to keep; the run goes on.
  if (kept < 0) return;
  const auto deadline = time_.now() + most;
  // Short pauses first: the other run is often about to end.
  std::chrono::milliseconds pause(2);
  for (;;) {
    if (system_calls::lock_file(kept, LOCK_EX | LOCK_NB) == 0) {
      descriptors_.push_back(kept);
      return;
    }
    const bool held_elsewhere = errno == EWOULDBLOCK;
    if (!held_elsewhere || time_.now() >= deadline) {
      system_calls::close_file(kept);
      if (held_elsewhere) {
        raise_error(permission_denied,
                    "another run still held it after " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(most).count()) + " seconds");
      }
      return;
    }
    time_.sleep_for(pause, {});
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace tervalis
