// The DOS machine a run works on: its numbered file channels, its text
// screen and its clock.
//
// Every section and screen of the run takes the machine (or the one part of
// it it uses) by reference; nothing of it is global. The channels raise
// dos_error (channels.h); the screen raises error 5 for a position or a
// colour out of range (screen.h).
#ifndef TERVALIS_REPORT_MACHINE_H
#define TERVALIS_REPORT_MACHINE_H

#include "files/channels.h"
#include "screen/text_screen.h"
#include "values/clock.h"

namespace tervalis {

class report_figures;

struct machine {
  channel_table files;
  screen display;
  clock_source clock = read_system_clock;
  // Where the sections hand their rows for the --json file; none without it.
  report_figures* figures = nullptr;
};

}  // namespace tervalis

#endif
