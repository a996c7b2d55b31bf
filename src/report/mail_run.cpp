#include "report/mail_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "errors/dos_error.h"
#include "report/layout.h"
#include "report/report_figures.h"
#include "screen/run_screens.h"
#include "values/number.h"
#include "values/plain_digits.h"
#include "values/text.h"

namespace tervalis {

namespace {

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
// then the part before the first blank; none without a blank, and
// `why_none` says what the line lacks, in words.
std::optional<std::string_view> packet_text(std::string_view line, std::int32_t column, std::int32_t width,
                                            std::string_view count_name, std::string_view missing_blank,
                                            std::string& why_none) {
  const std::string_view field = trim_both_view(middle_view(line, column, width));
  const std::size_t blank = field.find(' ');
  if (blank != std::string_view::npos) return field.substr(0, blank);
  if (line.empty()) {
    why_none = "the line is empty";
  } else if (field.empty()) {
    why_none = "the line has no " + std::string(count_name) + " count in columns " + std::to_string(column) + " to " +
               std::to_string(column + width - 1);
  } else {
    why_none = std::string(missing_blank);
  }
  return std::nullopt;
}

// A field that could not be formed is what DOS's string functions raise 5
// for; `why_not` says why.
template <typename field_text>
const field_text& formed(const std::optional<field_text>& field, std::string_view why_not) {
  if (!field) raise_error(illegal_function_call, std::string(why_not));
  return *field;
}

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// The common packet field: blanks, then plain digits, a blank, and more
// than blanks after it within the field; the digits are then the count
// the field is cut to (the trimmed field's part before its first blank).
// Where they start in the field, how many there are and their value; no
// digits for a field of any other form.
struct packet_count {
  std::uint32_t first = 0;
  std::uint32_t length = 0;
  std::int64_t value = 0;
};

template <std::uint32_t width>
packet_count simple_packet_count(const char* field) {
  std::uint32_t at = 0;
  while (at < width && field[at] == ' ') ++at;
  const std::uint32_t first = at;
  std::int64_t value = 0;
  while (at < width && is_digit(field[at])) value = value * 10 + (field[at++] - '0');
  if (at == first || at == width || field[at] != ' ') return {};
  // Looked for from the field's end, where the next count usually stands.
  for (std::uint32_t last = width - 1; last > at; --last) {
    if (field[last] != ' ') return {first, at - first, value};
  }
  return {};  // trimmed, the field has no blank
}

bool within_32_bits(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

template <std::size_t length>
char* put(char* at, const char (&text)[length]) {
  std::memcpy(at, text, length - 1);
  return at + length - 1;
}

// `length` bytes from `from`: a copy of known size needs no call.
template <std::size_t length>
char* put_bytes(char* at, const char* from) {
  std::memcpy(at, from, length);
  return at + length;
}

// Runs `step`; a failure it raises gets `rule` as the rule broken, unless
// the number layer said one already.
template <typename Step>
auto breaking(std::string_view rule, Step step) -> decltype(step()) {
  return adding_context(step, [rule](dos_error& failure) {
    if (failure.context().broken_rule.empty()) failure.context().broken_rule = std::string(rule);
  });
}

void write_summary(machine& dos, int channel, const mail_run_totals& totals) {
  channel_table& files = dos.files;
  // Without rows the sum is 0 and no division takes place.
  const std::int32_t average = totals.rate_sum == 0 ? 0 : round_to_32(real_divide(totals.rate_sum, totals.row_count));
  const mail_run_summary_texts summary = {number_text(totals.sent_total), number_text(totals.received_total),
                                          number_text(totals.lowest_rate.value_or(0)),
                                          number_text(totals.highest_rate.value_or(0)), number_text(average)};
  files.write_line(channel, "");
  files.write_line(channel, "     @X0CCPS rate information@X07");
  files.write_line(channel, rule_line());
  files.write_line(channel, "                           @X0BTotal pkts sent :@X0C" + summary.sent_total + "@X07");
  files.write_line(channel, "                           @X0BTotal pkts rcvd :@X0C" + summary.received_total + "@X07");
  files.write_line(channel, "                           @X0BLowest cps rate :@X0D" + summary.lowest_rate + "@X07");
  files.write_line(channel, "                          @X0BHighest cps rate :@X0A" + summary.highest_rate + "@X07");
  files.write_line(channel, "                          @X0BAverage cps rate :@X0C" + summary.average_rate + "@X07");
  if (dos.figures) dos.figures->mail_run_summary(summary);
  files.write_line(channel, rule_line());
  files.write_line(channel, "");
  files.write_line(channel, "");
}

}  // namespace

mail_run_line parse_mail_run_line(std::string_view line) {
  mail_run_line fields;
  fields.date = left_view(line, 9);
  fields.start = middle_view(line, 12, 5);
  fields.end = middle_view(line, 18, 5);
  for (const char byte : middle_view(line, 25, 11)) fields.host.push_back(upper_case_byte(byte));
  // The two packet fields overlap; each count ends at its first blank.
  fields.sent = packet_text(line, 37, 14, "packets-sent", "the line has no blank between its two packet counts",
                            fields.why_no_sent);
  fields.received = packet_text(line, 47, 12, "packets-received",
                                "the line has no blank after its packets-received count", fields.why_no_received);
  fields.rate = trim_leading_view(right_view(line, 9));
  // "  2400cps" shows as 2400: every blank out, then the unit's 3 letters.
  const auto digits = static_cast<std::size_t>(
      std::count_if(fields.rate.begin(), fields.rate.end(), [](char byte) { return byte != ' '; }));
  if (digits >= 3) {
    short_text<6>& shown = fields.rate_display.emplace();
    for (const char byte : fields.rate) {
      if (shown.length == digits - 3) break;
      if (byte != ' ') shown.push_back(byte);
    }
  }
  return fields;
}

void add_to_totals(mail_run_totals& totals, const mail_run_line& fields) {
  const std::string_view sent = formed(fields.sent, fields.why_no_sent);
  totals.sent_total = breaking("the packets sent add up to more than 32 bits hold",
                               [&] { return add_and_round(totals.sent_total, number_value(sent)); });
  const std::string_view received = formed(fields.received, fields.why_no_received);
  totals.received_total =
      wrapping_add_32(totals.received_total, breaking("the packets-received count is more than 32 bits hold",
                                                      [&] { return round_to_32(number_value(received)); }));
  const std::int32_t rate_value =
      breaking("the transfer rate is more than 32 bits hold", [&] { return round_to_32(number_value(fields.rate)); });
  if (!totals.highest_rate || *totals.highest_rate < rate_value) totals.highest_rate = rate_value;
  if (!totals.lowest_rate || *totals.lowest_rate > rate_value) totals.lowest_rate = rate_value;
  const std::string_view rate_display =
      formed(fields.rate_display, "the transfer rate at the end of the line is shorter than its unit").view();
  totals.rate_sum = breaking("the transfer rates add up to more than 32 bits hold",
                             [&] { return add_and_round(totals.rate_sum, number_value(rate_display)); });
}

std::string mail_run_row(const mail_run_line& fields) {
  std::string row;
  build_mail_run_row(fields, row);
  return row;
}

void build_mail_run_row(const mail_run_line& fields, std::string& row) {
  const std::string_view sent = *fields.sent;
  const std::string_view received = *fields.received;
  // The packet texts are left-aligned in fields of 12 (they hold at most 12
  // and 10 characters, so the padding is never negative).
  const std::string_view pieces[] = {"@X0E    ",
                                     fields.date,
                                     "    ",
                                     fields.start,
                                     "-",
                                     fields.end,
                                     "   ",
                                     fields.host.view(),
                                     "     ",
                                     sent,
                                     blanks_view(12 - static_cast<std::int32_t>(sent.size())),
                                     received,
                                     blanks_view(12 - static_cast<std::int32_t>(received.size())),
                                     fields.rate_display->view(),
                                     "@X07"};
  // Every piece is short: one sizing of the buffer, then plain copies.
  row.resize(joined_length(pieces));
  copy_pieces(pieces, row.data());
}

std::size_t simple_mail_run_row(std::string_view line, mail_run_totals& totals,
                                std::array<char, simple_mail_run_row_room>& row) {
  // Every field lies whole in the line.
  if (line.size() < 58) return 0;
  const packet_count sent = simple_packet_count<14>(line.data() + 36);
  if (sent.length == 0) return 0;
  const packet_count received = simple_packet_count<12>(line.data() + 46);
  if (received.length == 0) return 0;

  // The rate: digits, then a unit of three bytes, no blank anywhere; its
  // display is the digits, its value that of the plain digits at its front
  // when nothing after them goes on with the number.
  std::string_view rate = line.substr(line.size() - 9);
  while (!rate.empty() && rate.front() == ' ') rate.remove_prefix(1);
  if (rate.size() < 4) return 0;
  const std::size_t display_length = rate.size() - 3;
  std::int64_t display_value = 0;
  for (std::size_t at = 0; at < display_length; ++at) {
    if (!is_digit(rate[at])) return 0;
    display_value = display_value * 10 + (rate[at] - '0');
  }
  std::size_t at = display_length;
  std::int64_t rate_value = display_value;
  for (; at < rate.size() && is_digit(rate[at]); ++at) rate_value = rate_value * 10 + (rate[at] - '0');
  for (std::size_t unit = at; unit < rate.size(); ++unit) {
    if (rate[unit] == ' ') return 0;
  }
  if (at < rate.size() && may_continue_plain_digits(rate[at])) return 0;

  // The sums as add_to_totals forms them: whole numbers, exact, and in
  // range (anything else it raises for).
  const std::int64_t sent_total = std::int64_t{totals.sent_total} + sent.value;
  const std::int64_t rate_sum = std::int64_t{totals.rate_sum} + display_value;
  if (!within_32_bits(sent_total) || !within_32_bits(received.value) || !within_32_bits(rate_sum)) return 0;
  totals.sent_total = static_cast<std::int32_t>(sent_total);
  totals.received_total = wrapping_add_32(totals.received_total, static_cast<std::int32_t>(received.value));
  const auto rate_integer = static_cast<std::int32_t>(rate_value);  // nine digits at most
  if (!totals.highest_rate || *totals.highest_rate < rate_integer) totals.highest_rate = rate_integer;
  if (!totals.lowest_rate || *totals.lowest_rate > rate_integer) totals.lowest_rate = rate_integer;
  totals.rate_sum = static_cast<std::int32_t>(rate_sum);

  char* end = put(row.data(), "@X0E    ");
  end = put_bytes<9>(end, line.data());
  end = put(end, "    ");
  end = put_bytes<5>(end, line.data() + 11);
  *end++ = '-';
  end = put_bytes<5>(end, line.data() + 17);
  end = put(end, "   ");
  for (std::size_t index = 24; index < 35; ++index) *end++ = upper_case_byte(line[index]);
  end = put(end, "     ");
  // The counts left-aligned in fields of 12.
  end = copy_into_field(line.substr(36 + sent.first, sent.length), 12, end);
  end = copy_into_field(line.substr(46 + received.first, received.length), 12, end);
  for (std::size_t index = 0; index < display_length; ++index) *end++ = rate[index];
  end = put(end, "@X07");
  return static_cast<std::size_t>(end - row.data());
}

void mail_run_section(machine& dos, int net_channel, int report_channel, std::int32_t lines_to_skip) {
  channel_table& files = dos.files;
  files.write_line(report_channel, "");
  const std::string title = write_table_heading(files, report_channel, mail_run_title, dos.clock, mail_run_frame());
  if (dos.figures) dos.figures->run_title(title);

  // Only the last lines of the log are listed. Skipping past the end raises
  // 62, as reading would.
  if (files.skip_lines(net_channel, lines_to_skip) < lines_to_skip) files.skip_line(net_channel);

  mail_run_totals totals;
  // One buffer for the lines and one for the rows, whatever their number;
  // the common line is read and its row built in place.
  std::string held_line;
  std::string general_row;
  std::array<char, simple_mail_run_row_room> simple_row;
  std::string_view line;
  // The count's cells, cursor and colours end as the counter and the dots
  // shown before say, and the dots stay; nothing else draws while the rows
  // are listed, so a count at or below one drawn already changes nothing.
  std::int32_t most_dots_drawn = -1;
  while (files.read_next_line(net_channel, held_line, line)) {
    std::string_view row;
    std::optional<mail_run_line> fields;  // the general steps' cut, for the figures too
    if (const std::size_t length = simple_mail_run_row(line, totals, simple_row); length != 0) {
      row = std::string_view(simple_row.data(), length);
    } else {
      fields = parse_mail_run_line(line);
      // A failure is in the line just read.
      adding_context([&] { add_to_totals(totals, *fields); },
                     [&](dos_error& failure) { files.describe(net_channel, failure.context()); });
      build_mail_run_row(*fields, general_row);
      row = general_row;
    }
    totals.progress_counter = (totals.progress_counter + 1) % mail_run_progress_dots_per_cycle;
    if (totals.progress_counter > most_dots_drawn) {
      mail_run_progress(dos.display, totals.progress_counter);
      most_dots_drawn = totals.progress_counter;
    }
    files.write_line(report_channel, row);
    if (dos.figures) dos.figures->mail_run(fields ? *fields : parse_mail_run_line(line));
    totals.row_count = wrapping_add_32(totals.row_count, 1);
  }
  write_summary(dos, report_channel, totals);
}

}  // namespace tervalis
