// Shared pieces of the section tests: a machine over real files in a
// temporary folder, and the report texts written out from their readable
// parts (box characters as UTF-8, turned into code page 437 bytes).
#ifndef TERVALIS_TESTS_REPORT_SECTION_TEST_SUPPORT_H
#define TERVALIS_TESTS_REPORT_SECTION_TEST_SUPPORT_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cp437/cp437.h"
#include "errors/dos_error.h"
#include "report/exclusion.h"
#include "report/layout.h"
#include "report/machine.h"
#include "report/newsgroup_directory.h"
#include "report/posting.h"
#include "support/input_builders.h"
#include "support/test_support.h"

namespace tervalis::testing {

// The channel the driver opens the report on for the directory and the
// posting statistics, and the exclusion file's own channel.
inline constexpr int report_channel = 5;
inline constexpr int exclusion_channel = 6;

inline std::string rule() { return "     @X0A" + std::string(67, '\xC4') + "@X07"; }
inline std::string footer() { return "@X03Tervalis V3.3@X07"; }

inline std::string title(std::string_view literal, std::string_view date, std::string_view time) {
  return std::string(literal) + std::string(date) + "@X0C at @X0E" + std::string(time) + "@X07";
}

inline std::string newsgroup_frame_lines() {
  return lines({
      utf8_to_cp437("@X07@X3E╔══════════════════════════════════════╦═════════════════╦═══════════════════╗@X07"),
      utf8_to_cp437("@X07@X3E║            Newsgroup name            ║ Conference name ║ Conference number ║@X07"),
      utf8_to_cp437("@X07@X3E╚══════════════════════════════════════╩═════════════════╩═══════════════════╝@X07"),
  });
}

inline std::string posting_frame_lines() {
  return lines({
      utf8_to_cp437("@X3E╔═════╦═══════════════╦═══════════════════════════════════════════╦══════════╗@X07"),
      utf8_to_cp437("@X3E║Conf#║  Conference   ║               Newsgroup name              ║ Messages ║@X07"),
      utf8_to_cp437("@X3E╚═════╩═══════════════╩═══════════════════════════════════════════╩══════════╝@X07"),
  });
}

// The directory up to its first row.
inline std::string directory_header(std::string_view date, std::string_view time) {
  return line(title("@X0CNewsgroup mail statistics - Last updated on @X0E", date, time)) + newsgroup_frame_lines() +
         line("");
}

// The posting statistics up to their first row.
inline std::string posting_header(std::string_view date, std::string_view time) {
  return lines({"", "", title("@X0CPosting statistics for @X0BLAST@X0C mail run - Last updated on @X0E", date, time)}) +
         posting_frame_lines() + line("");
}

inline std::string posting_total_ending(std::string_view total_text) {
  return lines({"", "", "     @X0CMessages information@X07", rule(),
                "       @X0BTotal messages imported on last mail run :@X0C" + std::string(total_text) + "@X07", rule(),
                "", "", footer()});
}

inline std::string posting_no_messages_ending() {
  return lines(
      {rule(), "                     @X0CNo messages imported on last mail run@X07", rule(), "", "", footer()});
}

// The result of running a section, ended as the driver ends a run.
struct section_result {
  int exit_status = -1;  // 0 when the section returned; -1 when an error was raised
  int error = 0;         // the error number raised, 0 when none
  std::string report;
};

// A machine whose files live in a temporary folder: the gateway database
// "UUPCB.DBF", the exclusion file "LEAVE.OUT", the report "REPORT.PCB" and
// the post log "POSTLOG". The clock is pinned to 07-04-1994 09:05:07.
class section_run {
 public:
  section_run() : exclusion_file(exclusion_path()) {
    context.clock = [] { return clock_reading{1994, 7, 4, 9, 5, 7, 0}; };
  }

  std::string database_path() const { return folder.file("UUPCB.DBF"); }
  std::string exclusion_path() const { return folder.file("LEAVE.OUT"); }
  std::string report_path() const { return folder.file("REPORT.PCB"); }
  std::string post_log_path() const { return folder.file("POSTLOG"); }

  // The sections as the driver calls them.
  void posting() { posting_section(context, report_channel, post_log_path(), {}, exclusions, exclusion_file); }
  void directory_then_posting() {
    newsgroup_directory(context, report_channel, database_path(), exclusions, exclusion_file);
    posting();
  }

  // Opens the report for appending on channel 5 and runs `section`. When it
  // returns, the footer follows and every channel is closed, as the driver
  // does; an error raised ends it as the trap would, closing every channel.
  section_result run(const std::function<void(section_run&)>& section) {
    section_result result;
    context.files.open(report_path(), report_channel, open_mode::appending);
    try {
      section(*this);
      context.files.write_line(report_channel, "");
      context.files.write_line(report_channel, footer_line());
      context.files.close_all();
      result.exit_status = 0;
    } catch (const dos_error& error) {
      result.error = error.number();
      context.files.close_all();
    }
    result.report = read_file(report_path());
    return result;
  }

  // The text shown on the screen from (row, column), `length` cells long.
  std::string screen_text(int row, int column, std::size_t length) const {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text.push_back(static_cast<char>(context.display.cell(row, column + static_cast<int>(i)).character));
    }
    return text;
  }

  temporary_folder folder;
  machine context;
  exclusion_list exclusions;
  std::string exclusion_file;  // the configured DOS name
};

inline constexpr std::string_view pinned_date = "07-04-1994";
inline constexpr std::string_view pinned_time = "09:05:07";

}  // namespace tervalis::testing

#endif
