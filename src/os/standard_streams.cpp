#include "os/standard_streams.h"

#include <cerrno>

#include "os/system_calls.h"

namespace tervalis {

void open_closed_standard_streams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (system_calls::control_file(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open.
    const int opened = system_calls::open_file("/dev/null", O_RDWR | O_NOCTTY);
    if (opened >= 0 && opened != descriptor) system_calls::close_file(opened);
  }
}

}  // namespace tervalis
