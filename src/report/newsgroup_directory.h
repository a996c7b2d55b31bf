// The newsgroup directory from the gateway database.
#ifndef TERVALIS_REPORT_NEWSGROUP_DIRECTORY_H
#define TERVALIS_REPORT_NEWSGROUP_DIRECTORY_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tervalis {

struct run_context;

inline constexpr std::int32_t database_leading_block = 450;
inline constexpr std::int32_t database_record_block = 252;

// Records in a database of `length` bytes: (length - 450) \ 252; a
// negative result (a missing database gives length -1) means none.
std::int32_t database_record_count(std::int32_t length);

// The report row for one 252-byte record block, with its newsgroup name
// (for the exclusion test).
std::string newsgroup_row(std::string_view block);
std::string newsgroup_name_of(std::string_view block);

// Writes the directory on channel 5 and continues into the posting
// statistics, which end the run. Never returns.
[[noreturn]] void newsgroup_directory(run_context& context);

}  // namespace tervalis

#endif
