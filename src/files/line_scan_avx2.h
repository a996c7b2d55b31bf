// The line-end scanner's 32-byte form, for processors with AVX2.
//
// Line reading looks at every byte of a log once; these find the bytes it
// must stop at (every byte up to 26, which takes in CR, LF, NUL and the end
// mark) 32 at a time instead of 16, and take runs of plain CR LF lines
// without leaving the wide registers. They give exactly what the 16-byte
// form gives; which one runs is chosen once, when the processor is known
// (choose_line_scan, line_scan_forms.h). Nothing here reads or writes a file, and
// nothing raises.
#ifndef TERVALIS_FILES_LINE_SCAN_AVX2_H
#define TERVALIS_FILES_LINE_SCAN_AVX2_H

#include <cstddef>
#include <cstdint>

#include "files/line_scan_forms.h"

namespace tervalis {

// True when this processor runs the AVX2 form.
bool processor_has_avx2();

// The bits of the 64 bytes at `bytes`. Only on a processor with AVX2.
line_scan_bits line_scan_bits_avx2(const char* bytes);

// The first CR, LF, NUL or byte 26 in [begin, end), or end. Only on a
// processor with AVX2.
const char* find_special_byte_avx2(const char* begin, const char* end);

// From the 64-byte block at store index `block` on (it holds or follows
// `line_start`), takes whole blocks whose every control byte is a CR with
// its LF right after it, as long as fewer than `most` lines are taken in
// all, no line is longer than `longest` and a whole block lies before
// `stored_end`. A pair may straddle two blocks taken in one group of four;
// the last block taken ends its last line inside it. Stops at the first
// block it cannot take whole, which the caller then looks at byte by byte.
// Only on a processor with AVX2.
common_blocks take_common_blocks_avx2(const char* store, std::size_t block, std::size_t stored_end,
                                      std::size_t line_start, std::int64_t most, std::size_t longest);

// Where the common lines from store index `line_start` on end, as
// see_common_line_ends_in_blocks (line_scan_forms.h) notes them. Only on
// a processor with AVX2.
std::size_t see_common_line_ends_avx2(const char* store, std::size_t line_start, std::size_t stored_end,
                                      std::uint16_t* ends, std::size_t most, std::size_t longest);

}  // namespace tervalis

#endif
