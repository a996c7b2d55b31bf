// --html --chart: the bars drawn from a run's JSON (one a run, or grouped
// by date past the limit), the flat and empty charts, and the viewer's
// refusals of a JSON file that does not go with the report.
#include "view/mail_run_chart.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "view/chart_fixture.h"
#include "view/json_value.h"
#include "view/report_fixture.h"

namespace tervalis::view {
namespace {

using tervalis::testing::run_program;
using tervalis::testing::run_result;
using tervalis::testing::started_program;
using tervalis::testing::temporary_folder;
using tervalis::testing::write_file;

// The tests run it inside a temporary folder with bare file names, which is why the expected
// messages say "run.json" and "r.pcb" without a path.
const std::string viewer = started_program(TERVALIS_VIEW_BINARY);

// Goes through the JSON text instead of filling the figures directly, so the chart tests also
// cover the reading of a run's file.
chart_figures figures_of(const std::vector<testing::fixture_mail_run>& runs) {
  return chart_figures_from(parse_json(testing::run_json(runs)));
}

// The height attributes of the bars of one chart, in order.
std::vector<double> bar_heights(const std::string& page, const std::string& chart_id) {
  std::vector<double> heights;
  const std::size_t start = page.find("id=\"" + chart_id + "\"");
  // Bounds the search to this chart, as the page has several with bars of the same class. An
  // unknown id leaves both positions at npos, and the result is empty.
  const std::size_t end = page.find("</svg>", start);
  // Ends at the next chart or, as npos is never below the end, when no bar is left. The class is
  // matched by its beginning only.
  for (std::size_t at = page.find("<rect class=\"bar", start); at < end; at = page.find("<rect class=\"bar", at + 1)) {
    // The 8 is the length of the searched text, so this is the place of the first digit; the
    // number runs to the next quote.
    const std::size_t height = page.find("height=\"", at) + 8;
    heights.push_back(std::stod(page.substr(height, page.find('"', height) - height)));
  }
  return heights;
}

TEST(ChartBars, OneARunUpToTheLimitThenGroupedByDate) {
  const std::vector<chart_bar> twelve = chart_bars(figures_of(testing::fixture_runs(12, 2)).runs);
  ASSERT_EQ(twelve.size(), 12U);
  EXPECT_EQ(twelve[0].label, "01-Jan-90 00:04");
  EXPECT_EQ(twelve[1].packets_sent, 37);
  // A bar of one run has no spread, so its least and greatest rates are the same.
  EXPECT_EQ(twelve[1].least_rate, twelve[1].greatest_rate);

  // 121 dates of one run each: two dates to a bar.
  const auto dated = testing::fixture_runs(121, 1);
  const std::vector<chart_bar> grouped = chart_bars(figures_of(dated).runs);
  // 121 dates make 60 pairs and one date left over.
  ASSERT_EQ(grouped.size(), 61U);
  EXPECT_EQ(grouped[0].label, "01-Jan-90 to 02-Jan-90");
  EXPECT_EQ(grouped[0].runs, 2U);
  // Packets are added up over the bar's runs, while rates are kept as a range, from the least to
  // the greatest.
  EXPECT_EQ(grouped[0].packets_received, dated[0].packets_received + dated[1].packets_received);
  EXPECT_EQ(grouped[0].least_rate, std::min(dated[0].rate, dated[1].rate));
  EXPECT_EQ(grouped[0].greatest_rate, std::max(dated[0].rate, dated[1].rate));
  // The 121st day from 1 January 1990 is 1 May, as 31 + 28 + 31 + 30 = 120. It is alone in its
  // bar, so the label is a single date without "to".
  EXPECT_EQ(grouped[60].label, "01-May-90");
  EXPECT_EQ(grouped[60].runs, 1U);

  // The most a report lists: every run in some bar, the sums kept.
  const auto most = testing::fixture_runs(32767, 6);
  // 32767 = 5461 * 6 + 1, so six runs a date give 5462 dates, far more than there may be bars.
  const std::vector<chart_bar> bars = chart_bars(figures_of(most).runs);
  EXPECT_LE(bars.size(), most_chart_bars);
  // The lower bound shows that the dates are not grouped more coarsely than the limit asks for.
  EXPECT_GT(bars.size(), most_chart_bars - 10);
  std::size_t runs = 0;
  long long sent = 0;
  for (const chart_bar& bar : bars) {
    runs += bar.runs;
    sent += bar.packets_sent;
  }
  long long expected_sent = 0;
  for (const auto& run : most) expected_sent += run.packets_sent;
  // Equal totals show that no run is dropped or counted twice, the last and smaller group
  // included.
  EXPECT_EQ(runs, most.size());
  EXPECT_EQ(sent, expected_sent);

  // More runs on one date than the limit: one bar.
  EXPECT_EQ(chart_bars(figures_of(testing::fixture_runs(500, 500)).runs).size(), 1U);
}

TEST(ChartSection, FlatWhenEqualOrZeroAndALineWithoutRuns) {
  auto zero = testing::fixture_runs(3, 1);
  // With every value 0 the greatest is 0 too, and heights scaled by it would be a division by
  // zero.
  for (auto& run : zero) run.packets_sent = run.packets_received = run.rate = 0;
  const std::string flat = chart_section(figures_of(zero));
  EXPECT_EQ(bar_heights(flat, "packets-sent"), std::vector<double>(3, 0));
  EXPECT_EQ(bar_heights(flat, "transfer-rate"), std::vector<double>(3, 0));
  // A failed division would show up as these letters in the markup. The whole section is searched,
  // so a word that contains them would fail as well.
  EXPECT_EQ(flat.find("nan"), std::string::npos);
  EXPECT_EQ(flat.find("inf"), std::string::npos);

  auto equal = testing::fixture_runs(4, 1);
  // Each value is also the greatest, so every bar must reach the full plot height; a scale
  // starting at the least value would leave them flat.
  for (auto& run : equal) run.packets_sent = run.packets_received = run.rate = 1650;
  const std::string full = chart_section(figures_of(equal));
  EXPECT_EQ(bar_heights(full, "packets-received"), std::vector<double>(4, chart_plot_height));
  EXPECT_EQ(bar_heights(full, "transfer-rate"), std::vector<double>(4, chart_plot_height));

  const std::string none = chart_section(figures_of({}));
  EXPECT_NE(none.find("No mail runs are listed in this report."), std::string::npos);
  // With nothing to draw there is a sentence in place of the charts, but the posting table is
  // still written.
  EXPECT_EQ(none.find("<svg"), std::string::npos);
  // The posting table, its texts escaped.
  EXPECT_NE(none.find("<td>comp.lang.&lt;c&gt;&amp;</td><td class=\"count\">3</td>"), std::string::npos);
}

TEST(ReportRunTime, IsTheFirstTitleLinesDateAndTime) {
  // The pair holds the date first, then the time, as text in the form the report prints them.
  EXPECT_EQ(report_run_time(testing::small_report()),
            (std::pair<std::string, std::string>{testing::fixture_run_date, testing::fixture_run_time}));
  EXPECT_FALSE(report_run_time("no title\r\n"));
  // Here the date and the time stand on different lines, which does not make a title line.
  EXPECT_FALSE(report_run_time("Last updated on @X0E07-04-1994\r\n@X0C at @X0E09:05:07@X07\r\n"));
}

struct refusal_case {
  const char* name;
  std::string json;
  std::string report;
  // The whole error output, so a second message or a changed word fails the case.
  std::string errors;
};

TEST(ViewerChart, RefusesJsonThatDoesNotGoWithTheReport) {
  // A sound file of the report's own run, so in the case that uses it the refusal can come only
  // from the report.
  const std::string runs = testing::run_json(testing::fixture_runs(3, 1));
  // The first two cases differ from the report by one day and by one second, as both date and time
  // must match. The failed run has its error number and message passed on, with the escaped quotes
  // turned back into plain ones. The broken text ends after 8 characters, so the missing value is
  // reported in column 9.
  const refusal_case cases[] = {
      {"another run", testing::run_json(testing::fixture_runs(3, 1), "07-05-1994", "09:05:07"), testing::small_report(),
       "tervalis-view: run.json is of the run of 07-05-1994 at 09:05:07, r.pcb of the run of 07-04-1994 at "
       "09:05:07\n"},
      {"another time", testing::run_json(testing::fixture_runs(3, 1), "07-04-1994", "09:05:08"),
       testing::small_report(),
       "tervalis-view: run.json is of the run of 07-04-1994 at 09:05:08, r.pcb of the run of 07-04-1994 at "
       "09:05:07\n"},
      {"no title line", runs, "@X0Chello\r\n",
       "tervalis-view: r.pcb has no title line with the date and time of its run to match run.json against\n"},
      {"a failed run",
       "{\"schema_version\": 1, \"program\": \"Tervalis\", \"version\": \"V3.3\", \"completed\": false, \"error\": "
       "53, \"message\": \"NET file \\\"NET\\\": No such file or directory\"}",
       testing::small_report(),
       "tervalis-view: run.json: the run it describes failed (error 53): NET file \"NET\": No such file or "
       "directory\n"},
      {"not json", "{\"run\": ", testing::small_report(),
       "tervalis-view: run.json: not JSON at line 1, column 9: a value expected\n"},
      {"a key missing", "{\"run\": {\"date\": \"07-04-1994\"}}", testing::small_report(),
       "tervalis-view: run.json: \"time\" missing or of the wrong type in \"run\"\n"},
  };
  for (const refusal_case& example : cases) {
    // Adds the case's name to each failure below, none of which would say which case it was.
    SCOPED_TRACE(example.name);
    // A new folder for each case, so a page written by one cannot be found by the next.
    temporary_folder folder;
    write_file(folder.file("r.pcb"), example.report);
    write_file(folder.file("run.json"), example.json);
    const run_result run =
        run_program(viewer, {"--html", "--chart", "run.json", "-o", "page.html", "r.pcb"}, folder.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.errors, example.errors);
    // A refusal must leave no page behind, although -o names one.
    EXPECT_FALSE(tervalis::testing::file_exists(folder.file("page.html")));
  }
  temporary_folder folder;
  write_file(folder.file("r.pcb"), testing::small_report());
  // The option is given with "=" here and as two arguments above; both forms must work.
  const run_result missing = run_program(viewer, {"--html", "--chart=none.json", "r.pcb"}, folder.path());
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.errors, "tervalis-view: cannot read none.json: No such file or directory\n");
}

TEST(ViewerChart, ChartsGoBelowTheReportAndThePageTitleIsSet) {
  temporary_folder folder;
  write_file(folder.file("r.pcb"), testing::small_report());
  write_file(folder.file("run.json"), testing::run_json(testing::fixture_runs(12, 2)));
  // The same report without the chart options, as the measure for the report's part of the charted
  // page.
  const run_result plain = run_program(viewer, {"--html", "r.pcb"}, folder.path());
  const run_result charted =
      run_program(viewer, {"--html", "--chart", "run.json", "--page-title", "Mail <stats>", "r.pcb"}, folder.path());
  ASSERT_EQ(charted.exit_status, 0) << charted.errors;
  // Checked apart from the exit status, since a page can be written and a warning still be
  // printed.
  EXPECT_EQ(charted.errors, "");
  const std::string& page = charted.output;
  EXPECT_NE(page.find("<title>Mail &lt;stats&gt;</title>"), std::string::npos);
  // This and the next two checks keep the page self-contained: no script, no link and no file to
  // load from elsewhere.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("href="), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);
  // The report's part is the page without the option, to the end of the
  // report.
  const std::size_t report_end = plain.output.find("</pre>\n");
  ASSERT_NE(report_end, std::string::npos);
  const std::size_t body = plain.output.find("<body>");
  // Starts at the body because the heads differ by the title. Both pieces have the length of the
  // plain one, so anything put in before the end of the report shows up as a difference.
  EXPECT_EQ(page.substr(page.find("<body>"), report_end - body), plain.output.substr(body, report_end - body));
  EXPECT_LT(page.find("</pre>"), page.find("<svg"));
  for (const char* chart : {"packets-sent", "packets-received", "transfer-rate"}) {
    // Twelve runs are few enough for a bar each, in all three charts.
    EXPECT_EQ(bar_heights(page, chart).size(), 12U) << chart;
  }
}

// What `tervalis --json` writes for the bundled example, charted below the
// report it wrote in the same run.
TEST(ViewerChart, ChartsTheJsonThatTervalisWrites) {
  temporary_folder folder;
  for (const auto& entry : std::filesystem::directory_iterator(tervalis::testing::source_directory() + "/examples")) {
    if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), folder.file(entry.path().filename()));
  }
  const run_result run =
      run_program(tervalis::testing::tervalis_binary(), {"--json", "run.json", "tervalis.cfg"}, folder.path());
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  // Both files come from the run above, so their dates and times agree and the viewer accepts the
  // pair.
  const run_result page = run_program(viewer, {"--html", "--chart", "run.json", "Tervalis.PCB"}, folder.path());
  ASSERT_EQ(page.exit_status, 0) << page.errors;
  for (const char* chart : {"packets-sent", "packets-received", "transfer-rate"}) {
    EXPECT_EQ(bar_heights(page.output, chart).size(), 12U) << chart;
  }
  // The total is carried from the JSON file into the foot of the posting table.
  EXPECT_NE(page.output.find("<tfoot><tr><th>Total</th><td class=\"count\">566</td></tr></tfoot>"), std::string::npos);

  // No posting rows: the total is null, and a line says so.
  std::string json = tervalis::testing::read_file(folder.file("run.json"));
  const std::size_t postings = json.find("\"postings\"");
  ASSERT_NE(postings, std::string::npos);
  // The cut runs up to the next key, so "sections" has to follow "postings" in the file that
  // tervalis writes.
  const std::size_t end = json.find("\"sections\"", postings);
  // The new text ends with a comma, because the key after the cut stays where it was and the file
  // must remain valid JSON.
  json.replace(postings, end - postings, "\"postings\": {\"rows\": [], \"total\": null, \"total_value\": null},\n  ");
  write_file(folder.file("empty.json"), json);
  const run_result empty = run_program(viewer, {"--html", "--chart", "empty.json", "Tervalis.PCB"}, folder.path());
  // An empty posting list is no fault: the page is still written, with a sentence in place of the
  // rows.
  ASSERT_EQ(empty.exit_status, 0) << empty.errors;
  EXPECT_NE(empty.output.find("No messages imported on last mail run."), std::string::npos);
}

}  // namespace
}  // namespace tervalis::view
