// The run sequence: the whole run, top to bottom, and its exit status.
//
// Reads the configuration (channel 1), the post log's line count (channel
// 1), the NET file (channel 1) and, through the sections, the gateway
// database, the exclusion file and the post log; writes the report
// (channels 2 and 5), the screen and, after an error, one line of
// Tervalis.err. Every failure ends in the error trap; nothing escapes.
#ifndef TERVALIS_DRIVER_RUN_H
#define TERVALIS_DRIVER_RUN_H

#include <string>

#include "driver/run_context.h"

namespace tervalis {

// The whole run for an already taken command text, with the error trap in
// force: returns the exit status (driver/exit_status.h). Never throws.
// An empty command text shows the usage screen (status 2). Asking for help
// is the program entry's business (driver/help_text.h).
int execute_run(run_context& context, const std::string& command);

// The steps after the command text was taken and found to be a path: the
// configuration, the post-log line rule, the opening screen, the NET count
// and skip rule, the report's creation, the mail-run section and the choice
// on line 8, then the footer; every channel is closed at the end. Raises
// dos_error.
void run_sequence(run_context& context, const std::string& configuration_path);

}  // namespace tervalis

#endif
