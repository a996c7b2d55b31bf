#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "os/console.h"

namespace tervalis {

namespace {

HANDLE handle_of(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

}  // namespace

bool terminal_for_drawing(int descriptor) {
  const HANDLE console = handle_of(descriptor);
  DWORD mode = 0;
  if (!::GetConsoleMode(console, &mode)) return false;
  if (!::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_PROCESSED_OUTPUT)) return false;
  // The screen's cells are sent as UTF-8.
  return ::SetConsoleOutputCP(CP_UTF8) != 0;
}

bool is_a_terminal(int descriptor) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle_of(descriptor), &mode) != 0;
}

bool terminal_size(int descriptor, int& rows, int& columns) {
  CONSOLE_SCREEN_BUFFER_INFO information;
  if (!::GetConsoleScreenBufferInfo(handle_of(descriptor), &information)) return false;
  rows = information.srWindow.Bottom - information.srWindow.Top + 1;
  columns = information.srWindow.Right - information.srWindow.Left + 1;
  return true;
}

void keep_standard_streams_binary() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) ::_setmode(descriptor, _O_BINARY);
}

// A console write never waits for room.
bool wait_for_room(int, int) { return true; }

}  // namespace tervalis
