// What the channel table (channels.h) and one open channel (channel.h)
// share: the modes a channel is open in, the channel numbers, the size of a
// channel's buffer and how long a slow input waits before it is told.
#ifndef TERVALIS_FILES_CHANNEL_BASICS_H
#define TERVALIS_FILES_CHANNEL_BASICS_H

#include <cstddef>

namespace tervalis {

enum class open_mode { reading, writing, appending };

inline constexpr int first_channel = 1;
inline constexpr int last_channel = 255;
inline constexpr std::size_t channel_buffer_size = 512;
// A channel's output holds the buffer and room past it, where a line is
// made whole before the full buffer goes out.
inline constexpr std::size_t channel_output_size = channel_buffer_size + 1024;
// How long a FIFO or device read stays without input before it is told.
inline constexpr int slow_input_notice_milliseconds = 5000;

}  // namespace tervalis

#endif
