// The line-end scanner of the channels: finds, many bytes at a time, the
// bytes a line reading must look at (CR, LF, NUL, byte 26 and the other
// control bytes up to 26), 16 bytes per step and 64 bytes per block, or in
// the processor's wide form (line_scan_forms.h): AVX2 where an x86-64
// processor has it, NEON on ARM64.
//
// Pure functions over memory: reads only the bytes it is given, writes
// nothing, raises nothing. Internal to files/ (channels.cpp).
#ifndef TERVALIS_FILES_LINE_SCAN_H
#define TERVALIS_FILES_LINE_SCAN_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/line_scan_forms.h"
#if defined(__aarch64__)
#include "files/line_scan_neon.h"
#else
#include "files/line_scan_avx2.h"
#endif

namespace tervalis::line_scan {

// The processor's wide form; only while line_scan_uses_wide().
#if defined(__aarch64__)
inline constexpr auto wide_bits_of_block = &line_scan_bits_neon;
inline constexpr auto wide_find_special_byte = &find_special_byte_neon;
inline constexpr auto wide_take_common_blocks = &take_common_blocks_neon;
inline constexpr auto wide_see_common_line_ends = &see_common_line_ends_neon;
#else
inline constexpr auto wide_bits_of_block = &line_scan_bits_avx2;
inline constexpr auto wide_find_special_byte = &find_special_byte_avx2;
inline constexpr auto wide_take_common_blocks = &take_common_blocks_avx2;
inline constexpr auto wide_see_common_line_ends = &see_common_line_ends_avx2;
#endif

inline constexpr char carriage_return = 13;
inline constexpr char line_feed = 10;
inline constexpr char end_of_file_mark = 26;  // Ctrl-Z

inline bool is_special_byte(char byte) {
  return byte == carriage_return || byte == line_feed || byte == end_of_file_mark || byte == '\0';
}

// One bit for each of the 16 bytes at `bytes` that line reading may have to
// look at: every byte up to 26, which takes in CR, LF, NUL and 26 (a tab or
// another control byte then turns out to be plain). `carriage_returns` gets
// the bits of the CRs alone. Lines are scanned many bytes at a time: a NET
// file of a million lines must read in a few hundredths of a second.
inline unsigned control_bits(const char* bytes, unsigned& carriage_returns, unsigned& line_feeds) {
#if defined(__SSE2__)
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i up_to_26 = _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(end_of_file_mark)), chunk);
  carriage_returns = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(carriage_return))));
  line_feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(line_feed))));
  return static_cast<unsigned>(_mm_movemask_epi8(up_to_26));
#else
  unsigned controls = 0;
  carriage_returns = 0;
  line_feeds = 0;
  for (unsigned index = 0; index < 16; ++index) {
    if (static_cast<unsigned char>(bytes[index]) <= end_of_file_mark) controls |= 1u << index;
    if (bytes[index] == carriage_return) carriage_returns |= 1u << index;
    if (bytes[index] == line_feed) line_feeds |= 1u << index;
  }
  return controls;
#endif
}

// The first byte in [begin, end) that line reading must look at, or end.
inline const char* find_special_byte(const char* begin, const char* end) {
  if (line_scan_uses_wide()) return wide_find_special_byte(begin, end);
  const char* position = begin;
  unsigned carriage_returns;
  unsigned line_feeds;
  for (; end - position >= 16; position += 16) {
    for (unsigned controls = control_bits(position, carriage_returns, line_feeds); controls != 0;
         controls &= controls - 1) {
      const char* control = position + std::countr_zero(controls);
      if (is_special_byte(*control)) return control;
    }
  }
  while (position < end && !is_special_byte(*position)) ++position;
  return position;
}

inline constexpr std::size_t block_size = 64;

// The control bytes (see control_bits), the CRs and the LFs among the 64
// bytes at `bytes`, a bit each.
using block_bits = line_scan_bits;

// The bits in the 16-byte form.
inline block_bits bits_of_block_by_16(const char* bytes) {
  block_bits bits;
  for (unsigned part = 0; part < block_size / 16; ++part) {
    unsigned carriage_returns;
    unsigned line_feeds;
    const unsigned controls = control_bits(bytes + 16 * part, carriage_returns, line_feeds);
    bits.controls |= static_cast<std::uint64_t>(controls) << (16 * part);
    bits.carriage_returns |= static_cast<std::uint64_t>(carriage_returns) << (16 * part);
    bits.line_feeds |= static_cast<std::uint64_t>(line_feeds) << (16 * part);
  }
  return bits;
}

inline block_bits bits_of_block(const char* bytes) {
  if (line_scan_uses_wide()) return wide_bits_of_block(bytes);
  return bits_of_block_by_16(bytes);
}

// Where the common lines from store index `line_start` on end (the store
// indices of their CRs, into `ends`, at most `most`): see
// see_common_line_ends_in_blocks, line_scan_forms.h. Gives how many.
inline std::size_t see_common_line_ends(const char* store, std::size_t line_start, std::size_t stored_end,
                                        std::uint16_t* ends, std::size_t most, std::size_t longest) {
  if (line_scan_uses_wide()) return wide_see_common_line_ends(store, line_start, stored_end, ends, most, longest);
  return see_common_line_ends_in_blocks([](const char* bytes) { return bits_of_block_by_16(bytes).controls; }, store,
                                        line_start, stored_end, ends, most, longest);
}

// The number of bits set, without needing an instruction for it.
inline int bit_count(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// The bits of the block starting at store index `block` that stand at or
// after index `first`.
inline std::uint64_t bits_from(std::size_t first, std::size_t block) {
  if (first <= block) return ~std::uint64_t{0};
  if (first - block >= block_size) return 0;
  return ~std::uint64_t{0} << (first - block);
}

}  // namespace tervalis::line_scan

#endif
