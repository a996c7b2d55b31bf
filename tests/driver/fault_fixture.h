// The files of a complete run (every section with a few rows) and the
// error texts a failed run shows, for the tests that break runs on purpose.
#ifndef TERVALIS_TESTS_DRIVER_FAULT_FIXTURE_H
#define TERVALIS_TESTS_DRIVER_FAULT_FIXTURE_H

#include <set>
#include <string>
#include <vector>

#include "driver/run_fixture.h"

namespace tervalis::testing {

// The database of the complete run: three records.
inline std::string complete_run_database() {
  return database_of({database_record("101", "rec.arts.books", "BOOK TALK"),
                      database_record("102", "comp.dcom.modems", "MODEMS"),
                      database_record("103", "alt.test", "TESTS")});
}

// The files of one run: the twenty-line NET file, a post log with three
// newsgroups, a database of three records, one exclusion, line 8 "Y", and
// an old report the run replaces.
inline void write_complete_run(run_folder& run, const std::string& entries = "12") {
  run.write_lines("tervalis.cfg", {"NET", "UUPCB.DBF", "LEAVE.OUT", entries, "Quorvan Flagship BBS", "", "Tervalis.PCB",
                                   "Y", "POSTLOG"});
  run.write_net(fixture_lines("net_20.txt"));
  std::vector<std::string> post_log = standard_post_log;
  post_log.push_back(post_log_line("101", "BOOK TALK", "rec.arts.books", "12"));
  post_log.push_back(post_log_line("102", "MODEMS", "comp.dcom.modems", "7"));
  post_log.push_back(post_log_line("103", "TESTS", "alt.test", "3"));
  run.write_lines("POSTLOG", post_log);
  write_file(run.file("UUPCB.DBF"), complete_run_database());
  run.write_lines("LEAVE.OUT", {"ALT.TEST"});
  write_file(run.file("Tervalis.PCB"), old_report);
}

// Replaces one configuration line (1-9) of the run.
inline void set_configuration_line(run_folder& run, int number, const std::string& value) {
  const std::string text = read_file(run.file("tervalis.cfg"));
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  lines.at(number - 1) = value;
  run.write_lines("tervalis.cfg", lines);
}

// The error numbers the trap has a meaning line for.
inline const std::set<int> known_numbers = {6, 52, 53, 61, 62, 64, 70, 71, 72, 75, 76};

inline std::string log_text_for(int number) {
  const std::string digits = std::to_string(number);
  if (number == 6) return "Error 6 - Send Haskerby a copy of your NET file : ";
  if (known_numbers.count(number) != 0) return "Error code [ " + digits + "]  ";
  return "Unknown error code [ " + digits + "] please notify author";
}

inline std::string screen_text_for(int number) {
  const std::string digits = std::to_string(number);
  if (known_numbers.count(number) != 0) return "Error code [ " + digits + " ]";
  return "Unknown error code [ " + digits + " ] please notify author";
}

inline int rows_starting_with(const std::vector<std::string>& screen, const std::string& text) {
  int count = 0;
  for (const std::string& row : screen) count += row.rfind(text, 0) == 0;
  return count;
}

// How many error screens the screen shows (their first rows).
inline int error_screens(const std::vector<std::string>& screen) {
  return rows_starting_with(screen, "Error code [") + rows_starting_with(screen, "Unknown error code [");
}

}  // namespace tervalis::testing

#endif
