// The values that live for the whole run, in one place.
//
// Every section receives the run context by reference; nothing of the run
// is global.
#ifndef TERVALIS_DRIVER_RUN_CONTEXT_H
#define TERVALIS_DRIVER_RUN_CONTEXT_H

#include <string>

#include "driver/configuration.h"
#include "report/exclusion.h"
#include "textio/channels.h"
#include "textio/clock.h"
#include "textio/screen.h"

namespace tervalis {

inline constexpr const char* version_text = "V3.3";

struct run_context {
  channel_table files;
  screen display;
  clock_source clock = read_system_clock;
  configuration config;
  exclusion_list exclusions;
};

// Channels with a fixed use.
inline constexpr int configuration_channel = 1;
inline constexpr int post_log_count_channel = 1;
inline constexpr int net_channel = 1;
inline constexpr int error_log_channel = 1;
inline constexpr int mail_run_report_channel = 2;
inline constexpr int post_log_channel = 3;
inline constexpr int report_channel = 5;
inline constexpr int exclusion_channel = 6;

}  // namespace tervalis

#endif
