// The run sequence: the whole run, top to bottom, and its exit status.
//
// Reads the configuration (channel 1), the post log's line count (channel
// 1), the NET file (channel 1) and, through the sections, the gateway
// database, the exclusion file and the post log; writes the report
// (channels 2 and 5), the screen and, after an error, one line of
// Tervalis.err. Every failure ends in the error trap; nothing escapes.
#ifndef TERVALIS_DRIVER_RUN_H
#define TERVALIS_DRIVER_RUN_H

#include <cstdint>
#include <string>

#include "driver/run_context.h"

namespace tervalis {

// The whole run for an already taken command text, with the error trap in
// force: returns the exit status (driver/exit_status.h). Never throws.
// With a --json file (run_context::json_file) the figures are written to
// it as the run goes and put in place when it ends; a file that cannot be
// written makes the status exit_failed.
// An empty command text shows the usage screen (status 2). Asking for help
// is the program entry's business (driver/help_text.h).
int execute_run(run_context& context, const std::string& command);

// The steps after the command text was taken and found to be a path: the
// configuration, the post-log line rule, the opening screen, the NET count
// and skip rule, the report's creation, the mail-run section and the choice
// on line 8, then the footer; every channel is closed at the end. Raises
// dos_error.
void run_sequence(run_context& context, const std::string& configuration_path);

// The steps of the run that a check of the configuration (driver/
// configuration_check.h) takes as they are.

// Line 4 as a 16-bit number; a failure names line 4 of the configuration
// file (6 beyond the range, 13 for a type mark it cannot carry).
std::int16_t entries_to_keep(const run_context& context);

// How many NET lines are skipped before the first listed one; warns when
// the file has fewer lines than line 4 asks for.
std::int32_t lines_to_skip(run_context& context, std::int32_t net_line_count, std::int16_t entries);

// 55 when line 7 names the configuration file, the database, the exclusion
// file or the post log (driver/report_collision.h).
void refuse_a_report_over_an_input(const run_context& context, const std::string& configuration_path);

// Warns that the newsgroup directory is empty because the database could
// not be read, for the reason `database_failure` (dbfile/binary_file.h).
void tell_an_unread_database(run_context& context, const std::string& database_failure);

// 55 when the --json file is one of the run's own files (the configuration
// file, the files it names, Tervalis.err): writing the figures would
// destroy it.
void refuse_a_json_file_over_a_run_file(const run_context& context, const std::string& configuration_path);

// Why the report may not be the NET file, in words.
inline constexpr const char* report_is_the_net_file =
    "it is the NET file (configuration line 1), which is open for reading";

}  // namespace tervalis

#endif
