// The small report as a person sees it: the HTML page in headless Chromium
// (pixel colours of a screenshot) and the terminal form inside tmux (cells
// read back with capture-pane -e).
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/text_screen.h"
#include "support/test_support.h"
#include "support/tmux_terminal.h"
#include "view/chart_fixture.h"
#include "view/display_file.h"
#include "view/renderers.h"
#include "view/report_fixture.h"

namespace tervalis::view {
namespace {

using tervalis::testing::find_program;
using tervalis::testing::run_program;
using tervalis::testing::run_result;
using tervalis::testing::started_program;
using tervalis::testing::temporary_folder;
using tervalis::testing::write_file;

const std::string viewer = started_program(TERVALIS_VIEW_BINARY);

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string without_trailing_blanks(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// --- Chromium ---------------------------------------------------------------

// Where the page puts its rows: the padding and the line height of its CSS.
constexpr int page_padding = 16;
constexpr int row_height = 19;
// Wide enough to lie inside 78 columns of any monospace font at 16px.
constexpr int band_width = 560;

// The colours of a rectangle of a PNG as "#RRGGBB" -> pixel count.
std::map<std::string, long> colour_counts(const std::string& convert, const std::string& png, int x, int y, int width,
                                          int height) {
  const std::string geometry =
      std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
  const run_result histogram =
      run_program(convert, {png, "-crop", geometry, "+repage", "-format", "%c", "histogram:info:-"}, "");
  std::map<std::string, long> counts;
  for (const std::string& line : lines_of(histogram.output)) {
    // "   11049: (0,170,170) #00AAAA srgb(0,170,170)"
    const auto colon = line.find(':');
    const auto hash = line.find('#');
    if (colon == std::string::npos || hash == std::string::npos || hash + 7 > line.size()) continue;
    counts[line.substr(hash, 7)] += std::stol(line.substr(0, colon));
  }
  return counts;
}

std::string most_common(const std::map<std::string, long>& counts) {
  std::string colour;
  long most = -1;
  for (const auto& [name, count] : counts) {
    if (count > most) {
      most = count;
      colour = name;
    }
  }
  return colour;
}

long count_of(const std::map<std::string, long>& counts, const std::string& colour) {
  const auto found = counts.find(colour);
  return found == counts.end() ? 0 : found->second;
}

// ImageMagick's convert, not a stand-in of the same name.
std::string find_image_magick() {
  const std::string convert = find_program("convert");
  if (convert.empty()) return "";
  const run_result version = run_program(convert, {"-version"}, "");
  return version.exit_status == 0 && version.output.find("ImageMagick") != std::string::npos ? convert : "";
}

// Headless Chromium (under timeout, with a generous bound) loading `page`,
// a fresh profile in `folder`; `options` go before the page.
std::vector<std::string> chromium_command(const std::string& chromium, const temporary_folder& folder,
                                          const std::vector<std::string>& options, const std::string& page) {
  std::vector<std::string> arguments = {"120",
                                        chromium,
                                        "--headless",
                                        "--disable-gpu",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--user-data-dir=" + folder.file("profile")};
  // Chromium's sandbox refuses to start as root.
  if (::geteuid() == 0) arguments.push_back("--no-sandbox");
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("file://" + page);
  return arguments;
}

TEST(AsCallersSeeIt, HtmlPageInHeadlessChromiumShowsThePalette) {
  const std::string chromium = find_program("chromium");
  const std::string convert = find_image_magick();
  const std::string timeout = find_program("timeout");
  if (chromium.empty() || convert.empty() || timeout.empty()) {
    GTEST_SKIP() << "needs chromium, ImageMagick's convert and timeout";
  }
  temporary_folder folder;
  write_file(folder.file("Tervalis.PCB"), testing::small_report());
  const run_result html = run_program(viewer, {"--html", "Tervalis.PCB"}, folder.path());
  ASSERT_EQ(html.exit_status, 0) << html.errors;
  write_file(folder.file("report.html"), html.output);

  const std::string png = folder.file("report.png");
  const std::vector<std::string> arguments = chromium_command(
      chromium, folder,
      {"--hide-scrollbars", "--force-device-scale-factor=1", "--window-size=820,760", "--screenshot=" + png},
      folder.file("report.html"));
  const run_result browser = run_program(timeout, arguments, folder.path());
  ASSERT_EQ(browser.exit_status, 0) << browser.errors;
  ASSERT_TRUE(tervalis::testing::file_exists(png)) << browser.errors;

  const auto band = [&](int line) {
    return colour_counts(convert, png, page_padding, page_padding + line * row_height, band_width, row_height);
  };
  // Around the page and on the empty first row: black.
  EXPECT_EQ(most_common(colour_counts(convert, png, 0, 0, 800, page_padding)), "#000000");
  EXPECT_EQ(most_common(band(0)), "#000000");
  // The title: light red (and the yellow date) on black.
  const auto title = band(testing::title_line);
  EXPECT_EQ(most_common(title), "#000000");
  EXPECT_GT(count_of(title, "#FF5555"), 20);
  EXPECT_GT(count_of(title, "#FFFF55"), 20);
  EXPECT_EQ(count_of(title, "#00AAAA"), 0);
  // The frame: yellow on cyan, on all three of its rows.
  const auto frame = colour_counts(convert, png, page_padding, page_padding + testing::frame_top_line * row_height,
                                   band_width, 3 * row_height);
  EXPECT_EQ(most_common(frame), "#00AAAA");
  EXPECT_GT(count_of(frame, "#FFFF55"), 200);
  // A mail-run row: yellow on black, no cyan left over from the frame.
  const auto row = band(testing::first_row_line);
  EXPECT_EQ(most_common(row), "#000000");
  EXPECT_GT(count_of(row, "#FFFF55"), 20);
  EXPECT_EQ(count_of(row, "#00AAAA"), 0);
}

// --- the chart page in Chromium ------------------------------------------------

// Added by the test alone (the page has no script): the rendered height of
// every bar, "chart:h,h,...;chart:..." in a <pre id="measured">.
constexpr const char* measuring_script =
    "<script>document.body.insertAdjacentHTML('beforeend','<pre id=\"measured\">'+"
    "[...document.querySelectorAll('svg.chart')].map(s=>s.id+':'+[...s.querySelectorAll('rect.bar')]"
    ".map(r=>r.getBoundingClientRect().height.toFixed(3)).join(',')).join(';')+'</pre>');</script>\n";

// Chart id -> bar heights, from the measured <pre>.
std::map<std::string, std::vector<double>> measured_heights(const std::string& dom) {
  std::map<std::string, std::vector<double>> charts;
  // The last one: the script that writes it holds the same text.
  const std::string opening = "<pre id=\"measured\">";
  const std::size_t start = dom.rfind(opening);
  if (start == std::string::npos) return charts;
  const std::size_t from = start + opening.size();
  std::istringstream list(dom.substr(from, dom.find("</pre>", from) - from));
  std::string chart;
  while (std::getline(list, chart, ';')) {
    const std::size_t colon = chart.find(':');
    std::vector<double>& heights = charts[chart.substr(0, colon)];
    std::istringstream values(chart.substr(colon + 1));
    std::string value;
    while (std::getline(values, value, ',')) heights.push_back(std::stod(value));
  }
  return charts;
}

// What the JSON's runs make of each chart, worked out here: one bar a run
// up to 120 runs, else each bar as many whole dates as keep them within 120.
std::map<std::string, std::vector<double>> expected_heights(const std::vector<testing::fixture_mail_run>& runs,
                                                            std::size_t runs_a_day) {
  std::vector<std::vector<const testing::fixture_mail_run*>> bars;
  const std::size_t days = (runs.size() + runs_a_day - 1) / runs_a_day;
  const std::size_t per_bar = runs.size() <= 120 ? 1 : ((days + 119) / 120) * runs_a_day;
  for (std::size_t index = 0; index < runs.size(); ++index) {
    if (index % per_bar == 0) bars.emplace_back();
    bars.back().push_back(&runs[index]);
  }
  std::map<std::string, std::vector<double>> figures;
  for (const auto& bar : bars) {
    double sent = 0, received = 0, rate = 0;
    for (const auto* run : bar) {
      sent += static_cast<double>(run->packets_sent);
      received += static_cast<double>(run->packets_received);
      rate = std::max(rate, static_cast<double>(run->rate));
    }
    figures["packets-sent"].push_back(sent);
    figures["packets-received"].push_back(received);
    figures["transfer-rate"].push_back(rate);
  }
  for (auto& [chart, values] : figures) {
    const double greatest = *std::max_element(values.begin(), values.end());
    for (double& value : values) value = greatest > 0 ? value / greatest * 180 : 0;
  }
  return figures;
}

void expect_chart_bars_as_in_the_json(std::size_t run_count, std::size_t runs_a_day) {
  const std::string chromium = find_program("chromium");
  const std::string timeout = find_program("timeout");
  if (chromium.empty() || timeout.empty()) GTEST_SKIP() << "needs chromium and timeout";
  temporary_folder folder;
  const auto runs = testing::fixture_runs(run_count, runs_a_day);
  write_file(folder.file("Tervalis.PCB"), testing::small_report());
  write_file(folder.file("run.json"), testing::run_json(runs));
  const run_result html = run_program(viewer, {"--html", "--chart", "run.json", "Tervalis.PCB"}, folder.path());
  ASSERT_EQ(html.exit_status, 0) << html.errors;
  ASSERT_EQ(html.output.find("<script"), std::string::npos);
  std::string page = html.output;
  page.insert(page.rfind("</body>"), measuring_script);
  write_file(folder.file("measured.html"), page);

  const run_result browser =
      run_program(timeout,
                  chromium_command(chromium, folder, {"--enable-logging=stderr", "--v=0", "--dump-dom"},
                                   folder.file("measured.html")),
                  folder.path());
  ASSERT_EQ(browser.exit_status, 0) << browser.errors;
  // Chromium logs what the page writes to its console, errors included.
  EXPECT_EQ(browser.errors.find(":CONSOLE"), std::string::npos) << browser.errors;
  const auto measured = measured_heights(browser.output);
  const auto expected = expected_heights(runs, runs_a_day);
  ASSERT_EQ(measured.size(), 3U) << browser.output.substr(0, 2000);
  for (const auto& [chart, heights] : expected) {
    SCOPED_TRACE(chart);
    const auto found = measured.find(chart);
    ASSERT_NE(found, measured.end());
    ASSERT_EQ(found->second.size(), heights.size());
    EXPECT_LE(heights.size(), 120U);
    for (std::size_t bar = 0; bar < heights.size(); ++bar) {
      EXPECT_NEAR(found->second[bar], heights[bar], 0.01) << "bar " << bar;
    }
  }
}

TEST(AsCallersSeeIt, ChartOfTwelveRunsInChromiumHasABarForEachRun) { expect_chart_bars_as_in_the_json(12, 2); }

TEST(AsCallersSeeIt, ChartOfTheMostRunsInChromiumGroupsThemByDate) { expect_chart_bars_as_in_the_json(32767, 6); }

// --- tmux --------------------------------------------------------------------

struct terminal_case {
  const char* name;
  std::map<std::string, std::string> environment;
  int title_foreground;
  int frame_foreground;
  int frame_background;
};

TEST(AsCallersSeeIt, ReportInTmuxShowsTheColoursOfEachTerminalMode) {
  if (find_program("tmux").empty()) GTEST_SKIP() << "needs tmux";
  using tervalis::testing::default_colour;
  using tervalis::testing::direct_colour;
  temporary_folder folder;
  write_file(folder.file("Tervalis.PCB"), testing::small_report());
  const std::vector<std::string> expected_text =
      lines_of(render_plain_text(parse_display_file(testing::small_report())));
  // The report is longer than the 25 rows: the terminal keeps its last 24
  // lines above the row where the cursor ends.
  const int first_shown = static_cast<int>(expected_text.size()) + 1 - tervalis::screen_rows;
  ASSERT_LT(first_shown, testing::posting_title_line);

  const terminal_case cases[] = {
      // ANSI colour numbers: light red 9, yellow 11, cyan 6.
      {"ansi16", {}, 9, 11, 6},
      {"truecolor",
       {{"COLORTERM", "truecolor"}},
       direct_colour(0xFF5555),
       direct_colour(0xFFFF55),
       direct_colour(0x00AAAA)},
      {"no_color", {{"NO_COLOR", "1"}}, default_colour, default_colour, default_colour},
      {"dumb_terminal", {{"TERM", "dumb"}}, default_colour, default_colour, default_colour},
  };
  for (const terminal_case& example : cases) {
    SCOPED_TRACE(example.name);
    const tervalis::testing::terminal_run shown =
        tervalis::testing::run_in_terminal(viewer, {"Tervalis.PCB"}, folder.path(), example.environment);
    EXPECT_EQ(shown.exit_status, 0);
    for (int row = 1; row < tervalis::screen_rows; ++row) {
      EXPECT_EQ(without_trailing_blanks(shown.screen.text(row)),
                without_trailing_blanks(expected_text[static_cast<std::size_t>(first_shown + row - 1)]))
          << "row " << row;
    }
    const auto cell = [&](int line, int column) -> const tervalis::testing::terminal_cell& {
      return shown.screen.cell(line - first_shown + 1, column);
    };
    EXPECT_EQ(cell(testing::posting_title_line, 1).glyph, "P");
    EXPECT_EQ(cell(testing::posting_title_line, 1).foreground, example.title_foreground);
    for (int line = testing::posting_frame_line; line < testing::posting_frame_line + 3; ++line) {
      for (int column : {1, 40, 78}) {
        EXPECT_EQ(cell(line, column).foreground, example.frame_foreground) << "line " << line << " column " << column;
        EXPECT_EQ(cell(line, column).background, example.frame_background) << "line " << line << " column " << column;
      }
    }
    EXPECT_EQ(cell(testing::posting_frame_line, 1).glyph, "╔");
    EXPECT_FALSE(cell(testing::posting_frame_line, 1).blink);
  }
}

}  // namespace
}  // namespace tervalis::view
