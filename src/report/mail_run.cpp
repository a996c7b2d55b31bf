#include "report/mail_run.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// One bit for each of the 16 bytes at `bytes` that is a blank, and one for
// each that is a digit: the fields of the common line are looked at whole.
struct byte_classes {
  std::uint32_t blanks = 0;
  std::uint32_t digits = 0;
};

byte_classes classes_of_16_bytes(const char* bytes) {
#if defined(__SSE2__)
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i from_zero = _mm_sub_epi8(chunk, _mm_set1_epi8('0'));
  return {static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')))),
          static_cast<std::uint32_t>(
              _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero)))};
#else
  byte_classes classes;
  for (std::uint32_t index = 0; index < 16; ++index) {
    if (bytes[index] == ' ') classes.blanks |= 1u << index;
    if (bytes[index] >= '0' && bytes[index] <= '9') classes.digits |= 1u << index;
  }
  return classes;
#endif
}

// The common packet field, given the classes of its `width` bytes (bit 0
// its first): blanks, then plain digits, a blank, and more than blanks
// after it within the field; the digits are then the count the field is
// cut to (the trimmed field's part before its first blank). Where they
// start and end in the field; false for a field of any other form.
template <std::uint32_t width>
bool simple_packet_count(std::uint32_t blanks, std::uint32_t digits, std::uint32_t& first, std::uint32_t& end) {
  constexpr std::uint32_t field = (1u << width) - 1;
  blanks &= field;
  const std::uint32_t others = field & ~blanks;
  if (others == 0) return false;
  first = static_cast<std::uint32_t>(std::countr_zero(others));
  end = first + static_cast<std::uint32_t>(std::countr_zero(~((digits & field) >> first)));
  return end > first && ((blanks >> end) & 1u) != 0 && (others >> end) != 0;
}

std::uint64_t load_8(const char* from) {
  std::uint64_t word;
  std::memcpy(&word, from, sizeof word);
  return word;
}

std::uint32_t load_4(const char* from) {
  std::uint32_t word;
  std::memcpy(&word, from, sizeof word);
  return word;
}

void store_8(char* to, std::uint64_t word) { std::memcpy(to, &word, sizeof word); }
void store_4(char* to, std::uint32_t word) { std::memcpy(to, &word, sizeof word); }

// The words below hold bytes in the order of memory, first byte lowest.
constexpr bool words_in_memory_order = std::endian::native == std::endian::little;

constexpr std::uint64_t every_byte(std::uint8_t byte) { return 0x0101010101010101u * byte; }
constexpr std::uint64_t eight_blanks = every_byte(' ');

// Blanks from byte `count` (0-8) of a word on.
constexpr std::array<std::uint64_t, 9> blanks_from = [] {
  std::array<std::uint64_t, 9> words{};
  for (std::size_t count = 0; count < 8; ++count) words[count] = eight_blanks << (8 * count);
  return words;
}();

// The last `count` (0-8) bytes of a word.
constexpr std::array<std::uint64_t, 9> last_bytes = [] {
  std::array<std::uint64_t, 9> words{};
  for (std::size_t count = 1; count <= 8; ++count) words[count] = ~std::uint64_t{0} << (8 * (8 - count));
  return words;
}();

// The value of the `length` (1-8) digits that end before `end`.
std::int64_t digits_value(const char* end, std::uint32_t length) {
  // The bytes before the digits count as leading zeros; then pairs of
  // digits, fours and the eight are formed in place.
  std::uint64_t word = (load_8(end - 8) ^ every_byte('0')) & last_bytes[length];
  word = (word * (10 * 256 + 1)) >> 8;
  word = ((word & 0x00FF00FF00FF00FF) * (100 * 65536 + 1)) >> 16;
  word = ((word & 0x0000FFFF0000FFFF) * (10000ull * 65536 * 65536 + 1)) >> 32;
  return static_cast<std::int64_t>(word);
}

