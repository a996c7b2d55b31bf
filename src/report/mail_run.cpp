#include "report/mail_run.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "driver/run_context.h"
#include "report/layout.h"
#include "textio/number.h"
#include "textio/text.h"

namespace tervalis {

namespace {

constexpr std::string_view progress_text = "Chaining final output ";
constexpr int progress_row = 4;
constexpr int progress_column = 4;
constexpr int progress_dots_per_cycle = 50;

// A running total plus a value read from the file, added as reals and
// rounded to 32 bits. The addition is carried in extended precision, as the
// 8087 did before rounding, so that a sum just beside a half is not first
// rounded onto it; round_to_32 then applies the range test (error 6).
std::int32_t add_and_round(std::int32_t total, double value) {
  const long double sum = static_cast<long double>(total) + static_cast<long double>(value);
  const double near_sum = static_cast<double>(sum);
  // Nearly always exact (whole counts and rates); only a sum that a double
  // cannot hold needs rounding in the wider type first.
  if (near_sum == sum) return round_to_32(near_sum);
  return round_to_32(static_cast<double>(std::nearbyintl(sum)));
}

// The packet count at the front of a field: blanks removed at both ends,
// then the part before the first blank. No blank: error 5 (a count of -1).
std::string packet_text(std::string_view line, std::int32_t column, std::int32_t width) {
  const std::string field = trim_both(middle_part(line, column, width));
  return left_part(field, search(field, " ") - 1);
}

// The progress line: "Chaining final output " and the counter's dots on
// row 4, then the cursor to row 2 column 1 in 7 on 0. The dots of earlier
// lines stay. Drawn call by call this is some 150 screen operations per
// line; its end state (cells, cursor, colours) depends only on the counter,
// so only the cells that do not already hold it are written.
void show_progress(screen& display, std::int32_t dots) {
  constexpr int text_length = static_cast<int>(progress_text.size());
  static const std::array<screen_cell, text_length + progress_dots_per_cycle - 1> drawn = [] {
    std::array<screen_cell, text_length + progress_dots_per_cycle - 1> cells{};
    for (int index = 0; index < static_cast<int>(cells.size()); ++index) {
      cells[index] = index < text_length
                         ? screen_cell{static_cast<std::uint8_t>(progress_text[index]), attribute_for(14, 4)}
                         : screen_cell{'.', attribute_for(11, 4)};
    }
    return cells;
  }();
  const int length = text_length + dots;
  // Row 4's cells lie side by side in the screen model.
  const screen_cell* shown = &display.cell(progress_row, progress_column);
  int index = 0;
  while (index < length) {
    if (shown[index] == drawn[index]) {
      ++index;
      continue;
    }
    // A run of cells that differ and share one colour pair, written at once.
    const bool in_text = index < text_length;
    const int run_end = in_text ? text_length : length;
    std::string run;
    const int run_start = index;
    while (index < run_end && !(shown[index] == drawn[index])) {
      run.push_back(static_cast<char>(drawn[index].character));
      ++index;
    }
    display.set_colours(in_text ? 14 : 11, 4);
    display.place_cursor(progress_row, progress_column + run_start);
    display.show_text(run, false);
  }
  display.set_colours(7, 0);
  display.place_cursor(2, 1);
}

void write_summary(channel_table& files, const mail_run_totals& totals) {
  // Without rows the sum is 0 and no division takes place.
  const std::int32_t average =
      totals.rate_sum == 0 ? 0 : round_to_32(real_divide(totals.rate_sum, totals.row_count));
  const int channel = mail_run_report_channel;
  files.write_line(channel, "");
  files.write_line(channel, "     @X0CCPS rate information@X07");
  files.write_line(channel, rule_line());
  files.write_line(channel, "                           @X0BTotal pkts sent :@X0C" +
                                number_text(totals.sent_total) + "@X07");
  files.write_line(channel, "                           @X0BTotal pkts rcvd :@X0C" +
                                number_text(totals.received_total) + "@X07");
  files.write_line(channel, "                           @X0BLowest cps rate :@X0D" +
                                number_text(totals.lowest_rate.value_or(0)) + "@X07");
  files.write_line(channel, "                          @X0BHighest cps rate :@X0A" +
                                number_text(totals.highest_rate.value_or(0)) + "@X07");
  files.write_line(channel, "                          @X0BAverage cps rate :@X0C" +
                                number_text(average) + "@X07");
  files.write_line(channel, rule_line());
  files.write_line(channel, "");
  files.write_line(channel, "");
}

}  // namespace

std::string mail_run_row(run_context& context, mail_run_totals& totals, std::string_view line) {
  const std::string date = left_part(line, 9);
  const std::string start = middle_part(line, 12, 5);
  const std::string end = middle_part(line, 18, 5);
  const std::string host = upper_case(middle_part(line, 25, 11));

  // The two packet fields overlap; each count ends at its first blank.
  const std::string sent = packet_text(line, 37, 14);
  totals.sent_total = add_and_round(totals.sent_total, number_value(sent));
  const std::string received = packet_text(line, 47, 12);
  totals.received_total = wrapping_add_32(totals.received_total, round_to_32(number_value(received)));

  const std::string rate = trim_leading(right_part(line, 9));
  const std::int32_t rate_value = round_to_32(number_value(rate));
  if (!totals.highest_rate || *totals.highest_rate < rate_value) totals.highest_rate = rate_value;
  if (!totals.lowest_rate || *totals.lowest_rate > rate_value) totals.lowest_rate = rate_value;

  // "  2400cps" shows as 2400: every blank out, then the unit's 3 letters.
  std::string rate_digits = rate;
  std::erase(rate_digits, ' ');
  const std::string rate_display =
      left_part(rate_digits, static_cast<std::int32_t>(rate_digits.size()) - 3);
  totals.rate_sum = add_and_round(totals.rate_sum, number_value(rate_display));

  totals.progress_counter = (totals.progress_counter + 1) % progress_dots_per_cycle;
  show_progress(context.display, totals.progress_counter);

  // The packet texts are left-aligned in fields of 12 (they hold at most 12
  // and 10 characters, so the padding is never negative).
  std::string row;
  row.reserve(96);
  row.append("@X0E    ").append(date).append("    ").append(start).append("-").append(end);
  row.append("   ").append(host).append("     ");
  row.append(sent).append(12 - sent.size(), ' ');
  row.append(received).append(12 - received.size(), ' ');
  row.append(rate_display).append("@X07");
  return row;
}

void mail_run_section(run_context& context, std::int32_t lines_to_skip) {
  channel_table& files = context.files;
  const int report = mail_run_report_channel;
  files.write_line(report, "");
  write_table_heading(files, report, mail_run_title, context.clock, mail_run_frame());

  // Only the last lines of the log are listed. Skipping past the end raises
  // 62, as reading would.
  if (files.skip_lines(net_channel, lines_to_skip) < lines_to_skip) files.skip_line(net_channel);

  mail_run_totals totals;
  while (!files.at_end(net_channel)) {
    const std::string line = files.read_line(net_channel);
    files.write_line(report, mail_run_row(context, totals, line));
    totals.row_count = wrapping_add_32(totals.row_count, 1);
  }
  write_summary(files, totals);
}

}  // namespace tervalis
