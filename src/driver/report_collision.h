// The report must not be one of the run's own inputs.
//
// The report is emptied and rewritten: were it the configuration file, the
// database, the exclusion file or the post log, that file would be lost (the post log even read back its own rows until
// the disk was full). The names are compared by the files they reach after name resolution (dos_path.h), so another
// case and a hard link count too.
#ifndef TERVALIS_DRIVER_REPORT_COLLISION_H
#define TERVALIS_DRIVER_REPORT_COLLISION_H

#include <optional>
#include <string>

#include "driver/configuration.h"

namespace tervalis {

struct report_collision {
  std::string report_path;  // the path line 7 resolved to
  std::string input;        // in words: "the post log (configuration line 9)"
};

// The input line 7 names, when it names one: the configuration file (by
// `configuration_path`), the database, the exclusion file, the post log or
// the error log Tervalis.err (also by its name, when neither exists yet).
// Names are also followed through overlay mounts both ways (an upper or
// lower folder and the mount point, os/overlay_aliases.h), the NET file's
// among them; the NET file under its own identity is left to the opening
// of the report, which finds it open.
// Reads only the status of the files and the mount table; a name that
// cannot be resolved collides with nothing, nor does a file that does not
// exist but through the error log's name. Raises nothing.
std::optional<report_collision> input_the_report_would_overwrite(const configuration& config,
                                                                 const std::string& configuration_path);

// The run's file that the --json file `json_path` (a Linux path, relative to
// the current folder) would replace, in words ("the report file
// (configuration line 7)"): the configuration file, the files lines 1, 2,
// 3, 7 and 9 name (once `configuration_read`), or Tervalis.err. Files that
// exist are compared by identity, others by the path they resolve to.
// Raises nothing.
std::optional<std::string> run_file_the_json_would_replace(const configuration& config,
                                                           const std::string& configuration_path,
                                                           bool configuration_read, const std::string& json_path);

}  // namespace tervalis

#endif
