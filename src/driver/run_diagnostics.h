// What the run tells on standard error: its failure and its warnings, each
// file named by its role and its configuration line.
//
// The run knows which file each channel holds: channel 2 and 5 the report
// (line 7), 3 the post log (line 9), 6 the exclusion file (line 3), and
// channel 1 in turn the configuration file, the post log and the NET file
// (line 1), as run_context::channel_one_line says.
#ifndef TERVALIS_DRIVER_RUN_DIAGNOSTICS_H
#define TERVALIS_DRIVER_RUN_DIAGNOSTICS_H

#include <optional>
#include <string>
#include <string_view>

#include "errors/error_context.h"

namespace tervalis {

struct run_context;

// The file named on configuration line `line` (0: the configuration file
// itself, by its name as typed), with its role.
error_context configured_file(const run_context& run, int line);

// Fills in the role, the configuration line and, for the configuration
// file, the name as typed, from the channel of the failure; a context with
// a role already keeps it.
void name_the_file(const run_context& run, error_context& context);

// Adds the failure's line, after the warnings noticed so far.
void tell_failure(run_context& run, int error_number, error_context context);

// "FILE: REASON" as a warning.
void tell_warning(run_context& run, const error_context& file, std::string_view reason);

// What the run says when it waits for the FIFO or device `file` (a
// channel's context): "waiting for NET file "NET" (configuration line 1):
// nothing has come from it for 5 seconds; other runs on this configuration
// and its report wait too".
std::string waiting_for_input(const run_context& run, error_context file);

// Warns of every file read so far whose lines end with line feeds alone.
void tell_line_ends(run_context& run);

// What a run says at once when another run holds the file on `channel`
// (opened as `name_as_written`), with the holding process when known:
//   waiting for another run (process 1234) to finish with report
//   "Tervalis.PCB"; giving up after 60 seconds
std::string waiting_for_another_run(const run_context& run, int channel, const std::string& name_as_written,
                                    std::optional<long> holder);

}  // namespace tervalis

#endif
