// Every I/O call of a whole run made to fail, one at a time.
//
// With the fault seam built in (TERVALIS_IO_FAULTS), TERVALIS_FAIL_AT=N makes
// the Nth call of the system-call seam fail (opens, reads, writes, closes,
// seeks, truncations, status reads, directory listings alike). Each run happens in a child
// process (driver/child_run.h) with the clock pinned;
// N goes from 1 until a run no longer reaches N. Each time: no crash; the
// numbered error for the errno, on the error screen and as the one error log
// line; or, for a call of the database routines, their failure result and a
// completed run; or, for a call whose failure the program rides out (a probe
// of a name's case, the database's close), the complete run; a report that is the old one or a byte prefix of the
// complete report, ending with a whole line unless a write of it failed.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/child_run.h"
#include "driver/exit_status.h"
#include "driver/fault_fixture.h"
#include "driver/run_fixture.h"

namespace tervalis::testing {
namespace {

// More calls than any of these runs makes; a run still failing here loops.
constexpr long most_calls = 5000;

bool is_prefix(const std::string& prefix, const std::string& whole) {
  return prefix.size() <= whole.size() && whole.compare(0, prefix.size(), prefix) == 0;
}

constexpr std::size_t leading_block = 450;
constexpr std::size_t record_block = 252;

// The database whose fault-free run lists what the complete database lists
// when its read number `failed_read` fails: 0 is the leading block (the
// records are then read from the file's start), k the kth record (its pass
// keeps the block of the pass before, or blanks, and every later record
// comes one pass late, the last one never).
std::string database_seen_when_read_fails(std::size_t failed_read) {
  const std::string file = complete_run_database();
  if (failed_read == 0) return file.substr(0, leading_block) + file.substr(0, file.size() - leading_block);
  const std::size_t record_start = leading_block + (failed_read - 1) * record_block;
  const std::string kept =
      failed_read == 1 ? std::string(record_block, ' ') : file.substr(record_start - record_block, record_block);
  return file.substr(0, record_start) + kept + file.substr(record_start, file.size() - record_start - record_block);
}

// A folder with the files of one scenario.
using scenario_setup = std::function<void(run_folder&)>;

void complete_scenario(run_folder& run) { write_complete_run(run); }

// Line 8 "N" and a post log whose last count leaves the 32-bit range: the
// run ends in the trap by itself, so the trap's own I/O is reached too.
void failing_scenario(run_folder& run) {
  write_complete_run(run);
  set_configuration_line(run, 8, "N");
  std::vector<std::string> post_log = standard_post_log;
  post_log.push_back(post_log_line("101", "BOOK TALK", "rec.arts.books", "12"));
  post_log.push_back(post_log_line("102", "MODEMS", "comp.dcom.modems", "3E10"));
  run.write_lines("POSTLOG", post_log);
}

// Runs the scenario once in a fresh folder.
child_run run_scenario(const scenario_setup& setup, long fail_at, const std::string& error_name,
                       const std::optional<std::string>& database_bytes = std::nullopt) {
  run_folder run;
  setup(run);
  if (database_bytes) write_file(run.file("UUPCB.DBF"), *database_bytes);
  return run_in_child(run.folder().path(), fail_at, error_name);
}

struct errno_case {
  std::string name;
  int number;  // the error the file layer raises for it
};

const std::vector<errno_case> errno_cases = {{"EIO", 57}, {"ENOSPC", 61}};

// Checks that hold for every N: no crash, and a report that is the old one
// or a byte prefix of `complete` (whole lines unless a write failed: a
// length mid-line can come from one failed write only).
struct report_checker {
  explicit report_checker(const std::string& complete_report) : complete(complete_report) {}

  const std::string& complete;
  std::map<std::size_t, long> mid_line_lengths;  // length: the call that cut the report there
  bool created = false;

