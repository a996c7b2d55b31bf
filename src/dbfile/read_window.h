// The window bin_read serves records from: 64 KiB of the database read at
// once (pread), so that the directory's 100,000 reads of 252 bytes take a
// few hundred system calls. A record is served from it only when it lies
// wholly inside what that one read returned; otherwise it is read as
// before, until the buffer is full, the file ends or a read fails.
//
// Reads at an offset leave the kernel's file position where it was: the
// position the reads have reached is kept here for the one file opened
// last, and bin_length seeks from it. A file that cannot be read at an
// offset (a pipe) is read plainly, from the kernel's position.
//
// Internal to dbfile. Raises nothing: a failed read leaves the buffer and
// the position as they were, as a failed plain read does.
#ifndef TERVALIS_DBFILE_READ_WINDOW_H
#define TERVALIS_DBFILE_READ_WINDOW_H

#include <optional>
#include <string>

namespace tervalis {

// The file `descriptor` was just opened: its position is 0, nothing held.
void window_file_opened(int descriptor);

// The file `descriptor` is closed: its window and position are forgotten.
void window_file_closed(int descriptor);

// The position the reads of `descriptor` have reached, when kept here.
std::optional<std::int64_t> window_position(int descriptor);

// Reads buffer.size() bytes from the position into the buffer in place,
// as bin_read describes.
void read_through_window(int descriptor, std::string& buffer);

// As many of the next `most` blocks of `size` bytes as the window holds
// whole (the position then moves past them): where they start, and how
// many (0: none, and nothing changes). They stay there until the next read.
struct held_blocks {
  const char* bytes;
  std::size_t count;
};
held_blocks blocks_held_in_window(int descriptor, std::size_t size, std::size_t most);

}  // namespace tervalis

#endif
