// A folder with the files of one run, and the real binary run in it with
// the clock pinned.
#ifndef TERVALIS_TESTS_DRIVER_RUN_FIXTURE_H
#define TERVALIS_TESTS_DRIVER_RUN_FIXTURE_H

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cp437/cp437.h"
#include "report/layout.h"
#include "support/golden_files.h"
#include "support/input_builders.h"
#include "support/test_support.h"
#include "values/clock.h"

namespace tervalis::testing {

// Every run of these tests sees this moment, so the title lines and the
// error log line are known in advance.
inline constexpr const char* pinned_time = "2026-07-04 09:05:07";
inline constexpr const char* pinned_date_text = "07-04-2026";
inline constexpr const char* pinned_time_text = "09:05:07";
// The same moment for a run made in the test's own process.
inline clock_reading pinned_reading() { return {2026, 7, 4, 9, 5, 7, 0}; }
// The words that run a program (given after them) under the pinned clock.
inline std::vector<std::string> pinned_clock_command() { return frozen_clock_command(pinned_time); }

// A readable text file (UTF-8, LF line ends) as the program's bytes: code
// page 437 and CR LF.
inline std::string as_report_bytes(const std::string& readable) {
  std::string bytes;
  std::istringstream lines(readable);
  for (std::string line; std::getline(lines, line);) bytes += utf8_to_cp437(line) + "\r\n";
  return bytes;
}

inline std::string read_test_file(const std::string& relative) {
  return read_file(source_directory() + "/tests/driver/" + relative);
}

// The program's bytes as a readable text file: as_report_bytes backwards.
inline std::string as_readable_text(const std::string& bytes) {
  std::string readable;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    readable += cp437_to_utf8(std::string_view(bytes).substr(start, end - start)) + "\n";
    start = end + 2;
  }
  return readable;
}

// The golden files read so far, by what the tests compare: the bytes of a
// report, the rows of a screen. A table of cases holds the expected value
// alone; this finds the file it came from, to write it back when the golden
// files are updated (support/golden_files.h).
inline std::map<std::string, std::string>& golden_reports_read() {
  static std::map<std::string, std::string> read;
  return read;
}
inline std::map<std::vector<std::string>, std::string>& golden_screens_read() {
  static std::map<std::vector<std::string>, std::string> read;
  return read;
}

// A golden report kept readable under tests/driver/golden/.
inline std::string golden_report(const std::string& name) {
  std::string bytes = as_report_bytes(read_test_file("golden/" + name));
  golden_reports_read().emplace(bytes, name);
  return bytes;
}

// The final screen of golden file `name`, as screen_rows gives it.
inline std::vector<std::string> golden_screen(const std::string& name);

// Expects `report` (the program's bytes) to be `expected`; when `expected`
// is a golden report and the golden files are being updated, writes the
// report there instead.
inline void expect_report(const std::string& report, const std::string& expected) {
  if (const auto golden = golden_reports_read().find(expected);
      golden != golden_reports_read().end() && updating_golden_files()) {
    write_file(golden_path("driver", golden->second), as_readable_text(report));
    return;
  }
  EXPECT_EQ(report, expected);
}

// Expects the screen printed on `output` to be `expected` (rows as
// screen_rows gives them); a golden screen is updated as expect_report does.
inline void expect_screen(const std::string& output, const std::vector<std::string>& expected);

// The first `count` lines of a golden report, in the program's bytes.
inline std::string golden_lines(const std::string& name, std::size_t count) {
  const std::string report = golden_report(name);
  std::size_t end = 0;
  for (std::size_t line = 0; line < count; ++line) end = report.find("\r\n", end) + 2;
  return report.substr(0, end);
}

// What the report held before the run, in the tests that break runs.
inline const std::string old_report = "OLD REPORT\r\n";

// The error screen of a number the trap knows, as screen_rows gives it.
inline std::vector<std::string> known_error_screen(const std::string& number, const std::string& meaning) {
  return {"Error code [ " + number + " ]", "", meaning};
}

// The lines of a fixture under tests/driver/fixtures/.
inline std::vector<std::string> fixture_lines(const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream text(read_test_file("fixtures/" + name));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// The final screen as printed when standard output is not a terminal:
// rows from 1, trailing blanks and empty rows dropped.
inline std::vector<std::string> screen_rows(const std::string& output) {
  std::vector<std::string> rows;
  std::istringstream text(output);
  for (std::string row; std::getline(text, row);) rows.push_back(row);
  return rows;
}

inline std::vector<std::string> golden_screen(const std::string& name) {
  std::vector<std::string> rows = screen_rows(read_test_file("golden/" + name));
  golden_screens_read().emplace(rows, name);
  return rows;
}

inline void expect_screen(const std::string& output, const std::vector<std::string>& expected) {
  if (const auto golden = golden_screens_read().find(expected);
      golden != golden_screens_read().end() && updating_golden_files()) {
    write_file(golden_path("driver", golden->second), output);
    return;
  }
  EXPECT_EQ(screen_rows(output), expected);
}

inline const std::vector<std::string> standard_post_log = {
    "UUPCB post log", "Mail run of 07-04-2026 09:00", "",
    "Conf# Conference    Newsgroup                                     Count",
    "----- ------------- --------------------------------------------- -----"};

class run_folder {
 public:
  struct settings {
    std::string entries_to_keep = "12";
    std::string newsgroup_choice = "X";
    std::string report_file = "Tervalis.PCB";
  };

  run_folder() { write_configuration(settings{}); }

  const temporary_folder& folder() const { return folder_; }
  std::string file(const std::string& name) const { return folder_.file(name); }

  void write_configuration(const settings& values) {
    write_lines("tervalis.cfg", {"NET", "UUPCB.DBF", "LEAVE.OUT", values.entries_to_keep, "Quorvan Flagship BBS", "",
                                 values.report_file, values.newsgroup_choice, "POSTLOG"});
  }
  void write_lines(const std::string& name, const std::vector<std::string>& lines) {
    write_file(file(name), crlf_lines(lines));
  }
  void write_net(const std::vector<std::string>& lines) { write_lines("NET", lines); }
  void write_standard_post_log() { write_lines("POSTLOG", standard_post_log); }

  // Runs tervalis with `arguments` under the pinned clock.
  run_result run(const std::vector<std::string>& arguments = {"tervalis.cfg"}) const {
    return run_with_frozen_clock(pinned_time, tervalis_binary(), arguments, folder_.path());
  }

  std::string report() const { return read_file(file("Tervalis.PCB")); }
  std::string error_log() const { return file_exists(file("Tervalis.err")) ? read_file(file("Tervalis.err")) : ""; }

 private:
  temporary_folder folder_;
};

// Where each failure case starts: the NET file `net`, the five-line post log,
// line 4 at 12, line 8 at X and an old report, which a failure before the
// report's creation must leave as it was.
inline void write_failure_case_start(run_folder& run, const std::vector<std::string>& net) {
  run.write_net(net);
  run.write_standard_post_log();
  write_file(run.file("Tervalis.PCB"), old_report);
}

// The expected error log line for a log text, at the pinned moment.
inline std::string pinned_log_line(const std::string& log_text) {
  return log_text + " " + pinned_date_text + " " + pinned_time_text + "\r\n";
}

}  // namespace tervalis::testing

#endif
