/*
 * Checks the real clock and its pause together: a plain pause must last at least its length, and a
 * minute's pause must end early once another thread requests a stop.
 */
#include "os/steady_time.h"

#include <chrono>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

namespace tervalis {
namespace {

using namespace std::chrono_literals;

TEST(SteadyTime, TheSystemPauseLastsItsLengthUnlessAStopCutsItShort) {
  const steady_time& time = system_steady_time();
  const auto before_plain = time.now();
  // An empty token can never be stopped, so this pause runs out.
  time.sleep_for(20ms, {});
  EXPECT_GE(time.now() - before_plain, 20ms);

  std::stop_source stop;
  std::jthread stopper([&stop] {
    std::this_thread::sleep_for(50ms);
    stop.request_stop();
  });
  const auto before_stopped = time.now();
  time.sleep_for(60s, stop.get_token());
  // Generous: only the stop can have ended it.
  EXPECT_LT(time.now() - before_stopped, 30s);
  EXPECT_TRUE(stop.stop_requested());
}

}  // namespace
}  // namespace tervalis
