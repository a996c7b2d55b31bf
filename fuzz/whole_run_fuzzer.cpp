// A whole run, in process, over a fuzzed NET file, post log, gateway
// database and exclusion file. The first byte picks configuration line 4,
// the second line 8 and whether the exclusion file exists; the rest is cut
// at each "@@@@" into the NET file, the post log, the database and the
// exclusion file.
//
// Checked: the run ends with status 0 or 1, never otherwise; a failed run
// leaves exactly one error log line; a completed run ends the report with
// the footer line; no input file changes, except the one empty line that a
// six-line post log gains.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/exit_status.h"
#include "driver/run.h"
#include "driver/run_context.h"
#include "fuzz_support.h"
#include "report/layout.h"

using namespace tervalis;

namespace {

constexpr std::string_view entries_choices[] = {"0",  "1",     "2",   "3", "12",  "20",
                                                "-1", "32767", "1E9", "x", "2.5", " 7 "};
constexpr std::string_view newsgroup_choices[] = {"Y", "N", "y", "YES"};

// What the post log must hold after the run: a six-line post log gains an
// empty line, written over the first byte 26 among its last 128 bytes or
// at its end.
std::string post_log_after(std::string_view before) {
  const fuzzing::reference_reading reading = fuzzing::reference_lines(before);
  std::string after(before);
  if (reading.too_long || reading.lines.size() != 6) return after;
  std::size_t position = before.size();
  const std::size_t tail_start = before.size() > 128 ? before.size() - 128 : 0;
  if (const std::size_t mark = before.find('\x1a', tail_start); mark != std::string_view::npos) position = mark;
  if (after.size() < position + 2) after.resize(position + 2);
  after.replace(position, 2, "\r\n");
  return after;
}

clock_reading pinned_clock() { return {1994, 7, 12, 5, 4, 3, 0}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string& folder = fuzzing::work_folder();
  static const bool moved = ::chdir(folder.c_str()) == 0;
  if (!moved) fuzzing::property_failed("cannot enter the work folder");

  const std::string_view entries = entries_choices[data[0] % std::size(entries_choices)];
  const std::string_view choice = newsgroup_choices[data[1] % std::size(newsgroup_choices)];
  const bool exclusions_exist = (data[1] & 0x80) == 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const auto parts = fuzzing::split_input(input, "@@@@", 4);

  const std::string net = folder + "/NET", post_log = folder + "/POSTLOG", database = folder + "/UUPCB.DBF",
                    exclusions = folder + "/LEAVE.OUT", report = folder + "/REPORT.PCB",
                    error_log = folder + "/Tervalis.err", configuration = folder + "/RUN.CFG";
  fuzzing::write_whole_file(net, parts[0]);
  fuzzing::write_whole_file(post_log, parts[1]);
  fuzzing::write_whole_file(database, parts[2]);
  if (exclusions_exist) {
    fuzzing::write_whole_file(exclusions, parts[3]);
  } else {
    fuzzing::remove_file(exclusions);
  }
  fuzzing::remove_file(report);
  fuzzing::remove_file(error_log);
  fuzzing::write_whole_file(configuration, net + "\r\n" + database + "\r\n" + exclusions + "\r\n" +
                                               std::string(entries) + "\r\nFuzz BBS\r\n\r\n" + report + "\r\n" +
                                               std::string(choice) + "\r\n" + post_log + "\r\n");

  run_context context;
  context.clock = pinned_clock;
  const int status = execute_run(context, configuration);

  if (status == exit_failed) {
    const std::string log = fuzzing::read_whole_file(error_log);
    const std::size_t line_end = log.find("\r\n");
    if (line_end == std::string::npos || line_end + 2 != log.size() ||
        log.find(" 07-12-1994 05:04:03") == std::string::npos)
      fuzzing::property_failed("a failed run did not leave exactly one error log line");
  } else if (status == exit_completed) {
    const std::string written = fuzzing::read_whole_file(report);
    const std::string footer = footer_line() + "\r\n";
    if (written.size() < footer.size() || written.compare(written.size() - footer.size(), footer.size(), footer) != 0)
      fuzzing::property_failed("a completed run's report does not end with the footer line");
    if (fuzzing::read_whole_file(error_log).size() != 0)
      fuzzing::property_failed("a completed run wrote the error log");
  } else {
    fuzzing::property_failed("the run ended with a status other than 0 or 1");
  }
  if (fuzzing::read_whole_file(net) != parts[0]) fuzzing::property_failed("the NET file changed");
  if (fuzzing::read_whole_file(database) != parts[2]) fuzzing::property_failed("the database changed");
  if (exclusions_exist && fuzzing::read_whole_file(exclusions) != parts[3])
    fuzzing::property_failed("the exclusion file changed");
  if (fuzzing::read_whole_file(post_log) != post_log_after(parts[1]))
    fuzzing::property_failed("the post log changed other than by the six-line rule");
  return 0;
}
