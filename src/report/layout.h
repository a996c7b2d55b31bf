// The report's building blocks: the lines every section shares.
//
// The report is a BBS display file in code page 437; "@X" and two hex
// digits (background, foreground) set the colours of what follows. Every
// line is written with write_line, so it ends with CR LF.
#ifndef TERVALIS_REPORT_LAYOUT_H
#define TERVALIS_REPORT_LAYOUT_H

#include <string>
#include <string_view>

#include "files/channels.h"
#include "values/clock.h"

namespace tervalis {

// Title literals of the three sections.
inline constexpr std::string_view mail_run_title = "@X0CInternet mail statistics - Last updated on @X0E";
inline constexpr std::string_view newsgroup_title = "@X0CNewsgroup mail statistics - Last updated on @X0E";
inline constexpr std::string_view posting_title =
    "@X0CPosting statistics for @X0BLAST@X0C mail run - Last updated on @X0E";

// The title literal, the date text, "@X0C at ", "@X0E", the time text,
// "@X07". The date and the time are each read from the clock when needed.
std::string section_title_line(std::string_view title_literal, const clock_source& clock);

// Five blanks, "@X0A", 67 x byte 196, "@X07".
std::string rule_line();

// "@X03Tervalis " + version text + "@X07".
std::string footer_line();

// The three frame lines of each table (code page 437 bytes).
struct frame_lines {
  std::string top, heading, bottom;
};
const frame_lines& mail_run_frame();
const frame_lines& newsgroup_frame();
const frame_lines& posting_frame();

// The heading of a table on `channel`: the section title line (see
// section_title_line), the three frame lines and an empty line. Gives the
// title line written.
std::string write_table_heading(channel_table& files, int channel, std::string_view title_literal,
                                const clock_source& clock, const frame_lines& frame);

}  // namespace tervalis

#endif
