// The posting statistics of the last mail run.
#ifndef TERVALIS_REPORT_POSTING_H
#define TERVALIS_REPORT_POSTING_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tervalis {

struct run_context;

// The newsgroup name of a post-log data line: from column 21 up to the
// first blank at or after column 22, blanks removed at both ends; empty
// when there is no such blank.
std::string posting_newsgroup_name(std::string_view line);

// The row for a data line that is not excluded, and its message count
// (the count text rounded to 32 bits: error 6 outside that range).
struct posting_row_result {
  std::string row;
  std::int32_t message_count;
};
posting_row_result posting_row(std::string_view line, std::string_view newsgroup_name);

// Writes the section on channel 5 from the post log on channel 3, shows its
// messages, closes every file and ends the run (exit status 0). Never
// returns.
[[noreturn]] void posting_section(run_context& context);

}  // namespace tervalis

#endif
