// What the run tells on standard error: its failure, its warnings and what
// the channel table noticed, each file named by its role and its
// configuration line.
//
// The run gives every file its role where it opens it (the roles below);
// the channel keeps it and names the file with every failure and notice on
// it, whichever channel it is on.
#ifndef TERVALIS_DRIVER_RUN_DIAGNOSTICS_H
#define TERVALIS_DRIVER_RUN_DIAGNOSTICS_H

#include <optional>
#include <string>
#include <string_view>

#include "errors/error_context.h"

namespace tervalis {

struct run_context;

// The files the configuration names, by their role in the run.
inline const file_role net_file_role{"NET file", 1, ""};
inline const file_role gateway_database_role{"gateway database", 2, ""};
inline const file_role exclusion_file_role{"exclusion file", 3, ""};
inline const file_role report_file_role{"report file", 7, ""};
inline const file_role post_log_role{"post log", 9, ""};

// The configuration file, named as typed: the command text opened it
// upper-cased.
file_role configuration_file_role(const run_context& run);

// The context of a failure or warning about `file` on no channel: its role,
// its configuration line and its name as configured (or typed).
error_context configured_file(const run_context& run, const file_role& file);

// Adds the failure's line, after the warnings noticed so far.
void tell_failure(run_context& run, int error_number, const error_context& context);

// "FILE: REASON" as a warning.
void tell_warning(run_context& run, const error_context& file, std::string_view reason);

// Tells what the channel table reported since the last time, in the order
// it came. The words are made here rather than as each notice comes: the
// run tells them where its steps end, as it always has.
void tell_notices(run_context& run);

// What the run says when it waits for the FIFO or device `file` (a
// channel's context): "waiting for NET file "NET" (configuration line 1):
// nothing has come from it for 5 seconds; other runs on this configuration
// and its report wait too".
std::string waiting_for_input(const error_context& file);

// What a run says at once when another run holds the file opened in `role`
// (opened as `name_as_written`), with the holding process when known:
//   waiting for another run (process 1234) to finish with report
//   "Tervalis.PCB"; giving up after 60 seconds
std::string waiting_for_another_run(const file_role& role, const std::string& name_as_written,
                                    std::optional<long> holder);

// What a run says at once when another program holds the file open without
// sharing it (Windows), so that it cannot be opened:
//   waiting for another program to close report "Tervalis.PCB", which it
//   holds open without sharing; giving up after 60 seconds
std::string waiting_for_sharing(const file_role& role, const std::string& name_as_written);

}  // namespace tervalis

#endif
