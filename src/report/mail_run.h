// The mail-run section: the last NET lines as a table, then the
// transfer-rate summary.
//
// Reads the NET file on the channel the driver opened (from its first
// line) and writes the section on the report channel it opened; shows the
// progress dots on row 4 for every line. Returns when the NET file ends;
// raises the file layer's errors, 5 for a packet field without a blank or a
// rate text under 3 characters, 6 for a value out of the 32-bit range and
// 13 for a value that is no number; each carries the rule broken in words
// and the NET line it is in.
#ifndef TERVALIS_REPORT_MAIL_RUN_H
#define TERVALIS_REPORT_MAIL_RUN_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/machine.h"

namespace tervalis {

// A short text held in place, so that a line's fields need no allocation.
template <std::size_t most>
struct short_text {
  std::array<char, most> bytes{};
  std::size_t length = 0;
  void push_back(char byte) { bytes[length++] = byte; }
  std::string_view view() const { return {bytes.data(), length}; }
};

// The fields of one NET line, taken apart without raising; the views are
// of the line, which must outlive them. A field that cannot be formed (a
// packet field without a blank, a rate under three characters) is empty;
// add_to_totals raises for it, in field order.
struct mail_run_line {
  std::string_view date, start, end;
  short_text<11> host;  // upper-cased
  std::optional<std::string_view> sent, received;
  std::string why_no_sent, why_no_received;  // in words, for a field not formed
  std::string_view rate;
  std::optional<short_text<6>> rate_display;
};

mail_run_line parse_mail_run_line(std::string_view line);

// The section's accumulators, all 32-bit.
struct mail_run_totals {
  std::int32_t sent_total = 0;
  std::int32_t received_total = 0;
  std::int32_t rate_sum = 0;
  std::optional<std::int32_t> lowest_rate;  // over the listed rows; none: shown as 0
  std::optional<std::int32_t> highest_rate;
  std::int32_t row_count = 0;
  std::int32_t progress_counter = 0;  // 0-49
  bool operator==(const mail_run_totals&) const = default;
};

// Adds the line's packets and rate to the totals. Raises 5, 6 or 13 as the
// fields come (sent, received, rate, rate digits); the totals before the
// failing field are updated.
void add_to_totals(mail_run_totals& totals, const mail_run_line& fields);

// The report row of a line whose totals were added; the second form puts
// it in `row` (replacing what it held), so that the section builds every
// row in one buffer.
std::string mail_run_row(const mail_run_line& fields);
void build_mail_run_row(const mail_run_line& fields, std::string& row);

// The usual line at once: when its fields are of the common form (a line
// of 58 bytes or more, the packet counts and the rate plain digits, the
// rate's display its digits before a three-letter unit, no total leaving
// its range), adds them to `totals` as add_to_totals does, says in `cut`
// where its row's counts and rate lie and gives true. Otherwise gives false
// and changes nothing: the line then goes through the steps above, which
// form its row or raise. Raises nothing.
struct simple_mail_run_cut {
  std::uint32_t sent_end = 0;  // the digits end before this byte of the line
  std::uint32_t sent_length = 0;
  std::uint32_t received_end = 0;
  std::uint32_t received_length = 0;
  std::uint32_t display_length = 0;  // the rate's digits shown, before its unit
  // The row mail_run_row would give: the fixed columns, the two counts in
  // fields of 12, the rate's digits and the colour's end.
  std::size_t row_size() const { return 79 + display_length; }
};
bool take_simple_mail_run_line(std::string_view line, mail_run_totals& totals, simple_mail_run_cut& cut);

// Puts the row of a line take_simple_mail_run_line took at `to`: its
// row_size() bytes and not one past them, so that the row can be made
// straight in the report's buffer.
void make_simple_mail_run_row(std::string_view line, const simple_mail_run_cut& cut, char* to);

// Both at once: the row's length, or 0 for a line left to the steps.
inline constexpr std::size_t simple_mail_run_row_room = 96;
std::size_t simple_mail_run_row(std::string_view line, mail_run_totals& totals,
                                std::array<char, simple_mail_run_row_room>& row);

// Skips `lines_to_skip` lines of the NET file on `net_channel`, lists the
// rest on `report_channel` and writes the summary.
void mail_run_section(machine& dos, int net_channel, int report_channel, std::int32_t lines_to_skip);

}  // namespace tervalis

#endif
