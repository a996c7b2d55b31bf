#include <windows.h>

#include <atomic>
#include <chrono>
#include <utility>

#include "os/interruption.h"
#include "os/system_calls.h"

// Windows: Ctrl-C, Ctrl-Break and closing the console window are console
// events, which Windows hands to the handler on a thread of its own; the
// handler lets the hooks put the console right and ends the process as
// Ctrl-C does. There is no stopping and no resizing to follow.
namespace tervalis {

namespace {

std::atomic<const interruption_hooks*> current_hooks{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
  int signal = SIGINT;
  switch (event) {
    case CTRL_C_EVENT:
      break;
    case CTRL_BREAK_EVENT:
      signal = SIGBREAK;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = SIGTERM;
      break;
    default:
      return FALSE;
  }
  const interruption_hooks* hooks = current_hooks.load();
  if (hooks != nullptr && hooks->before_ending) hooks->before_ending(signal);
  ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

}  // namespace

blocked_interruptions::blocked_interruptions() : watched_(0), old_mask_(0) {}

blocked_interruptions::~blocked_interruptions() = default;

interruption_watch::interruption_watch(const blocked_interruptions& blocked, interruption_hooks hooks)
    : watched_(blocked.watched()), hooks_(std::move(hooks)), thread_([] {}) {
  current_hooks.store(&hooks_);
  // Without the handler, Ctrl-C ends the process as it always does.
  system_calls::set_console_event_handler(on_console_event, true);
}

interruption_watch::~interruption_watch() {
  system_calls::set_console_event_handler(on_console_event, false);
  current_hooks.store(nullptr);
  stopping_.store(true);
  thread_.join();
}

void interruption_watch::watch() {}

std::string_view signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "Ctrl-C";
    case SIGBREAK:
      return "Ctrl-Break";
    case SIGTERM:
      return "the console's closing";
    default:
      return "a signal";
  }
}

}  // namespace tervalis
