// The line-end scanner's NEON form, for ARM64 processors (every one of them
// has Advanced SIMD, so it runs wherever the program does).
//
// The 16-byte form's loops compile to one byte at a time there, or to a
// slow emulation of the x86 byte masks; these take 64 bytes a step and
// runs of plain CR LF lines 256 bytes a step. They give exactly what the
// 16-byte form gives. Built for ARM64 only; nothing here reads or writes a
// file, and nothing raises.
#ifndef TERVALIS_FILES_LINE_SCAN_NEON_H
#define TERVALIS_FILES_LINE_SCAN_NEON_H

#include <cstddef>
#include <cstdint>

#include "files/line_scan_forms.h"

namespace tervalis {

// The bits of the 64 bytes at `bytes`.
line_scan_bits line_scan_bits_neon(const char* bytes);

// The first CR, LF, NUL or byte 26 in [begin, end), or end.
const char* find_special_byte_neon(const char* begin, const char* end);

// From store index `block` on, takes whole groups of four 64-byte blocks
// whose every control byte is a CR with its LF right after it (a pair may
// straddle two blocks of a group, not the group's end), as long as fewer
// than `most` lines are taken in all, no line is longer than `longest` and
// the byte after the group lies before `stored_end`. Takes nothing when
// `line_start` lies after `block`: a group starts inside a line or at its
// start. Stops at the first group it cannot take whole, whose blocks the
// caller then looks at one by one.
common_blocks take_common_blocks_neon(const char* store, std::size_t block, std::size_t stored_end,
                                      std::size_t line_start, std::int64_t most, std::size_t longest);

// Where the common lines from store index `line_start` on end, as
// see_common_line_ends_in_blocks (line_scan_forms.h) notes them.
std::size_t see_common_line_ends_neon(const char* store, std::size_t line_start, std::size_t stored_end,
                                      std::uint16_t* ends, std::size_t most, std::size_t longest);

}  // namespace tervalis

#endif
