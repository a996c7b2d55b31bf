/*
 * Builds the text lines that the report's sections share and writes the heading that opens a
 * table. Titles, rules and the footer are made afresh on each call, while each frame is converted
 * from UTF-8 once, on first use, and then handed out by reference. write_table_heading joins the
 * two, forming a title from the clock and writing it above the caller's frame.
 */
#include "report/layout.h"

#include <cstdint>

#include "cp437/cp437.h"
#include "version.h"

namespace tervalis {

namespace {

frame_lines frame_from_utf8(std::string_view top, std::string_view heading, std::string_view bottom) {
  return {utf8_to_cp437(top), utf8_to_cp437(heading), utf8_to_cp437(bottom)};
}

}  // namespace

std::string section_title_line(std::string_view title_literal, const clock_source& clock) {
  // The date and the time are two readings, as the two DOS calls were.
  const std::string date = date_text(clock());
  const std::string time = time_text(clock());
  std::string line;
  // The 16 is the fixed text appended below: 8 + 4 + 4 characters.
  line.reserve(title_literal.size() + date.size() + time.size() + 16);
  line.append(title_literal).append(date).append("@X0C at ").append("@X0E").append(time).append("@X07");
  return line;
}

std::string rule_line() {
  std::string line = "     @X0A";
  // Three bytes in UTF-8 but one in code page 437, so [0] is the whole character.
  static const char horizontal_single_line = utf8_to_cp437("─")[0];
  line.append(67, horizontal_single_line);
  line.append("@X07");
  return line;
}

std::string footer_line() { return std::string("@X03Tervalis ") + version_text + "@X07"; }

const frame_lines& mail_run_frame() {
  // Without the colour codes a line takes 78 columns: cells of 15, 12, 12, 11, 11 and 10 and seven
  // bars.
  static const frame_lines frame =
      frame_from_utf8("@X07@X3E╔═══════════════╦════════════╦════════════╦═══════════╦═══════════╦══════════╗@X07",
                      "@X07@X3E║ Last mail run ║ Start / End║  Host name ║ Pkts sent ║ Pkts rcvd ║   CPS    ║@X07",
                      "@X07@X3E╚═══════════════╩════════════╩════════════╩═══════════╩═══════════╩══════════╝@X07");
  return frame;
}

const frame_lines& newsgroup_frame() {
  static const frame_lines frame =
      frame_from_utf8("@X07@X3E╔══════════════════════════════════════╦═════════════════╦═══════════════════╗@X07",
                      "@X07@X3E║            Newsgroup name            ║ Conference name ║ Conference number ║@X07",
                      "@X07@X3E╚══════════════════════════════════════╩═════════════════╩═══════════════════╝@X07");
  return frame;
}

const frame_lines& posting_frame() {
  // These three begin with the table colour alone, unlike the other frames.
  static const frame_lines frame =
      frame_from_utf8("@X3E╔═════╦═══════════════╦═══════════════════════════════════════════╦══════════╗@X07",
                      "@X3E║Conf#║  Conference   ║               Newsgroup name              ║ Messages ║@X07",
                      "@X3E╚═════╩═══════════════╩═══════════════════════════════════════════╩══════════╝@X07");
  return frame;
}

std::string write_table_heading(channel_table& files, int channel, std::string_view title_literal,
                                const clock_source& clock, const frame_lines& frame) {
  std::string title = section_title_line(title_literal, clock);
  files.write_line(channel, title);
  files.write_line(channel, frame.top);
  files.write_line(channel, frame.heading);
  files.write_line(channel, frame.bottom);
  files.write_line(channel, "");
  // Forming the title again would read the clock again, so mail_run_section gives the figures this
  // text and both agree.
  return title;
}

}  // namespace tervalis
