// The options in front of the configuration file's name.
//
//   tervalis [--json FILE] CONFIG
//   tervalis --check [--paths] [--json FILE] CONFIG
//
// Options are taken from the front of the command line, in any order, up to
// the first word that is not one of them; that word and the rest form the
// command text as they always have (values/command_line.h), so a run
// without options is what it always was, and an unknown "--word" is part of
// the command text. A value is the next word or follows "=".
#ifndef TERVALIS_DRIVER_RUN_OPTIONS_H
#define TERVALIS_DRIVER_RUN_OPTIONS_H

#include <string>

namespace tervalis {

struct run_options {
  bool check = false;       // --check: look at the configuration, run nothing
  bool paths_only = false;  // --paths (with --check): the folders a run writes to
  bool json = false;        // --json FILE
  std::string json_file;    // a Linux path, taken as written
  // The command text starts at this word of the command line (1: the first
  // after the program's name).
  int first_command_word = 1;
  // Why the command line is not usable, in one line; empty when it is.
  std::string problem;
};

run_options read_run_options(int argument_count, const char* const* arguments);

// The line after a usage problem.
inline constexpr const char* run_usage_hint = "Try 'tervalis --help'.";

}  // namespace tervalis

#endif
