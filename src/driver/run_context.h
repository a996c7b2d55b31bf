// The values that live for the whole run, in one place.
//
// The run context is the machine (channels, screen, clock) plus what the
// driver read and keeps for the run: the configuration and the loaded
// exclusion list. Only the driver sees it; the sections and screens take
// the machine and the paths and channels they use.
#ifndef TERVALIS_DRIVER_RUN_CONTEXT_H
#define TERVALIS_DRIVER_RUN_CONTEXT_H

#include <atomic>
#include <string>
#include <vector>

#include "driver/configuration.h"
#include "report/exclusion.h"
#include "report/machine.h"
#include "terminal/standard_error.h"

namespace tervalis {

struct run_context : machine {
  // The channel table reports its notices to `notices`; the exclusion list
  // opens its file as the exclusion file.
  run_context();
  run_context(const run_context&) = delete;
  run_context& operator=(const run_context&) = delete;

  configuration config;
  exclusion_list exclusions;
  // The configuration file's name as typed, before the command text
  // upper-cased it: failures name it so.
  std::string typed_configuration_name;
  // The --json file, a Linux path as written; empty when none was asked for.
  std::string json_file;
  // Set once lines 1 to 9 are read.
  bool configuration_read = false;
  // What standard error gets when the run ends (driver/run_diagnostics.h),
  // and what the channel table reported that is not yet in it.
  standard_error_lines messages;
  std::vector<channel_table::notice> notices;
  // Set once the report has lost its old content, cleared when the run
  // completes: an interrupted run then tells that the report is incomplete.
  // Read by the signal watch's thread.
  std::atomic<bool> report_incomplete{false};
};

// The channels the driver opens and hands to the sections.
inline constexpr int configuration_channel = 1;
inline constexpr int post_log_count_channel = 1;
inline constexpr int net_channel = 1;
inline constexpr int mail_run_report_channel = 2;
inline constexpr int report_channel = 5;

}  // namespace tervalis

#endif
