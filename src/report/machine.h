// The DOS machine a run works on: its numbered file channels, its text
// screen, its clock and the steady time its waits run on.
//
// Every section and screen of the run takes the machine (or the one part of
// it it uses) by reference; nothing of it is global. The channels raise
// dos_error (channels.h); the screen raises error 5 for a position or a
// colour out of range (screen.h).
#ifndef TERVALIS_REPORT_MACHINE_H
#define TERVALIS_REPORT_MACHINE_H

#include "files/channels.h"
#include "os/steady_time.h"
#include "screen/text_screen.h"
#include "values/clock.h"

namespace tervalis {

class report_figures;

struct machine {
  // Made before the channels, which wait on it; a test may replace its
  // parts before the run.
  steady_time time;
  channel_table files{time};
  screen display;
  clock_source clock = read_system_clock;
  // Where the sections hand their rows for the --json file; none without it.
  report_figures* figures = nullptr;
};

}  // namespace tervalis

#endif
