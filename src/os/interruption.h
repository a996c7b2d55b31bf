// Signals that interrupt the run, taken on a thread of their own.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT end the process, SIGTSTP stops it,
// SIGCONT and SIGWINCH say that the terminal may no longer show what was
// drawn. Taken as they come, in a handler, they could strike in the middle
// of a frame and leave the terminal with autowrap off, the run's colours or
// half an escape sequence. Here they are blocked in every thread and waited
// for by one thread, which may take locks and call anything: it lets the
// hooks put the terminal right, then lets the signal act as it usually does
// (the process ends with the signal's status, or stops). A signal that the
// caller ignores stays ignored and is not watched.
#ifndef TERVALIS_OS_INTERRUPTION_H
#define TERVALIS_OS_INTERRUPTION_H

#if defined(_WIN32)
#include <csignal>
#else
#include <signal.h>
#endif

#include <atomic>
#include <functional>
#include <string_view>
#include <thread>

namespace tervalis {

#if defined(_WIN32)
// Windows has neither signal sets nor the signals beyond SIGINT, SIGTERM
// and SIGBREAK: Ctrl-C, Ctrl-Break and closing the console window arrive
// as console events (SetConsoleCtrlHandler), on a thread of their own.
using sigset_t = unsigned long long;
#endif

// Blocks the watched signals in the calling thread while it lives, and so in
// every thread started meanwhile: make it before any other thread starts.
// At its end the old mask is back, and a signal that arrived after the watch
// stopped acts then as usual.
class blocked_interruptions {
 public:
  blocked_interruptions();
  ~blocked_interruptions();
  blocked_interruptions(const blocked_interruptions&) = delete;
  blocked_interruptions& operator=(const blocked_interruptions&) = delete;

  const sigset_t& watched() const { return watched_; }

 private:
  sigset_t watched_;
  sigset_t old_mask_;
};

struct interruption_hooks {
  // Before the process ends by `signal` (SIGINT, SIGTERM, SIGHUP, SIGQUIT).
  std::function<void(int signal)> before_ending;
  // Before the process stops (SIGTSTP).
  std::function<void()> before_stopping;
  // After SIGCONT or SIGWINCH: the terminal must be drawn anew.
  std::function<void()> after_change_of_terminal;
};

// The thread that waits for the signals `blocked` holds back and calls the
// hooks; it stops when the object goes. When the thread cannot start (too
// little memory), the signals are unblocked in the calling thread instead
// and act as usual, without the hooks; the run goes on.
class interruption_watch {
 public:
  interruption_watch(const blocked_interruptions& blocked, interruption_hooks hooks);
  ~interruption_watch();
  interruption_watch(const interruption_watch&) = delete;
  interruption_watch& operator=(const interruption_watch&) = delete;

 private:
  void watch();

  sigset_t watched_;
  interruption_hooks hooks_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// "SIGINT" for SIGINT, and so on for the watched signals; "a signal" else.
std::string_view signal_name(int signal);

}  // namespace tervalis

#endif
