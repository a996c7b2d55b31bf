#include "driver/net_file_count.h"

#include <limits>

namespace tervalis {

net_file_count count_net_file(channel_table& files, const std::string& path, int channel, const file_role& role) {
  net_file_count count;
  files.open(path, channel, open_mode::reading, role);
  count.at_open = files.facts_at_open(channel);
  count.lines =
      static_cast<std::int32_t>(files.skip_lines(channel, std::numeric_limits<std::int64_t>::max(), count.marks));
  count.after_count = files.facts_now(channel);
  files.close(channel);
  return count;
}

std::int32_t start_near_first_listed_line(channel_table& files, int channel, const net_file_count& count,
                                          std::int32_t lines_to_skip) {
  const bool unchanged = count.at_open.is_regular_file && count.after_count &&
                         same_unchanged_file(count.at_open, *count.after_count) &&
                         same_unchanged_file(count.at_open, files.facts_at_open(channel));
  if (!unchanged) return lines_to_skip;
  const line_mark mark = count.marks.at_or_before(lines_to_skip);
  if (mark.line == 0 || !files.start_reading_at(channel, mark.offset, mark.line)) return lines_to_skip;
  return lines_to_skip - static_cast<std::int32_t>(mark.line);
}

}  // namespace tervalis
