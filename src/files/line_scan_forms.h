// What the line-end scanner's wide forms give, which form runs, and the
// one way every form sees common lines ahead.
//
// The scanner has a 16-byte form that any processor runs (line_scan.h) and
// one wide form a processor: AVX2 where an x86-64 processor has it
// (line_scan_avx2.h, chosen at start), NEON on every ARM64 processor
// (line_scan_neon.h). Each wide form gives exactly what the 16-byte form
// gives. Nothing here reads or writes a file, and nothing raises.
#ifndef TERVALIS_FILES_LINE_SCAN_FORMS_H
#define TERVALIS_FILES_LINE_SCAN_FORMS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// How every form sees the common lines ahead (see_common_line_ends in
// line_scan.h): one algorithm over the control bytes of each 64-byte
// block, a bit each as `controls_of(bytes)` gives them (see
// line_scan_bits), so that the forms differ in those alone.
//
// From store index `line_start` on (where a line starts, a byte that is
// there and is not 26), notes in `ends` where each common line ends (the
// store index of its CR), at most `most` of them: plain bytes, then a CR
// with an LF right after it, no more than `longest` bytes before the CR,
// in the 64-byte blocks (from store index 0 on) that lie wholly before
// `stored_end` with a byte after them. Stops before the first line that is
// not such a line; gives how many it noted.
template <typename block_controls_of>
[[gnu::always_inline]] inline std::size_t see_common_line_ends_in_blocks(block_controls_of controls_of,
                                                                         const char* store, std::size_t line_start,
                                                                         std::size_t stored_end, std::uint16_t* ends,
                                                                         std::size_t most, std::size_t longest) {
  constexpr char carriage_return = 13;
  constexpr char line_feed = 10;
  constexpr std::size_t block_size = 64;
  // A CR's LF is there to look at with it.
  const auto is_line_end = [store](std::size_t at) {
    std::uint16_t pair;
    std::memcpy(&pair, store + at, 2);
    return pair == (std::endian::native == std::endian::little ? 0x0A0D : 0x0D0A);
  };
  std::size_t count = 0;
  for (std::size_t block = line_start - line_start % block_size; block + block_size < stored_end; block += block_size) {
    std::uint64_t controls = controls_of(store + block);
    // A line starts at most one byte into the block after its CR's.
    if (line_start > block) controls &= ~std::uint64_t{0} << (line_start - block);
    while (controls != 0) {
      const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(controls));
      if (is_line_end(at)) {
        if (at - line_start > longest) return count;
        ends[count++] = static_cast<std::uint16_t>(at);
        line_start = at + 2;
        if (count == most) return count;
        // The CR's bit, and its LF's when the block holds it.
        controls &= controls - 1;
        controls &= controls - 1;
        continue;
      }
      // Any other stopping byte ends the common lines; a tab or the like
      // is plain.
      const char byte = store[at];
      if (byte == carriage_return || byte == line_feed || byte == '\0' || byte == 26) return count;
      controls &= controls - 1;
    }
  }
  return count;
}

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
