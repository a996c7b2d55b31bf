#include "os/exclusive_lock.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

#include "errors/dos_error.h"
#include "os/system_calls.h"

namespace tervalis {

held_locks::~held_locks() {
  for (int descriptor : descriptors_) system_calls::close_file(descriptor);
}

void held_locks::lock(int descriptor, std::chrono::milliseconds most) {
  const int kept = system_calls::duplicate_file(descriptor);
  // Without a second descriptor there is no lock to keep; the run goes on.
  if (kept < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + most;
  // Short pauses first: the other run is often about to end.
  std::chrono::milliseconds pause(2);
  for (;;) {
    if (system_calls::try_lock_file(kept) == 0) {
      descriptors_.push_back(kept);
      return;
    }
    const bool held_elsewhere = errno == EWOULDBLOCK;
    if (!held_elsewhere || std::chrono::steady_clock::now() >= deadline) {
      system_calls::close_file(kept);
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