  void check(long fail_at, const child_run& outcome) {
    ASSERT_TRUE(outcome.report.has_value());
    const std::string& report = *outcome.report;
    if (report == old_report) {
      EXPECT_FALSE(created) << "the old report is back after a run that had replaced it";
      return;
    }
    created = true;
    EXPECT_TRUE(is_prefix(report, complete)) << "report of " << report.size() << " bytes";
    if (!report.empty() && !report.ends_with("\r\n")) {
      const auto [place, first] = mid_line_lengths.emplace(report.size(), fail_at);
      EXPECT_TRUE(first) << "calls " << place->second << " and " << fail_at << " both cut the report at "
                         << report.size() << " bytes: a failed read lost written lines";
    }
  }
};

void expect_trapped(const child_run& outcome, int number) {
  EXPECT_EQ(outcome.exit_status, exit_failed);
  EXPECT_EQ(outcome.error_log, pinned_log_line(log_text_for(number)));
  EXPECT_EQ(outcome.screen[0].rfind(screen_text_for(number), 0), 0u) << outcome.screen[0];
  EXPECT_EQ(error_screens(outcome.screen), 1);
}

TEST(FaultCountdown, EveryCallOfACompleteRunFailsInTurn) {
  if (!fault_seam_built) GTEST_SKIP() << "built without the I/O fault seam (-DTERVALIS_IO_FAULTS=ON)";
  const child_run reference = run_scenario(complete_scenario, 0, "");
  ASSERT_TRUE(reference.finished);
  ASSERT_EQ(reference.exit_status, exit_completed);
  ASSERT_TRUE(reference.report.has_value());
  const std::string complete = *reference.report;
  ASSERT_GT(reference.calls, 20);

  // What the database routines' failure results make of the directory: an
  // empty table when the open fails, shifted records when a read fails, the
  // complete report when the close fails.
  std::map<std::string, std::string> database_results;
  database_results[*run_scenario(complete_scenario, 0, "", "").report] = "open failed";
  const std::size_t records = (complete_run_database().size() - leading_block) / record_block;
  for (std::size_t read = 0; read <= records; ++read) {
    database_results[*run_scenario(complete_scenario, 0, "", database_seen_when_read_fails(read)).report] =
        "read " + std::to_string(read) + " failed";
  }
  ASSERT_EQ(database_results.size(), records + 2) << "the failure results must be told apart";

  for (const errno_case& error : errno_cases) {
    SCOPED_TRACE(error.name);
    report_checker reports(complete);
    std::map<std::string, int> database_failures_seen;
    int ridden_out = 0;
    long fail_at = 1;
    for (;; ++fail_at) {
      SCOPED_TRACE("call " + std::to_string(fail_at));
      ASSERT_LE(fail_at, most_calls);
      const child_run outcome = run_scenario(complete_scenario, fail_at, error.name);
      ASSERT_TRUE(outcome.finished) << "the run did not finish (" << outcome.ending << ")";
      if (outcome.calls < fail_at) {
        // Not reached: the run is the complete run, and the loop ends.
        EXPECT_EQ(outcome.report, reference.report);
        EXPECT_EQ(outcome.screen, reference.screen);
        EXPECT_EQ(outcome.error_log, "");
        break;
      }
      if (outcome.exit_status == exit_completed) {
        // A call of the database routines: their failure result, no error;
        // or a call the run rides out.
        EXPECT_EQ(outcome.error_log, "");
        EXPECT_EQ(outcome.screen, reference.screen);
        ASSERT_TRUE(outcome.report.has_value());
        if (*outcome.report == complete) {
          ++ridden_out;
          continue;
        }
        const auto known = database_results.find(*outcome.report);
        ASSERT_NE(known, database_results.end()) << "a database failure gave a report of no failure result";
        const int seen = ++database_failures_seen[known->second];
        // The open, its status and flag calls and the length's seeks all end
        // in the result of a database that could not be opened; each read
        // fails in one place.
        if (known->second != "open failed") {
          EXPECT_EQ(seen, 1) << known->second << " twice";
        }
        continue;
      }
      expect_trapped(outcome, error.number);
      reports.check(fail_at, outcome);
    }
    // The open and the one read of the database were reached: the first
    // read (the leading block) takes 64 KiB at once, the whole database, and
    // the records come from what it returned. Its failure leaves the
    // position at the start, so the records are read from the file's start.
    std::set<std::string> reached;
    for (const auto& [result, count] : database_failures_seen) reached.insert(result);
    EXPECT_EQ(reached, (std::set<std::string>{"open failed", "read 0 failed"}));
    EXPECT_GE(ridden_out, 1);
    EXPECT_EQ(fail_at, reference.calls + 1);
  }
}

TEST(FaultCountdown, EveryCallOfARunEndingInTheTrapFailsInTurn) {
  if (!fault_seam_built) GTEST_SKIP() << "built without the I/O fault seam (-DTERVALIS_IO_FAULTS=ON)";
  const child_run reference = run_scenario(failing_scenario, 0, "");
  ASSERT_TRUE(reference.finished);
  expect_trapped(reference, 6);
  ASSERT_TRUE(reference.report.has_value());
  const std::string failed_report = *reference.report;

  const errno_case& error = errno_cases.front();
  report_checker reports(failed_report);
  std::vector<long> trap_failures;
  std::set<long> ridden_out;
  long fail_at = 1;
  for (;; ++fail_at) {
    SCOPED_TRACE("call " + std::to_string(fail_at));
    ASSERT_LE(fail_at, most_calls);
    const child_run outcome = run_scenario(failing_scenario, fail_at, error.name);
    ASSERT_TRUE(outcome.finished) << "the run did not finish (" << outcome.ending << ")";
    if (outcome.calls < fail_at) {
      EXPECT_EQ(outcome.report, reference.report);
      EXPECT_EQ(outcome.error_log, reference.error_log);
      EXPECT_EQ(outcome.screen, reference.screen);
      break;
    }
    if (outcome.exit_status == reference.exit_status && outcome.report == reference.report &&
        outcome.error_log == reference.error_log && outcome.screen == reference.screen) {
      // A call the run rides out (a probe of a name's case).
      ridden_out.insert(fail_at);
      continue;
    }
    reports.check(fail_at, outcome);
    if (outcome.error_log == pinned_log_line(log_text_for(error.number))) {
      // Failed before the overflow: trapped as any failure.
      expect_trapped(outcome, error.number);
      continue;
    }
    // The trap's own I/O failed: the standard text on a new line, exit 1,
    // the trap not entered again.
    trap_failures.push_back(fail_at);
    EXPECT_EQ(outcome.exit_status, exit_failed);
    EXPECT_EQ(rows_starting_with(outcome.screen, "Device I/O error"), 1);
    EXPECT_LE(error_screens(outcome.screen), 1);
    if (fail_at == reference.calls) {
      // The log's close, the last call: its line was written before it.
      EXPECT_EQ(outcome.error_log, reference.error_log);
    } else {
      EXPECT_EQ(outcome.error_log, "");
    }
  }
  // The trap's calls come last: closing the channels, resolving, opening,
  // writing and closing the error log. Each of them fails the trap, but for
  // the probes of the log's name, which it rides out.
  ASSERT_GE(trap_failures.size(), 3u);
  EXPECT_EQ(trap_failures.back(), reference.calls);
  std::set<long> failing(trap_failures.begin(), trap_failures.end());
  for (long call = trap_failures.front(); call <= reference.calls; ++call) {
    EXPECT_TRUE(failing.count(call) == 1 || ridden_out.count(call) == 1) << "call " << call;
  }
}

}  // namespace
}  // namespace tervalis::testing
