#include "os/steady_time.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tervalis {

void pause_on_the_system_clock(std::chrono::steady_clock::duration pause, const std::stop_token& stop) {
  if (!stop.stop_possible()) {
    std::this_thread::sleep_for(pause);
    return;
  }
  // Nothing else is waited for: only the pause's end or the stop wakes it.
  std::mutex guard;
  std::condition_variable_any wakeup;
  std::unique_lock<std::mutex> lock(guard);
  wakeup.wait_for(lock, stop, pause, [] { return false; });
}

const steady_time& system_steady_time() {
  static const steady_time system;
  return system;
}

}  // namespace tervalis