// The same for 9 to 12 digits, which a count seldom has.
[[gnu::noinline]] std::int64_t long_digits_value(const char* end, std::uint32_t length) {
  return digits_value(end - 8, length - 8) * 100000000 + digits_value(end, 8);
}

std::int64_t count_value(const char* end, std::uint32_t length) {
  return length <= 8 ? digits_value(end, length) : long_digits_value(end, length);
}

// The bytes after plain digits that would carry the number on, one a byte.
constexpr std::array<bool, 256> continuing_digits = [] {
  std::array<bool, 256> continuing{};
  for (std::size_t byte = 0; byte < continuing.size(); ++byte)
    continuing[byte] = may_continue_plain_digits(static_cast<char>(byte));
  return continuing;
}();

// The `length` (1-12) digits ending before `end`, left-aligned in a field
// of blanks: its first 8 bytes and the 4 after them (then blanks).
struct field_words {
  std::uint64_t front;
  std::uint64_t back;
};

field_words count_in_field(const char* end, std::uint32_t length) {
  if (length <= 8) return {(load_8(end - 8) >> (8 * (8 - length))) | blanks_from[length], eight_blanks};
  return {load_8(end - length), (load_8(end - 8) >> (8 * (16 - length))) | blanks_from[length - 8]};
}

// The host's 11 bytes at `from`, a-z upper-cased, and 5 blanks: 16 bytes
// at `to`.
void put_host(const char* from, char* to) {
#if defined(__SSE2__)
  const __m128i host = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i from_a = _mm_sub_epi8(host, _mm_set1_epi8('a'));
  const __m128i letters = _mm_cmpeq_epi8(_mm_min_epu8(from_a, _mm_set1_epi8('z' - 'a')), from_a);
  const __m128i upper_cased = _mm_xor_si128(host, _mm_and_si128(letters, _mm_set1_epi8('a' - 'A')));
  const __m128i host_bytes = _mm_set_epi32(0, 0x00FFFFFF, -1, -1);  // the first 11
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(_mm_and_si128(upper_cased, host_bytes),
                                                                _mm_andnot_si128(host_bytes, _mm_set1_epi8(' '))));
#else
  const auto upper_cased = [](std::uint64_t word) {
    const std::uint64_t low_seven = word & every_byte(0x7F);
    const std::uint64_t from_a = low_seven + every_byte(0x80 - 'a');
    const std::uint64_t past_z = low_seven + every_byte(0x80 - 'z' - 1);
    const std::uint64_t letters = from_a & ~past_z & ~word & every_byte(0x80);
    return word ^ (letters >> 2);
  };
  store_8(to, upper_cased(load_8(from)));
  store_8(to + 8, (upper_cased(load_8(from + 8)) & 0xFFFFFF) | (eight_blanks << 24));
#endif
}

