// What the channel table (channels.h) and one open channel (channel.h)
// share: the modes a channel is open in, the channel numbers and the size
// of a channel's buffer.
#ifndef TERVALIS_FILES_CHANNEL_BASICS_H
#define TERVALIS_FILES_CHANNEL_BASICS_H

#include <cstddef>

namespace tervalis {

enum class open_mode { reading, writing, appending };

inline constexpr int first_channel = 1;
inline constexpr int last_channel = 255;
inline constexpr std::size_t channel_buffer_size = 512;

}  // namespace tervalis

#endif
