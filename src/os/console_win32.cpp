#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <mutex>
#include <optional>

#include "os/console.h"
#include "os/system_calls.h"

// Windows: the console is set up for drawing through the system calls
// (os/system_calls.h), so that the fault seam reaches every call, and what
// it was is kept to be put back.
namespace tervalis {

namespace {

// The console as terminal_for_drawing found it, while it is changed.
struct console_as_found {
  int descriptor;
  unsigned long mode;
  unsigned code_page;
};
std::mutex console_guard;
std::optional<console_as_found> changed_console;
bool put_back_on_events = false;

// Ctrl-C, Ctrl-Break, the window's closing: the console is put back, and
// the event goes on to end the process. A program's own handler, set
// later, comes first (and puts the console back itself).
BOOL WINAPI put_back_on_console_event(DWORD) {
  restore_terminal();
  return FALSE;
}

}  // namespace

bool terminal_for_drawing(int descriptor) {
  unsigned long mode = 0;
  unsigned code_page = 0;
  // Not a console (a file, a pipe, NUL): plain text.
  if (system_calls::console_mode(descriptor, mode) != 0 || system_calls::console_output_code_page(code_page) != 0)
    return false;
  // A console without the virtual-terminal mode (before Windows 10): plain
  // text, the console as it was.
  if (system_calls::set_console_mode(descriptor, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_PROCESSED_OUTPUT) !=
      0)
    return false;
  {
    const std::lock_guard guard(console_guard);
    if (!changed_console) changed_console = console_as_found{descriptor, mode, code_page};
    // Left set: once the console is put back, it does nothing.
    if (!put_back_on_events)
      put_back_on_events = system_calls::set_console_event_handler(put_back_on_console_event, true) == 0;
  }
  // The screen's cells are sent as UTF-8; a console that cannot take it is
  // put back and given plain text.
  if (system_calls::set_console_output_code_page(CP_UTF8) != 0) {
    restore_terminal();
    return false;
  }
  return true;
}

void restore_terminal() {
  const std::lock_guard guard(console_guard);
  if (!changed_console) return;
  // Nothing is left to do when putting it back fails.
  system_calls::set_console_output_code_page(changed_console->code_page);
  system_calls::set_console_mode(changed_console->descriptor, changed_console->mode);
  changed_console.reset();
}

bool is_a_terminal(int descriptor) {
  unsigned long mode = 0;
  return system_calls::console_mode(descriptor, mode) == 0;
}

bool terminal_size(int descriptor, int& rows, int& columns) {
  return system_calls::console_window_size(descriptor, rows, columns) == 0;
}

void keep_standard_streams_binary() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) ::_setmode(descriptor, _O_BINARY);
}

// A console write never waits for room.
bool wait_for_room(int, int) { return true; }

}  // namespace tervalis
