// Charts of the mail runs for the HTML page (--chart): the figures of a
// run as `tervalis --json` writes them, drawn as inline SVG below the
// report, with no script and no file beside the page.
//
// Three charts (packets sent, packets received, transfer rate), one bar
// per mail run listed; more than most_chart_bars runs are grouped by date,
// several dates to a bar when needed, each bar showing its sum (for the
// rate: the greatest, its least marked). The rate chart marks the lowest,
// highest and average rate as the report states them. Heights are drawn
// against the greatest value of the chart; a chart whose values are all
// zero (or less) is flat. Then a table of the posting counts.
#ifndef TERVALIS_VIEW_MAIL_RUN_CHART_H
#define TERVALIS_VIEW_MAIL_RUN_CHART_H

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "view/json_value.h"

namespace tervalis::view {

inline constexpr std::size_t most_chart_bars = 120;
// The height in pixels of a bar for a chart's greatest value.
inline constexpr double chart_plot_height = 180;

// Why a chart cannot be drawn from the JSON given.
struct chart_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One row of the mail-run table; a figure that is not a number counts 0.
struct chart_mail_run {
  std::string date;  // as the row shows them
  std::string start;
  std::string end;
  std::string host;
  long long packets_sent = 0;
  long long packets_received = 0;
  long long rate = 0;
};

// A rate of the summary: its text, and its value when it reads as one.
struct chart_rate {
  std::string text;
  std::optional<long long> value;
};

struct chart_figures {
  std::string run_date;  // as the report's title line shows them
  std::string run_time;
  std::vector<chart_mail_run> runs;
  chart_rate lowest_rate;
  chart_rate highest_rate;
  chart_rate average_rate;
  bool postings_written = false;
  std::vector<std::pair<std::string, std::string>> postings;  // newsgroup, messages
  std::string postings_total;
};

// The figures of a completed run's JSON; raises chart_error for a failed
// run or a key missing or of the wrong type.
chart_figures chart_figures_from(const json_value& document);

// The date and time of the report's first title line ("... Last updated
// on @X0E<date>@X0C at @X0E<time>@X07"), if it has one.
std::optional<std::pair<std::string, std::string>> report_run_time(std::string_view report);

// One bar: a run, or the runs of the dates it stands for.
struct chart_bar {
  std::string label;
  std::size_t runs = 0;
  long long packets_sent = 0;  // sums
  long long packets_received = 0;
  long long least_rate = 0;
  long long greatest_rate = 0;
};

// At most most_chart_bars bars, in the order of the runs.
std::vector<chart_bar> chart_bars(const std::vector<chart_mail_run>& runs);

// The style rules the charts need, for the page's head.
std::string chart_style();

// The charts and the table as HTML, for below the report.
std::string chart_section(const chart_figures& figures);

}  // namespace tervalis::view

#endif
