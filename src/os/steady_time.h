// Time as the run's waits see it: a clock that never goes back and a pause
// that a stop request cuts short, in one value, so that a test can put a
// clock of its own in their place and wait out a minute in no time.
//
// The machine (report/machine.h) holds one and gives it to the channel
// table, whose lock waits (exclusive_lock.h) run on it; the screen's
// renderer (terminal/terminal.h) ticks and waits on it. A holder made
// without one runs on the system's.
#ifndef TERVALIS_OS_STEADY_TIME_H
#define TERVALIS_OS_STEADY_TIME_H

#include <chrono>
#include <functional>
#include <stop_token>

namespace tervalis {

// Returns after `pause`, or as soon as `stop` is asked to stop.
void pause_on_the_system_clock(std::chrono::steady_clock::duration pause, const std::stop_token& stop);

struct steady_time {
  using clock = std::chrono::steady_clock;

  // Now; never before an earlier answer.
  std::function<clock::time_point()> now = [] { return clock::now(); };
  // Returns after `pause`, or sooner once `stop` is asked to stop.
  std::function<void(clock::duration pause, const std::stop_token& stop)> sleep_for = pause_on_the_system_clock;
};

// The system's steady clock and pause, for holders made without a time.
const steady_time& system_steady_time();

}  // namespace tervalis

#endif
