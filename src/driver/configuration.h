// The nine-line configuration file.
//
// Each setting is identified by its line number only. Lines are kept as
// read (blanks at either end included); only line 8 is upper-cased.
#ifndef TERVALIS_DRIVER_CONFIGURATION_H
#define TERVALIS_DRIVER_CONFIGURATION_H

#include <array>
#include <string>

namespace tervalis {

struct configuration {
  std::array<std::string, 9> lines;

  const std::string& net_file() const { return lines[0]; }          // line 1
  const std::string& gateway_database() const { return lines[1]; }  // line 2
  const std::string& exclusion_file() const { return lines[2]; }    // line 3
  const std::string& entries_to_keep() const { return lines[3]; }   // line 4, a number
  const std::string& report_file() const { return lines[6]; }       // line 7
  const std::string& newsgroup_choice() const { return lines[7]; }  // line 8, "Y" or "N"
  const std::string& post_log() const { return lines[8]; }          // line 9
};

struct run_context;

// Opens `path` for reading on channel 1, holds it against other runs for
// the rest of the run (channels.h, hold_for_the_run), reads lines 1 to 9
// into the run context's configuration, upper-cases line 8 and closes
// channel 1. Errors: those of opening (53 for a missing file), 70 when
// another run holds the file for longer than a minute, 62 for fewer than
// nine lines.
void read_configuration(run_context& context, const std::string& path);

// Lines 1 to 9 from the configuration file open on channel 1, line 8
// upper-cased; 62 for fewer than nine lines.
void read_configuration_lines(run_context& context);

}  // namespace tervalis

#endif
