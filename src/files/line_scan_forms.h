// What the line-end scanner's wide forms give, and which form runs.
//
// The scanner has a 16-byte form that any processor runs (line_scan.h) and
// one wide form a processor: AVX2 where an x86-64 processor has it
// (line_scan_avx2.h, chosen at start), NEON on every ARM64 processor
// (line_scan_neon.h). Each wide form gives exactly what the 16-byte form
// gives. Nothing here reads or writes a file, and nothing raises.
#ifndef TERVALIS_FILES_LINE_SCAN_FORMS_H
#define TERVALIS_FILES_LINE_SCAN_FORMS_H

#include <cstddef>
#include <cstdint>

namespace tervalis {

// One bit per byte of a 64-byte block, bit i for byte i.
struct line_scan_bits {
  std::uint64_t controls = 0;          // bytes 0 to 26
  std::uint64_t carriage_returns = 0;  // bytes 13
  std::uint64_t line_feeds = 0;        // bytes 10
};

// Where a run of common blocks ends: see take_common_blocks_avx2.
struct common_blocks {
  std::size_t block = 0;       // the first block not taken
  std::size_t line_start = 0;  // where the line after the last one taken starts
  std::int64_t taken = 0;      // lines taken
};

// True when this processor runs a wide form.
bool processor_has_wide_scan();

// Which form line reading uses. `automatic` is the wide form where the
// processor has one; tests and fuzzers force either form to compare them.
enum class line_scan_form { automatic, sixteen_bytes, wide };
void choose_line_scan(line_scan_form form);
// True when line reading is to use the wide form now.
bool line_scan_uses_wide();

}  // namespace tervalis

#endif
