#include "os/standard_streams.h"

#include <cerrno>

#include "os/system_calls.h"

namespace tervalis {

void open_closed_standard_streams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (system_calls::check_descriptor(descriptor) == 0 || errno != EBADF) continue;
      // The lowest free number: this one, as those below it are open.
#if defined(_WIN32)
    const char* const nothing = "NUL";
#else
    const char* const nothing = "/dev/null";
#endif
    const int opened = system_calls::open_file(nothing, system_calls::open_intent::standard_stream);
    if (opened >= 0 && opened != descriptor) system_calls::close_file(opened);
  }
}

}  // namespace tervalis
