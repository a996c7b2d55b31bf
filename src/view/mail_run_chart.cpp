/*
 * Turns a parsed run document into SVG bar charts and a table of postings, all as HTML text.
 * chart_figures_from checks the document and copies what is needed into chart_figures;
 * chart_section groups the runs into bars with chart_bars, then has bars_chart draw each chart
 * against its own scale. report_run_time takes the date and time from the report itself, so that a
 * caller can compare them with run_date and run_time. chart_style holds the rules for the class
 * names that the drawing functions write, so a name changed in one place must change in the other.
 */
#include "view/mail_run_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "view/renderers.h"

namespace tervalis::view {

namespace {

// --- the JSON's figures ------------------------------------------------------

const json_value& required(const json_value& object, std::string_view key, json_value::kind type,
                           std::string_view where) {
  // A key present with null is refused like a missing one, unlike in number_of. The reference
  // leads into the document, which must outlive it.
  const json_value* found = object.member(key);
  if (found == nullptr || found->type != type) {
    throw chart_error("\"" + std::string(key) + "\" missing or of the wrong type in " + std::string(where));
  }
  return *found;
}

std::string text_of(const json_value& object, std::string_view key, std::string_view where) {
  return required(object, key, json_value::kind::string, where).text;
}

// A "_value" key: its number, or nothing for null (or a key left out).
std::optional<long long> number_of(const json_value& object, std::string_view key) {
  const json_value* found = object.member(key);
  if (found == nullptr || found->type != json_value::kind::number || !std::isfinite(found->number)) {
    return std::nullopt;
  }
  // The clamp comes before the cast because converting a double outside the range of long long is
  // undefined. Whole numbers up to 9.0e15 are exact in a double; a fraction is dropped, so 12.9
  // becomes 12.
  return static_cast<long long>(std::clamp(found->number, -9.0e15, 9.0e15));
}

// The text under the key is required, but the number under the key with "_value" added may be null
// or absent. The rate then has no value and bars_chart leaves its marker out.
chart_rate rate_of(const json_value& totals, const std::string& key) {
  return chart_rate{text_of(totals, key, "\"totals\""), number_of(totals, key + "_value")};
}

// --- drawing -------------------------------------------------------------------

constexpr double chart_width = 800;
constexpr double chart_height = 240;
constexpr double plot_left = 72;
constexpr double plot_right = 784;
constexpr double plot_top = 32;
// 32 + 180 = 212, which leaves 28 of the chart's 240 pixels below the axis for the bar labels.
constexpr double plot_bottom = plot_top + chart_plot_height;

// The decimal separator follows the C locale, and SVG accepts only a point, so LC_NUMERIC must
// stay at one that uses a point.
std::string pixels(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string escaped(std::string_view utf8) {
  std::string out;
  append_html_escaped(out, utf8);
  return out;
}

// How high a value stands over the baseline, against the chart's greatest.
double height_of(long long value, long long greatest) {
  // The test keeps a chart of zeros from dividing by zero, and a negative figure from giving a
  // rect a negative height. Otherwise the height is in proportion: 50 against a greatest of 200
  // stands 180 * 50 / 200 = 45 pixels high.
  if (value <= 0 || greatest <= 0) return 0;
  return chart_plot_height * static_cast<double>(value) / static_cast<double>(greatest);
}

// A bar's figure for the chart being drawn.
using bar_figure = long long (*)(const chart_bar&);

// Points at a rate held elsewhere, which must last until the chart is drawn. The name is also the
// word shown in the legend.
struct chart_marker {
  const char* name;  // its class: lowest, highest, average
  const chart_rate* rate;
};

// Leaves the svg element open; bars_chart closes it after the last label. The id is written
// without escaping, so it must be plain text fit for an attribute.
std::string svg_open(std::string_view id, std::string_view heading) {
  return "<svg class=\"chart\" id=\"" + std::string(id) + "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         pixels(chart_width) + "\" height=\"" + pixels(chart_height) + "\" viewBox=\"0 0 " + pixels(chart_width) + " " +
         pixels(chart_height) + "\" role=\"img\" aria-label=\"" + escaped(heading) + "\">\n<title>" + escaped(heading) +
         "</title>\n<text class=\"heading\" x=\"" + pixels(plot_left) + "\" y=\"18\">" + escaped(heading) + "</text>\n";
}

std::string axis(long long greatest) {
  return "<line class=\"axis\" x1=\"" + pixels(plot_left) + "\" y1=\"" + pixels(plot_bottom) + "\" x2=\"" +
         pixels(plot_right) + "\" y2=\"" + pixels(plot_bottom) + "\"/>\n<text class=\"scale\" x=\"" +
         pixels(plot_left - 6) + "\" y=\"" + pixels(plot_top + 4) + "\" text-anchor=\"end\">" +
         std::to_string(std::max(greatest, 0LL)) + "</text>\n<text class=\"scale\" x=\"" + pixels(plot_left - 6) +
         "\" y=\"" + pixels(plot_bottom + 4) + "\" text-anchor=\"end\">0</text>\n";
}

// Only the first and last bars are labelled, at the two ends of the axis; the others are named in
// their titles. There must be at least one bar, as front() needs one. A single bar is labelled
// once, on the left.
std::string bar_labels(const std::vector<chart_bar>& bars) {
  const std::string below = pixels(plot_bottom + 18);
  std::string out = "<text class=\"label\" x=\"" + pixels(plot_left) + "\" y=\"" + below + "\">" +
                    escaped(bars.front().label) + "</text>\n";
  if (bars.size() > 1) {
    out += "<text class=\"label\" x=\"" + pixels(plot_right) + "\" y=\"" + below + "\" text-anchor=\"end\">" +
           escaped(bars.back().label) + "</text>\n";
  }
  return out;
}

std::string bar_title(const chart_bar& bar, std::string_view what, long long figure) {
  std::string title = bar.label + ": " + std::to_string(figure) + " " + std::string(what);
  if (bar.runs > 1) title += " in " + std::to_string(bar.runs) + " runs";
  return title;
}

// Rates are not added up as packets are, so a bar of several runs tells its range instead of a
// sum.
std::string rate_title(const chart_bar& bar) {
  if (bar.runs == 1) return bar.label + ": " + std::to_string(bar.greatest_rate) + " CPS";
  return bar.label + ": " + std::to_string(bar.runs) + " runs, " + std::to_string(bar.least_rate) + " to " +
         std::to_string(bar.greatest_rate) + " CPS";
}

std::string bars_chart(std::string_view id, std::string_view heading, std::string_view series,
                       const std::vector<chart_bar>& bars, bar_figure figure, std::string_view what,
                       const std::vector<chart_marker>& markers) {
  // Starting at 0 keeps the scale from going below the baseline when the figures are negative.
  // bars must not be empty, since the slot width below is divided by their number.
  long long greatest = 0;
  for (const chart_bar& bar : bars) greatest = std::max(greatest, figure(bar));
  // The stated rates count towards the scale too, so a marker above every listed bar still falls
  // inside the plot.
  for (const chart_marker& marker : markers) greatest = std::max(greatest, marker.rate->value.value_or(0));
  std::string out = svg_open(id, heading) + axis(greatest);
  const double slot = (plot_right - plot_left) / static_cast<double>(bars.size());
  const double width = std::max(slot * 0.8, 0.5);
  for (std::size_t index = 0; index < bars.size(); ++index) {
    const chart_bar& bar = bars[index];
    // Each bar is centred in its slot. With 4 bars a slot is 712 / 4 = 178 pixels and a bar 142.4,
    // so the second starts at 72 + 178 + 17.8 = 267.8.
    const double x = plot_left + slot * static_cast<double>(index) + (slot - width) / 2;
    const double height = height_of(figure(bar), greatest);
    const bool rate = series == "rate";
    // y grows downwards in SVG, so a bar's top is the baseline less its height: 45 pixels high
    // starts at 212 - 45 = 167.
    out += "<rect class=\"bar " + std::string(series) + "\" x=\"" + pixels(x) + "\" y=\"" +
           pixels(plot_bottom - height) + "\" width=\"" + pixels(width) + "\" height=\"" + pixels(height) +
           "\"><title>" + escaped(rate ? rate_title(bar) : bar_title(bar, what, figure(bar))) + "</title></rect>\n";
    // The bar stands for the greatest rate of its runs; this line across it marks the least. For a
    // single run the two are equal.
    if (rate && bar.runs > 1) {
      const std::string y = pixels(plot_bottom - height_of(bar.least_rate, greatest));
      out += "<line class=\"least\" x1=\"" + pixels(x) + "\" y1=\"" + y + "\" x2=\"" + pixels(x + width) + "\" y2=\"" +
             y + "\"/>\n";
    }
  }
  // The markers' values, in their colours, in the heading's line.
  std::string legend;
  // SVG paints in document order, so the markers come after the bars to lie on top of them.
  for (const chart_marker& marker : markers) {
    if (!marker.rate->value) continue;
    const std::string y = pixels(plot_bottom - height_of(*marker.rate->value, greatest));
    out += "<line class=\"marker " + std::string(marker.name) + "\" x1=\"" + pixels(plot_left) + "\" y1=\"" + y +
           "\" x2=\"" + pixels(plot_right) + "\" y2=\"" + y + "\"/>\n";
    // The gap is set before each entry but the first one shown. It goes by the legend so far, not
    // the marker's index, so a skipped marker leaves no gap at the start.
    legend += "<tspan class=\"" + std::string(marker.name) + "\"" + (legend.empty() ? "" : " dx=\"12\"") + ">" +
              marker.name + " " + escaped(marker.rate->text) + "</tspan>";
  }
  if (!legend.empty()) {
    out +=
        "<text class=\"legend\" x=\"" + pixels(plot_right) + "\" y=\"18\" text-anchor=\"end\">" + legend + "</text>\n";
  }
  out += bar_labels(bars);
  out += "</svg>\n";
  return out;
}

std::string postings_table(const chart_figures& figures) {
  // No postings object and an object without rows are different answers: the first means no
  // statistics were written, the second that no messages came in.
  if (!figures.postings_written) return "<p class=\"none\">This run wrote no posting statistics.</p>\n";
  if (figures.postings.empty()) return "<p class=\"none\">No messages imported on last mail run.</p>\n";
  std::string out =
      "<table class=\"postings\">\n<caption>Messages of the last mail run</caption>\n"
      "<thead><tr><th>Newsgroup</th><th>Messages</th></tr></thead>\n<tbody>\n";
  for (const auto& [newsgroup, messages] : figures.postings) {
    out += "<tr><td>" + escaped(newsgroup) + "</td><td class=\"count\">" + escaped(messages) + "</td></tr>\n";
  }
  // The total is the document's own text, not a sum of the rows above, and the cell is blank when
  // the document gave none.
  out += "</tbody>\n<tfoot><tr><th>Total</th><td class=\"count\">" + escaped(figures.postings_total) +
         "</td></tr></tfoot>\n</table>\n";
  return out;
}

}  // namespace

chart_figures chart_figures_from(const json_value& document) {
  if (document.type != json_value::kind::object) throw chart_error("not an object");
  const json_value* completed = document.member("completed");
  // Comes before the required keys are read, so a failed run is reported with its own error rather
  // than as a missing key. Only an explicit false counts; without the key, reading goes on.
  if (completed != nullptr && completed->type == json_value::kind::boolean && !completed->boolean) {
    const json_value* error = document.member("error");
    const json_value* message = document.member("message");
    std::string why = "the run it describes failed";
    if (error != nullptr && error->type == json_value::kind::number) {
      why += " (error " + std::to_string(static_cast<long long>(error->number)) + ")";
    }
    if (message != nullptr && message->type == json_value::kind::string) why += ": " + message->text;
    throw chart_error(why);
  }
  chart_figures figures;
  const json_value& run = required(document, "run", json_value::kind::object, "the document");
  figures.run_date = text_of(run, "date", "\"run\"");
  figures.run_time = text_of(run, "time", "\"run\"");
  // The loop can use items directly because required returns a reference into the document, not a
  // temporary that would be gone before the first row.
  for (const json_value& row : required(document, "mail_runs", json_value::kind::array, "the document").items) {
    if (row.type != json_value::kind::object) throw chart_error("a mail run that is not an object");
    chart_mail_run parsed;
    parsed.date = text_of(row, "date", "a mail run");
    parsed.start = text_of(row, "start", "a mail run");
    parsed.end = text_of(row, "end", "a mail run");
    parsed.host = text_of(row, "host", "a mail run");
    parsed.packets_sent = number_of(row, "packets_sent_value").value_or(0);
    parsed.packets_received = number_of(row, "packets_received_value").value_or(0);
    parsed.rate = number_of(row, "rate_value").value_or(0);
    figures.runs.push_back(std::move(parsed));
  }
  const json_value& totals = required(document, "totals", json_value::kind::object, "the document");
  figures.lowest_rate = rate_of(totals, "lowest_rate");
  figures.highest_rate = rate_of(totals, "highest_rate");
  figures.average_rate = rate_of(totals, "average_rate");
  const json_value* postings = document.member("postings");
  // Postings may be null or left out, but once there is an object its rows must be an array.
  if (postings != nullptr && postings->type == json_value::kind::object) {
    figures.postings_written = true;
    for (const json_value& row : required(*postings, "rows", json_value::kind::array, "\"postings\"").items) {
      if (row.type != json_value::kind::object) throw chart_error("a posting row that is not an object");
      figures.postings.emplace_back(text_of(row, "newsgroup", "a posting row"),
                                    text_of(row, "messages", "a posting row"));
    }
    // Null when the post log held no rows.
    if (const json_value* total = postings->member("total");
        total != nullptr && total->type == json_value::kind::string) {
      figures.postings_total = total->text;
    }
  }
  return figures;
}

std::optional<std::pair<std::string, std::string>> report_run_time(std::string_view report) {
  constexpr std::string_view before_date = "Last updated on @X0E";
  constexpr std::string_view before_time = "@X0C at @X0E";
  constexpr std::string_view after_time = "@X07";
  // Only the first match is tried. A caller may pass a report read so far and ask again with more:
  // nothing is returned until the code after the time has arrived, so a time cut short is not
  // taken for a whole one.
  const std::size_t found = report.find(before_date);
  if (found == std::string_view::npos) return std::nullopt;
  std::string_view line = report.substr(found + before_date.size());
  // Ends the search at the line's end, so that codes on a later line are not taken for the time.
  // With no line end yet, the rest of the text is used.
  line = line.substr(0, line.find_first_of("\r\n"));
  const std::size_t time_at = line.find(before_time);
  if (time_at == std::string_view::npos) return std::nullopt;
  const std::string_view time = line.substr(time_at + before_time.size());
  const std::size_t time_end = time.find(after_time);
  if (time_end == std::string_view::npos) return std::nullopt;
  return std::pair{std::string(line.substr(0, time_at)), std::string(time.substr(0, time_end))};
}

std::vector<chart_bar> chart_bars(const std::vector<chart_mail_run>& runs) {
  const auto add_run = [](chart_bar& bar, const chart_mail_run& run) {
    // The first run sets both rates outright; compared with the initial 0, the least would stay 0
    // for runs of 300 and 200 instead of becoming 200. runs is therefore raised last.
    bar.least_rate = bar.runs == 0 ? run.rate : std::min(bar.least_rate, run.rate);
    bar.greatest_rate = bar.runs == 0 ? run.rate : std::max(bar.greatest_rate, run.rate);
    bar.packets_sent += run.packets_sent;
    bar.packets_received += run.packets_received;
    ++bar.runs;
  };
  std::vector<chart_bar> bars;
  if (runs.size() <= most_chart_bars) {
    for (const chart_mail_run& run : runs) {
      bars.emplace_back().label = run.date + " " + run.start;
      add_run(bars.back(), run);
    }
    return bars;
  }
  // The runs of each date (neighbouring rows with the same date), then as
  // many dates to a bar as it takes to stay within the limit.
  std::vector<std::pair<std::size_t, std::size_t>> dates;  // first run, runs
  for (std::size_t index = 0; index < runs.size(); ++index) {
    // Only the latest group is compared, so a date that returns after another one starts a new
    // group. This keeps each group an unbroken stretch of runs, and the bars in the order of the
    // rows.
    if (dates.empty() || runs[index].date != runs[dates.back().first].date) {
      dates.emplace_back(index, 0);
    }
    ++dates.back().second;
  }
  // Division rounded up: 250 dates give (250 + 119) / 120 = 3 to a bar, hence 84 bars, the last
  // with one date. Up to 120 dates give 1, so many runs on a single date make a single bar.
  const std::size_t dates_a_bar = (dates.size() + most_chart_bars - 1) / most_chart_bars;
  for (std::size_t first = 0; first < dates.size(); first += dates_a_bar) {
    const std::size_t last = std::min(first + dates_a_bar, dates.size()) - 1;
    chart_bar& bar = bars.emplace_back();
    bar.label = runs[dates[first].first].date;
    if (last != first) bar.label += " to " + runs[dates[last].first].date;
    // The groups lie next to each other, so one range of indexes, from the first group's start to
    // the last group's end, covers all the bar's runs.
    const std::size_t end = dates[last].first + dates[last].second;
    for (std::size_t index = dates[first].first; index < end; ++index) add_run(bar, runs[index]);
  }
  return bars;
}

std::string chart_style() {
  return ".charts{padding:0 16px 16px;color:" + css_colour(7) +
         ";font-family:\"DejaVu Sans\",\"Liberation Sans\",Arial,sans-serif;font-size:14px}\n"
         ".charts svg{display:block;margin:16px 0}\n"
         ".charts text{fill:" +
         css_colour(7) +
         ";font-size:12px}\n"
         ".charts text.heading{fill:" +
         css_colour(12) +
         ";font-size:14px}\n"
         ".charts .axis{stroke:" +
         css_colour(8) +
         "}\n"
         ".bar.sent{fill:" +
         css_colour(3) + "}\n.bar.received{fill:" + css_colour(14) + "}\n.bar.rate{fill:" + css_colour(9) +
         "}\n.least{stroke:" + css_colour(15) + "}\n.marker{stroke-width:1.5}\nline.lowest{stroke:" + css_colour(13) +
         "}\nline.highest{stroke:" + css_colour(10) + "}\nline.average{stroke:" + css_colour(12) +
         "}\ntspan.lowest{fill:" + css_colour(13) + "}\ntspan.highest{fill:" + css_colour(10) +
         "}\ntspan.average{fill:" + css_colour(12) +
         "}\n"
         ".postings{border-collapse:collapse}\n"
         ".postings caption{text-align:left;color:" +
         css_colour(12) +
         ";padding-bottom:6px}\n"
         ".postings th,.postings td{padding:2px 12px 2px 0;text-align:left}\n"
         ".postings .count{text-align:right;color:" +
         css_colour(11) + "}\n";
}

std::string chart_section(const chart_figures& figures) {
  std::string out = "<div class=\"charts\">\n";
  // bars_chart and bar_labels need at least one bar, so without runs a sentence takes the place of
  // the three charts. The postings table is written either way.
  if (figures.runs.empty()) {
    out += "<p class=\"none\">No mail runs are listed in this report.</p>\n";
  } else {
    const std::vector<chart_bar> bars = chart_bars(figures.runs);
    out += bars_chart("packets-sent", "Packets sent per mail run", "sent", bars,
                      [](const chart_bar& bar) { return bar.packets_sent; }, "packets sent", {});
    out += bars_chart("packets-received", "Packets received per mail run", "received", bars,
                      [](const chart_bar& bar) { return bar.packets_received; }, "packets received", {});
    // The markers point into figures, which outlives the call. The lambdas capture nothing, as
    // they must to convert to the plain function pointer bar_figure.
    out += bars_chart(
        "transfer-rate", "Transfer rate per mail run (CPS)", "rate", bars,
        [](const chart_bar& bar) { return bar.greatest_rate; }, "CPS",
        {{"lowest", &figures.lowest_rate}, {"highest", &figures.highest_rate}, {"average", &figures.average_rate}});
  }
  out += postings_table(figures);
  out += "</div>\n";
  return out;
}

}  // namespace tervalis::view
