/*
 * Takes exclusive locks with flock and holds them at least until the held_locks object is
 * destroyed. Each lock is kept through a duplicate descriptor in descriptors_, so the caller may
 * close its own without losing the lock. A file locked elsewhere is tried again until the
 * deadline.
 */
#include "textio/exclusive_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "errors/dos_error.h"
#include "textio/dos_path.h"
#include "textio/system_calls.h"

namespace tervalis {

namespace {

// Errors that mean the file system keeps no locks, not that locking failed.
bool locks_unsupported(int error_code) {
  return error_code == ENOLCK || error_code == EINVAL || error_code == EOPNOTSUPP;
}

}  // namespace

held_locks::~held_locks() {
  for (int descriptor : descriptors_) system_calls::close_file(descriptor);
}

void held_locks::lock(int descriptor, std::chrono::milliseconds most) {
  const int kept = system_calls::control_file(descriptor, F_DUPFD_CLOEXEC, 0);
  if (kept < 0) raise_error(dos_error_for_errno(errno, false));
  const auto deadline = std::chrono::steady_clock::now() + most;
  // Short pauses first: the other run is often about to end.
  std::chrono::milliseconds pause(2);
  for (;;) {
    if (system_calls::lock_file(kept, LOCK_EX | LOCK_NB) == 0) {
      descriptors_.push_back(kept);
      return;
    }
    // Saved before close_file, which may change errno.
    const int error_code = errno;
    // The deadline is tested after an attempt, so a wait of zero still tries once.
    if (error_code != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      system_calls::close_file(kept);
      if (locks_unsupported(error_code)) return;
      raise_error(error_code == EWOULDBLOCK ? permission_denied : dos_error_for_errno(error_code, false));
    }
    std::this_thread::sleep_for(pause);
    // The pauses run 2, 4, 8, 16, 32, then 50 ms.
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace tervalis
