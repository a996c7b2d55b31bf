// Counting the NET file's lines, and starting its second reading near the
// first listed line instead of at the top.
//
// The count notes where every K-th line starts (files/line_marks.h). The
// mail-run section then reads the file again on the same channel, from the
// top, skipping the lines not listed: when the file the second open finds
// is the one counted, unchanged (a regular file with the same device,
// inode, size, modification time and inode change time at the first open,
// after the count and at the second open), the reading starts at the last
// noted line at or before the first listed one instead, and only the few
// lines after it are skipped. The lines listed are the same either way
// while the file does not change during the run.
//
// Raises what opening, reading and closing the channel raise.
#ifndef TERVALIS_DRIVER_NET_FILE_COUNT_H
#define TERVALIS_DRIVER_NET_FILE_COUNT_H

#include <cstdint>
#include <optional>
#include <string>

#include "files/channels.h"

namespace tervalis {

struct net_file_count {
  std::int32_t lines = 0;  // counted in 32 bits, wrapping like every count
  line_marks marks;
  file_facts at_open;
  std::optional<file_facts> after_count;
};

// Opens the NET file `path` on `channel` in `role`, counts its lines and
// closes it.
net_file_count count_net_file(channel_table& files, const std::string& path, int channel, const file_role& role = {});

// With the NET file open again on `channel` at its first line, and
// `lines_to_skip` lines to skip before the first listed one: starts the
// reading at the noted line nearest before it when the file is the one
// counted, unchanged; gives the lines left to skip from there.
std::int32_t start_near_first_listed_line(channel_table& files, int channel, const net_file_count& count,
                                          std::int32_t lines_to_skip);

}  // namespace tervalis

#endif
