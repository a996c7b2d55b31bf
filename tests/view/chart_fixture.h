// The JSON of a run as `tervalis --json` writes it, built for the chart
// tests with as many mail runs as they need, for the run of small_report().
#ifndef TERVALIS_TESTS_VIEW_CHART_FIXTURE_H
#define TERVALIS_TESTS_VIEW_CHART_FIXTURE_H

#include <cstddef>
#include <string>
#include <vector>

namespace tervalis::view::testing {

// small_report()'s title line.
inline constexpr const char* fixture_run_date = "07-04-1994";
inline constexpr const char* fixture_run_time = "09:05:07";

struct fixture_mail_run {
  std::string date;  // "08-Jul-94"
  std::string start;
  long long packets_sent = 0;
  long long packets_received = 0;
  long long rate = 0;
};

// `count` runs, `runs_a_day` on each date from 01-Jan-90 on, with figures
// that differ from run to run.
std::vector<fixture_mail_run> fixture_runs(std::size_t count, std::size_t runs_a_day);

// The whole document: the runs, the summary's lowest, highest and average
// rate computed from them, and two posting rows.
std::string run_json(const std::vector<fixture_mail_run>& runs, const std::string& date = fixture_run_date,
                     const std::string& time = fixture_run_time);

}  // namespace tervalis::view::testing

#endif
