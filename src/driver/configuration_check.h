// tervalis --check: what a run would do with a configuration, found without
// running it.
//
// The configuration file and every file it names are read as a run reads
// them (names resolved by the same rules, the same lines counted, the same
// NET lines taken apart), but nothing is written: no report, no post-log
// line, no Tervalis.err line, no screen; no lock is waited for or taken (one
// that another run holds is told, with its process when /proc/locks names
// it). Standard output gets one line for each of the nine configuration
// lines, then every problem a run would meet (a --json file that is one of
// the run's files included), in the words standard error would use: the
// failures in the order a run meets them, each with its error number, and
// the warnings. What only writing can show (a full disk, a file size limit)
// is out of reach.
//
// --check --paths prints only the folders a run writes to, one a line: the
// report's, the post log's, the current folder (Tervalis.err) and the --json
// file's when one is given; the problems then go to standard error.
#ifndef TERVALIS_DRIVER_CONFIGURATION_CHECK_H
#define TERVALIS_DRIVER_CONFIGURATION_CHECK_H

#include <string>

#include "driver/run_context.h"

namespace tervalis {

struct check_request {
  bool paths_only = false;
  std::string json_file;  // the --json file; empty when none is given
};

// Checks the configuration named by the command text `command`; returns
// exit_completed when a run would complete (--paths: when the folders could
// be told), exit_failed otherwise. Never throws.
int check_configuration(run_context& context, const std::string& command, const check_request& request);

}  // namespace tervalis

#endif
