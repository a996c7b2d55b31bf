// Ending the run.
//
// The run ends in one place, main(): ending it elsewhere throws run_ended,
// which unwinds to main, where the final screen is drawn and the process
// exits with the status carried.
#ifndef TERVALIS_TEXTIO_RUN_END_H
#define TERVALIS_TEXTIO_RUN_END_H

#include "textio/channels.h"

namespace tervalis {

// Exit statuses of the program.
inline constexpr int exit_completed = 0;  // the run completed (or --help, --version)
inline constexpr int exit_failed = 1;     // the run ended in the error trap
inline constexpr int exit_usage = 2;      // no argument: the usage screen was shown

struct run_ended {
  int exit_status;
};

// Closes every channel (a failing flush raises its error, to the trap) and
// throws run_ended{exit_status}. Screen content, cursor and colours stay.
[[noreturn]] void end_the_run(channel_table& files, int exit_status);

}  // namespace tervalis

#endif
