/*
 * Answers the console questions with isatty, ioctl and poll; nothing is changed here, so nothing
 * needs putting back.
 */
#include "os/console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tervalis {

bool terminal_for_drawing(int descriptor) { return ::isatty(descriptor) == 1; }

void restore_terminal() {}

bool is_a_terminal(int descriptor) { return ::isatty(descriptor) == 1; }

bool terminal_size(int descriptor, int& rows, int& columns) {
  winsize size{};
  if (::ioctl(descriptor, TIOCGWINSZ, &size) != 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

void keep_standard_streams_binary() {}

bool wait_for_room(int descriptor, int milliseconds) {
  pollfd room{descriptor, POLLOUT, 0};
  // An error or hang-up on the descriptor counts as room too, so the write that follows meets it.
  return ::poll(&room, 1, milliseconds) > 0;
}

}  // namespace tervalis