bool within_32_bits(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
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

namespace {

// Inline in the section's loop, where nearly every line comes.
[[gnu::always_inline]] inline bool take_line_at_once(std::string_view line, mail_run_totals& totals,
                                                     simple_mail_run_cut& cut) {
  // Every field lies whole in the line.
  if (!words_in_memory_order || line.size() < 58) return false;
  const char* bytes = line.data();
  // The two packet fields overlap in bytes 36 to 57: bit n is byte 36 + n.
  const byte_classes front = classes_of_16_bytes(bytes + 36);
  const byte_classes back = classes_of_16_bytes(bytes + 42);
  const std::uint32_t blanks = front.blanks | (back.blanks << 6);
  const std::uint32_t digits = front.digits | (back.digits << 6);
  std::uint32_t sent_first = 0;
  std::uint32_t sent_end = 0;
  if (!simple_packet_count<14>(blanks, digits, sent_first, sent_end)) return false;
  std::uint32_t received_first = 0;
  std::uint32_t received_end = 0;
  if (!simple_packet_count<12>(blanks >> 10, digits >> 10, received_first, received_end)) return false;

  // The rate, the last 9 bytes (bit n is byte n of them): digits, then a
  // unit of three bytes, no blank anywhere once the leading ones are gone;
  // its display is the digits, its value that of the plain digits at its
  // front when nothing after them goes on with the number.
  const char* rate = bytes + line.size() - 9;
  const byte_classes rate_classes = classes_of_16_bytes(rate - 7);
  const std::uint32_t rate_blanks = rate_classes.blanks >> 7;
  const std::uint32_t rate_digits = rate_classes.digits >> 7;
  const std::uint32_t rate_others = ~rate_blanks & 0x1FF;
  if (rate_others == 0) return false;
  const auto rate_first = static_cast<std::uint32_t>(std::countr_zero(rate_others));
  if (rate_first > 5 || (rate_blanks >> rate_first) != 0) return false;
  const std::uint32_t display_length = 6 - rate_first;
  // Bytes rate_first to 5 are its digits shown.
  if ((~rate_digits & 0x3F & (~0u << rate_first)) != 0) return false;
  // Digits going on into the unit count for the value.
  const auto unit_digits = static_cast<std::uint32_t>(std::countr_zero(~(rate_digits >> 6)));
  const std::uint32_t after_digits = 6 + unit_digits;
  if (after_digits < 9 && continuing_digits[static_cast<unsigned char>(rate[after_digits])]) return false;
  const std::int64_t display_value = digits_value(rate + 6, display_length);
  const std::int64_t rate_value =
      unit_digits == 0 ? display_value : count_value(rate + after_digits, display_length + unit_digits);

  const std::uint32_t sent_length = sent_end - sent_first;
  const std::uint32_t received_length = received_end - received_first;
  const std::int64_t sent = count_value(bytes + 36 + sent_end, sent_length);
  const std::int64_t received = count_value(bytes + 46 + received_end, received_length);

  // The sums as add_to_totals forms them: whole numbers, exact, and in
  // range (anything else it raises for).
  const std::int64_t sent_total = std::int64_t{totals.sent_total} + sent;
  const std::int64_t rate_sum = std::int64_t{totals.rate_sum} + display_value;
  if (!within_32_bits(sent_total) || !within_32_bits(received) || !within_32_bits(rate_sum)) return false;
  totals.sent_total = static_cast<std::int32_t>(sent_total);
  totals.received_total = wrapping_add_32(totals.received_total, static_cast<std::int32_t>(received));
  const auto rate_integer = static_cast<std::int32_t>(rate_value);  // nine digits at most
  if (!totals.highest_rate || *totals.highest_rate < rate_integer) totals.highest_rate = rate_integer;
  if (!totals.lowest_rate || *totals.lowest_rate > rate_integer) totals.lowest_rate = rate_integer;
  totals.rate_sum = static_cast<std::int32_t>(rate_sum);
  cut = {36 + sent_end, sent_length, 46 + received_end, received_length, display_length};
  return true;
}

[[gnu::always_inline]] inline void make_row_at_once(std::string_view line, const simple_mail_run_cut& cut, char* to) {
  const char* bytes = line.data();
  // Word by word, each word the row's bytes there; none reaches past the
  // row's end. Columns: "@X0E" and 4 blanks, the date (9 bytes), 4 blanks,
  // start-end (5 and 5), 3 blanks, the host (11, upper-cased), 5 blanks,
  // the counts in 12 each, the rate's digits, "@X07".
  store_8(to, load_8("@X0E    "));
  // The date with the 7 bytes after it, which the blanks and the start
  // then cover.
  std::memcpy(to + 8, bytes, 16);
  store_8(to + 17, (every_byte(' ') & 0xFFFFFFFF) | (load_8(bytes + 11) << 32));
  store_8(to + 24, (load_8(bytes + 14) & 0xFFFF) | (std::uint64_t{'-'} << 16) | (load_8(bytes + 17) << 24));
  store_4(to + 32, static_cast<std::uint32_t>(eight_blanks));
  put_host(bytes + 24, to + 35);
  const field_words sent = count_in_field(bytes + cut.sent_end, cut.sent_length);
  store_8(to + 51, sent.front);
  store_8(to + 59, sent.back);
  const field_words received = count_in_field(bytes + cut.received_end, cut.received_length);
  store_8(to + 63, received.front);
  store_4(to + 71, static_cast<std::uint32_t>(received.back));
  // The rate's digits end 3 bytes before the line's end.
  const char* display_end = bytes + line.size() - 3;
  const std::uint32_t display_length = cut.display_length;
  if (display_length > 4) store_8(to + 75, load_8(display_end - 8) >> (8 * (8 - display_length)));
  // The last 8 bytes: what ends the received field when the digits are
  // fewer than 4, the digits' last ones, "@X07".
  static constexpr std::array<std::uint32_t, 7> last_digits = {0,          0xFF000000, 0xFFFF0000, 0xFFFFFF00,
                                                               0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  const std::uint64_t before_colour =
      ((received.back & 0xFFFFFFFF) >> (8 * display_length)) | (load_4(display_end - 4) & last_digits[display_length]);
  store_8(to + cut.row_size() - 8, before_colour | (std::uint64_t{load_4("@X07")} << 32));
}

}  // namespace

bool take_simple_mail_run_line(std::string_view line, mail_run_totals& totals, simple_mail_run_cut& cut) {
  return take_line_at_once(line, totals, cut);
}

void make_simple_mail_run_row(std::string_view line, const simple_mail_run_cut& cut, char* to) {
  make_row_at_once(line, cut, to);
}

std::size_t simple_mail_run_row(std::string_view line, mail_run_totals& totals,
                                std::array<char, simple_mail_run_row_room>& row) {
  simple_mail_run_cut cut;
  if (!take_simple_mail_run_line(line, totals, cut)) return 0;
  make_simple_mail_run_row(line, cut, row.data());
  return cut.row_size();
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
  // the common line is read in place and its row made in the report's
  // buffer.
  std::string held_line;
  std::string general_row;
  std::string_view line;
  // The count's cells, cursor and colours end as the counter and the dots
  // shown before say, and the dots stay; nothing else draws while the rows
  // are listed, so a count at or below one drawn already changes nothing.
  std::int32_t most_dots_drawn = -1;
  const auto show_progress = [&] {
    // Once every dot is shown, no count can draw anything.
    if (most_dots_drawn == mail_run_progress_dots_per_cycle - 1) return;
    // 0 to 49, round and round.
    totals.progress_counter =
        totals.progress_counter + 1 == mail_run_progress_dots_per_cycle ? 0 : totals.progress_counter + 1;
    if (totals.progress_counter > most_dots_drawn) {
      mail_run_progress(dos.display, totals.progress_counter);
      most_dots_drawn = totals.progress_counter;
    }
  };
  while (files.read_next_line(net_channel, held_line, line)) {
    if (simple_mail_run_cut cut; take_line_at_once(line, totals, cut)) {
      show_progress();
      files.write_made_line(report_channel, cut.row_size(),
                            [line, &cut](char* to) { make_row_at_once(line, cut, to); });
      if (dos.figures) dos.figures->mail_run(parse_mail_run_line(line));
    } else {
      const mail_run_line fields = parse_mail_run_line(line);
      // A failure is in the line just read.
      adding_context([&] { add_to_totals(totals, fields); },
                     [&](dos_error& failure) { files.describe(net_channel, failure.context()); });
      build_mail_run_row(fields, general_row);
      show_progress();
      files.write_line(report_channel, general_row);
      if (dos.figures) dos.figures->mail_run(fields);
    }
    totals.row_count = wrapping_add_32(totals.row_count, 1);
  }
  write_summary(dos, report_channel, totals);
}

}  // namespace tervalis
