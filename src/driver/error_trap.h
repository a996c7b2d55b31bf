// The error trap and the error log.
//
// Entered once per run with the number of the error that ended it: closes
// every channel, shows the error screen in the colours in effect, appends
// one line to "Tervalis.err" in the current directory (on its own channel
// 1), closes every channel again and returns; the caller ends the run with
// the failure status. An error raised inside the trap is not trapped again:
// it propagates as a dos_error (a failure on the error log with the role
// "error log" in its context), and the caller shows it with
// untrapped_error.
#ifndef TERVALIS_DRIVER_ERROR_TRAP_H
#define TERVALIS_DRIVER_ERROR_TRAP_H

#include <string>

#include "report/machine.h"

namespace tervalis {

inline constexpr const char* error_log_name = "Tervalis.err";

// Raises only a dos_error from its own I/O.
void error_trap(machine& dos, int error_number);

// The log line's text before the date and time, for an error number.
std::string error_log_text(int error_number);

// For an error the trap could not handle: closes every channel (ignoring
// further failures) and shows the number's standard text on a new screen
// line. The caller ends the run with the failure status.
void untrapped_error(machine& dos, int error_number);

}  // namespace tervalis

#endif
