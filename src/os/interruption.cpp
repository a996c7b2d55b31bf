#include "os/interruption.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace tervalis {

namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int watched_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

bool is_ignored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

bool ends_the_process(int signal) {
  for (int ending : ending_signals) {
    if (signal == ending) return true;
  }
  return false;
}

// The signal that wakes the watch when it is over: the watch waits for
// signals alone, so the run ends at once. A real-time signal: none of the
// run's callers means anything by it.
int wake_signal() { return SIGRTMIN; }

// Lets `signal` act on this thread as it usually does: the default action
// (the watched signals have no handler), which ends or stops the process.
void act_as_usual(int signal) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::pthread_kill(::pthread_self(), signal);
  ::pthread_sigmask(SIG_BLOCK, &only, nullptr);
}

}  // namespace

blocked_interruptions::blocked_interruptions() {
  sigemptyset(&watched_);
  for (int signal : watched_signals) {
    if (!is_ignored(signal)) sigaddset(&watched_, signal);
  }
  // Blocked like the others, so that waking the watch never ends a thread.
  sigaddset(&watched_, wake_signal());
  ::pthread_sigmask(SIG_BLOCK, &watched_, &old_mask_);
}

blocked_interruptions::~blocked_interruptions() { ::pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr); }

interruption_watch::interruption_watch(const blocked_interruptions& blocked, interruption_hooks hooks)
    : watched_(blocked.watched()), hooks_(std::move(hooks)) {
  try {
    thread_ = std::thread([this] { watch(); });
  } catch (const std::system_error&) {
    // No thread to take them (too little memory for its stack): the
    // signals act on this thread as they usually do, without the hooks.
    ::pthread_sigmask(SIG_UNBLOCK, &watched_, nullptr);
  }
}

interruption_watch::~interruption_watch() {
  if (!thread_.joinable()) return;
  stopping_.store(true);
  ::pthread_kill(thread_.native_handle(), wake_signal());
  thread_.join();
}

void interruption_watch::watch() {
  // Without a pause: the wake stays pending until it is taken here.
  while (!stopping_.load()) {
    const int signal = ::sigwaitinfo(&watched_, nullptr);
    // EINTR, or the wake.
    if (signal < 0 || signal == wake_signal()) continue;
    if (ends_the_process(signal)) {
      if (hooks_.before_ending) hooks_.before_ending(signal);
      act_as_usual(signal);
      // Only a signal the kernel would not deliver comes back here.
      ::_exit(128 + signal);
    }
    if (signal == SIGTSTP) {
      if (hooks_.before_stopping) hooks_.before_stopping();
      act_as_usual(signal);  // returns once the process is continued
      // Drawn anew here too: a SIGCONT the caller ignores never arrives.
      if (hooks_.after_change_of_terminal) hooks_.after_change_of_terminal();
      continue;
    }
    // SIGCONT or SIGWINCH.
    if (hooks_.after_change_of_terminal) hooks_.after_change_of_terminal();
  }
}

std::string_view signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGTSTP:
      return "SIGTSTP";
    case SIGCONT:
      return "SIGCONT";
    case SIGWINCH:
      return "SIGWINCH";
    default:
      return "a signal";
  }
}

}  // namespace tervalis
