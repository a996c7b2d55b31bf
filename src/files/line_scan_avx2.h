// The line-end scanner's 32-byte form, for processors with AVX2.
//
// Line reading looks at every byte of a log once; these find the bytes it
// must stop at (every byte up to 26, which takes in CR, LF, NUL and the end
// mark) 32 at a time instead of 16, and take runs of plain CR LF lines
// without leaving the wide registers. They give exactly what the 16-byte
// form gives; which one runs is chosen once, when the processor is known
// (choose_line_scan below). Nothing here reads or writes a file, and
// nothing raises.
#ifndef TERVALIS_FILES_LINE_SCAN_AVX2_H
#define TERVALIS_FILES_LINE_SCAN_AVX2_H

#include <cstddef>
#include <cstdint>

namespace tervalis {

// One bit per byte of a 64-byte block, bit i for byte i.
struct line_scan_bits {
  std::uint64_t controls = 0;          // bytes 0 to 26
  std::uint64_t carriage_returns = 0;  // bytes 13
  std::uint64_t line_feeds = 0;        // bytes 10
};

// True when this processor runs the AVX2 form.
bool processor_has_avx2();

// The bits of the 64 bytes at `bytes`. Only on a processor with AVX2.
line_scan_bits line_scan_bits_avx2(const char* bytes);

// The first CR, LF, NUL or byte 26 in [begin, end), or end. Only on a
// processor with AVX2.
const char* find_special_byte_avx2(const char* begin, const char* end);

// Where a run of common blocks ends: see take_common_blocks_avx2.
struct common_blocks {
  std::size_t block = 0;       // the first block not taken
  std::size_t line_start = 0;  // where the line after the last one taken starts
  std::int64_t taken = 0;      // lines taken
};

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

// Which form line reading uses. `automatic` is AVX2 where the processor has
// it; tests and fuzzers force either form to compare them.
enum class line_scan_form { automatic, sixteen_bytes, avx2 };
void choose_line_scan(line_scan_form form);
// True when line reading is to use the AVX2 form now.
bool line_scan_uses_avx2();

}  // namespace tervalis

#endif
