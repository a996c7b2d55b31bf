#include "report/mail_run.h"

#include <algorithm>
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
// lines stay. Drawn cell by cell this is some 150 screen calls per line;
// the end state (cells, cursor, colours) depends only on the counter, so
// only the cells that do not already hold it are written.
void show_progress(screen& display, std::int32_t dots) {
  const std::uint8_t text_attribute = attribute_for(14, 4);
  const std::uint8_t dot_attribute = attribute_for(11, 4);
  const int last_column = progress_column + static_cast<int>(progress_text.size()) + dots - 1;
  auto wanted = [&](int column) {
    const int offset = column - progress_column;
    if (offset < static_cast<int>(progress_text.size())) {
      return screen_cell{static_cast<std::uint8_t>(progress_text[offset]), text_attribute};
    }
    return screen_cell{'.', dot_attribute};
  };
  int column = progress_column;
  while (column <= last_column) {
    if (display.cell(progress_row, column) == wanted(column)) {
      ++column;
      continue;
    }
    // A run of cells that differ and share one attribute, written at once.
    const screen_cell first = wanted(column);
    std::string run;
    int end = column;
    while (end <= last_column && wanted(end).attribute == first.attribute &&
           !(display.cell(progress_row, end) == wanted(end))) {
      run.push_back(static_cast<char>(wanted(end).character));
      ++end;
    }
    display.set_colours(first.attribute == text_attribute ? 14 : 11, 4);
    display.place_cursor(progress_row, column);
    display.show_text(run, false);
    column = end;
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

  return join_all({"@X0E", "    ", date, "    ", start, "-", end, "   ", host, "     ", sent,
                   blanks(12 - static_cast<std::int32_t>(sent.size())), received,
                   blanks(12 - static_cast<std::int32_t>(received.size())), rate_display,
                   "@X07"});
}

void mail_run_section(run_context& context, std::int32_t lines_to_skip) {
  channel_table& files = context.files;
  const int report = mail_run_report_channel;
  files.write_line(report, "");
  files.write_line(report, section_title_line(mail_run_title, context.clock));
  const frame_lines& frame = mail_run_frame();
  files.write_line(report, frame.top);
  files.write_line(report, frame.heading);
  files.write_line(report, frame.bottom);
  files.write_line(report, "");

  // Only the last lines of the log are listed.
  for (std::int32_t skipped = 0; skipped < lines_to_skip; ++skipped) files.read_line(net_channel);

  mail_run_totals totals;
  while (!files.at_end(net_channel)) {
    const std::string line = files.read_line(net_channel);
    files.write_line(report, mail_run_row(context, totals, line));
    totals.row_count = wrapping_add_32(totals.row_count, 1);
  }
  write_summary(files, totals);
}

}  // namespace tervalis
