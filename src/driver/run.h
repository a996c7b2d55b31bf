// The run sequence.
#ifndef TERVALIS_DRIVER_RUN_H
#define TERVALIS_DRIVER_RUN_H

#include <string>

#include "driver/run_context.h"

namespace tervalis {

// The whole run for an already taken command text, with the error trap in
// force: returns the exit status (textio/run_end.h). Never throws.
// An empty command text shows the usage screen (status 2); "--HELP", "-H"
// and "/?" show it with status 0.
int execute_run(run_context& context, const std::string& command);

// The steps after the command text was taken and found to be a path: the
// configuration, the post-log line rule, the opening screen, the NET count
// and skip rule, the report's creation, the mail-run section and the choice
// on line 8. Raises dos_error; ends with run_ended.
[[noreturn]] void run_sequence(run_context& context, const std::string& configuration_path);

}  // namespace tervalis

#endif
