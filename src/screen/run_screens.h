// The screens of a run between the opening and the end, in the order the
// run shows them. Each draws on the screen model only (no channel, no file)
// and raises nothing for the fixed positions and colours it uses.
//
//   opening_screen          the two panels and "Tervalis V3.3" (row 4)
//   report_header_message   "PCB @X header - printed to <report>" (row 3),
//                           leaving the colours at 0 on 7
//   mail_run_progress       "Chaining final output " and 0-49 dots (row 4)
//   mail_run_done           "Copyright notice ..." (row 5), "All done ! -
//                           <REPORT> has been created" (row 9), a divider
//                           (row 10); cursor to row 14 in 7 on 0
//   posting_busy            "Busy with posting entry" (row 7), 7 on 0
//   posting_done            the posting outcome (row 8); cursor to row 22
//                           in 7 on 0
#ifndef TERVALIS_SCREEN_RUN_SCREENS_H
#define TERVALIS_SCREEN_RUN_SCREENS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/text_screen.h"

namespace tervalis {

inline constexpr int mail_run_progress_dots_per_cycle = 50;

void opening_screen(screen& display);

void report_header_message(screen& display, std::string_view report_file);

// The dots of earlier lines stay; the cursor goes to row 2 column 1 in 7 on
// 0. `dots` is 0 to 49.
void mail_run_progress(screen& display, std::int32_t dots);

void mail_run_done(screen& display, std::string_view report_file);

void posting_busy(screen& display);

void posting_done(screen& display, std::string_view message);

}  // namespace tervalis

#endif
