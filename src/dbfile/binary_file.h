// Raw reads of the gateway database through file handles.
//
// These routines never raise an error: a failure gives handle -1, length
// -1, or a buffer left as it was, and the caller carries on. An I/O failure
// (EIO and the like) is just such a failure result: no prompt, no stop.
#ifndef TERVALIS_DBFILE_BINARY_FILE_H
#define TERVALIS_DBFILE_BINARY_FILE_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tervalis {

// Names longer than this are refused without touching the file system.
inline constexpr std::size_t bin_longest_name = 78;

// Opens the named file (DOS name rules, dos_path.h) read-only and stores its
// handle, or -1 when the name is empty, longer than 78 bytes, invalid, or
// the open fails. The handle is never one of 0-4.
void bin_open(std::string_view name, std::int16_t& handle);
// The same; when the handle is -1, `failure` says why in words: "its name
// has more than 78 characters", or the operating system's reason ("No such
// file or directory", "Is a directory").
void bin_open(std::string_view name, std::int16_t& handle, std::string& failure);

// The file's length in bytes, or -1; the file position is unchanged.
std::int32_t bin_length(std::int16_t handle);
// The same; for -1, `failure` says why ("it is longer than 2 GiB").
std::int32_t bin_length(std::int16_t handle, std::string& failure);

// Reads buffer.size() bytes from the current position into the buffer in
// place. Bytes a short read does not reach keep their old value; at the end,
// or on failure, the buffer is unchanged. The length never changes.
void bin_read(std::int16_t handle, std::string& buffer);

// Block after block of one size, read as bin_read reads them into one
// buffer, without copying the blocks that lie wholly in the read-ahead
// window: `seen` gives the last block's bytes as the buffer would hold them
// after that many bin_read calls, there or in `buffer`.
struct seen_blocks {
  std::string buffer;  // its size is the block's
  std::string_view seen;
};
// Up to `most` blocks (at least one) as that many bin_read calls give them
// one after another: those lying wholly in the read-ahead window, all at
// once, or else one, read into `buffer` (a short read keeps the bytes it
// does not reach as the block before had them). Gives their bytes one
// after another (a whole number of blocks, good until the next read).
std::string_view bin_read_seen_run(std::int16_t handle, seen_blocks& blocks, std::size_t most);

// Closes the handle; handles 0-4 (as unsigned 16-bit) are left alone and a
// failure changes nothing.
void bin_close(std::int16_t handle);

// The text without blanks and NUL bytes at its two ends; the second form
// sees it in `text`.
std::string bin_trim(std::string_view text);
std::string_view bin_trim_view(std::string_view text);

}  // namespace tervalis

#endif
