// The failure table: runs that end in the error trap, each with the error
// screen, the error log line and what the report holds afterwards. The
// failure tests run them; the check of a configuration must find each.
#ifndef TERVALIS_TESTS_DRIVER_FAILURE_CASES_H
#define TERVALIS_TESTS_DRIVER_FAILURE_CASES_H

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/run_fixture.h"

namespace tervalis::testing {

struct failure_case {
  const char* name;
  std::function<void(run_folder&)> setup;
  std::vector<std::string> screen;
  std::string log_text;
  std::string report;  // what Tervalis.PCB holds afterwards
  std::vector<std::string> arguments = {"tervalis.cfg"};
};

// The NET file each case starts from (with write_failure_case_start).
inline std::vector<std::string> failure_case_net() { return fixture_lines("net_20.txt"); }

inline std::vector<failure_case> failure_table() {
  const std::vector<std::string> net = failure_case_net();
  std::vector<std::string> net_with_bad_line = net;
  // Line 15 of 20, the seventh listed: its packet counts have no blank between them.
  net_with_bad_line[14] = "05-Jul-94  00:00-00:20  netcom.com  7012345678901234 12604911   1702cps";

  return {
      {"configuration missing",
       [](run_folder&) {},
       known_error_screen("53", "Meaning : File not found"),
       "Error code [ 53]  ",
       old_report,
       {"missing.cfg"}},
      {"configuration of eight lines",
       [](run_folder& run) {
         run.write_lines("tervalis.cfg", {"NET", "UUPCB.DBF", "LEAVE.OUT", "12", "BBS", "", "Tervalis.PCB", "X"});
       },
       known_error_screen("62", "Meaning : Input past end of file"), "Error code [ 62]  ", old_report},
      {"post log missing, before line 4 is converted",
       [](run_folder& run) {
         std::filesystem::remove(run.file("POSTLOG"));
         run.write_configuration({"99999"});
       },
       known_error_screen("53", "Meaning : File not found"), "Error code [ 53]  ", old_report},
      {"NET file missing", [](run_folder& run) { std::filesystem::remove(run.file("NET")); },
       known_error_screen("53", "Meaning : File not found"), "Error code [ 53]  ", old_report},
      {"line 4 beyond 16 bits", [](run_folder& run) { run.write_configuration({"32767.5"}); },
       known_error_screen("6", "Meaning : Overflow - Send Haskerby a copy of your NET file"),
       "Error 6 - Send Haskerby a copy of your NET file : ", old_report},
      {"line 7 naming the NET file",
       [](run_folder& run) {
         run.write_configuration({"12", "X", "net"});
       },
       {"Unknown error code [ 55 ] please notify author"},
       "Unknown error code [ 55] please notify author",
       old_report},
      {"line 7 naming the error log by its whole path, neither there yet",
       [](run_folder& run) {
         run.write_configuration({"12", "X", run.file("TERVALIS.ERR")});
       },
       {"Unknown error code [ 55 ] please notify author"},
       "Unknown error code [ 55] please notify author",
       old_report},
      {"a listed line without a blank in its packet fields",
       [net_with_bad_line](run_folder& run) { run.write_net(net_with_bad_line); },
       {"Unknown error code [ 5 ] please notify author"},
       "Unknown error code [ 5] please notify author",
       golden_lines("twelve_of_twenty.txt", 6 + 6)},
      {"line 4 negative", [](run_folder& run) { run.write_configuration({"-1"}); },
       known_error_screen("62", "Meaning : Input past end of file"), "Error code [ 62]  ",
       golden_lines("twelve_of_twenty.txt", 6)},
      {"empty NET file with entries to keep", [](run_folder& run) { run.write_net({}); },
       known_error_screen("62", "Meaning : Input past end of file"), "Error code [ 62]  ",
       golden_lines("twelve_of_twenty.txt", 6)},
  };
}

// Sets `run` up for the case: the start every case shares (with the NET
// file `net`), then the case's own setup.
inline void set_up_failure_case(run_folder& run, const failure_case& c, const std::vector<std::string>& net) {
  write_failure_case_start(run, net);
  c.setup(run);
}

// The words `arguments` with `options` in front of them.
inline std::vector<std::string> with_options(std::vector<std::string> options,
                                             const std::vector<std::string>& arguments) {
  options.insert(options.end(), arguments.begin(), arguments.end());
  return options;
}

// The error number on a case's error screen ("Error code [ 53 ]").
inline int failure_case_error_number(const failure_case& c) {
  const std::string& first_row = c.screen.front();
  return std::stoi(first_row.substr(first_row.find('[') + 1));
}

}  // namespace tervalis::testing

#endif
