// The mail-run table and the transfer-rate summary.
#ifndef TERVALIS_REPORT_MAIL_RUN_H
#define TERVALIS_REPORT_MAIL_RUN_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tervalis {

struct run_context;

// The section's accumulators, all 32-bit.
struct mail_run_totals {
  std::int32_t sent_total = 0;
  std::int32_t received_total = 0;
  std::int32_t rate_sum = 0;
  std::optional<std::int32_t> lowest_rate;   // over the listed rows; none: shown as 0
  std::optional<std::int32_t> highest_rate;
  std::int32_t row_count = 0;
  std::int32_t progress_counter = 0;  // 0-49
};

// Takes one NET line apart, updates the totals, shows the progress display
// and returns the report row. Raises 5 for a packet field without a blank or
// a rate text under 3 characters, 6 for a value out of the 32-bit range.
std::string mail_run_row(run_context& context, mail_run_totals& totals, std::string_view line);

// Writes the section on channel 2, reading the NET file on channel 1 from
// its first line: skips `lines_to_skip` lines, lists the rest, writes the
// summary.
void mail_run_section(run_context& context, std::int32_t lines_to_skip);

}  // namespace tervalis

#endif
