#include "files/line_scan_avx2.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TERVALIS_LINE_SCAN_X86 1
#endif

namespace tervalis {

namespace {

constexpr char carriage_return = 13;
constexpr char line_feed = 10;
constexpr char end_of_file_mark = 26;

bool is_special_byte(char byte) {
  return byte == carriage_return || byte == line_feed || byte == end_of_file_mark || byte == '\0';
}

}  // namespace

#if defined(TERVALIS_LINE_SCAN_X86)

bool processor_has_avx2() {
  // Asked before main may run (the choice above): the detection must be set
  // up first.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

namespace {

// Bytes 0 to 26: the unsigned minimum with 26 leaves exactly those as they
// were.
__attribute__((target("avx2"))) std::uint32_t controls_of(__m256i chunk) {
  const __m256i up_to_26 = _mm256_cmpeq_epi8(_mm256_min_epu8(chunk, _mm256_set1_epi8(end_of_file_mark)), chunk);
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(up_to_26));
}

__attribute__((target("avx2"))) std::uint32_t equal_bits(__m256i chunk, char byte) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(byte))));
}

// The bits of the 64 bytes at `bytes`.
__attribute__((target("avx2"))) inline line_scan_bits bits_at(const char* bytes) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
  auto joined = [](std::uint32_t low_bits, std::uint32_t high_bits) {
    return std::uint64_t{low_bits} | std::uint64_t{high_bits} << 32;
  };
  return {joined(controls_of(low), controls_of(high)),
          joined(equal_bits(low, carriage_return), equal_bits(high, carriage_return)),
          joined(equal_bits(low, line_feed), equal_bits(high, line_feed))};
}

}  // namespace

__attribute__((target("avx2"))) line_scan_bits line_scan_bits_avx2(const char* bytes) { return bits_at(bytes); }

namespace {

// The four 64-bit lanes added up.
__attribute__((target("avx2"))) inline std::int64_t sum_of_lanes(__m256i lanes) {
  const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
  return _mm_cvtsi128_si64(halves) + _mm_extract_epi64(halves, 1);
}

// How many bytes a group of common lines takes in one step: eight blocks.
constexpr std::size_t group_size = 512;

// A group of common lines taken in one step: true when every control byte
// among the group_size bytes at `bytes` is a CR with its LF right after it
// (the pair may straddle two of its blocks, not its end) and when their
// line ends fit in `room`; sets how many there are. Reads the byte after
// the group too.
//
// Each CR must have an LF right after it and each LF after the first byte
// a CR right before it, so the n CRs come with n LFs after the first byte.
// Each byte is then clipped to 27 at most and the clipped bytes summed: a
// CR takes 14 from the sum of bytes of 27, an LF 17, any other control
// byte (and an LF in the first byte) at least 1 more, so the sum is
// 27 * group_size - 31 * n exactly when the controls are these pairs alone.
__attribute__((target("avx2"))) inline bool take_common_group(const char* bytes, std::int64_t room,
                                                              std::int64_t& ends) {
  const __m256i returns_wanted = _mm256_set1_epi8(carriage_return);
  const __m256i feeds_wanted = _mm256_set1_epi8(line_feed);
  const __m256i clip = _mm256_set1_epi8(end_of_file_mark + 1);
  const __m256i zero = _mm256_setzero_si256();
  __m256i unpaired = zero;
  // Both sums in one, per 64-bit lane: the clipped bytes' below bit 32, the
  // CRs' above.
  __m256i lane_sums = zero;
  for (std::size_t quarter = 0; quarter < group_size; quarter += 256) {
    // Summed per byte lane over 256 bytes (at most 8 CRs and 8 times 27
    // each), then into the 64-bit lanes.
    __m256i clipped_sums = zero;
    __m256i return_counts = zero;
    for (std::size_t part = quarter; part < quarter + 256; part += 32) {
      const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + part));
      const __m256i following = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + part + 1));
      const __m256i chunk_returns = _mm256_cmpeq_epi8(chunk, returns_wanted);
      unpaired = _mm256_or_si256(unpaired, _mm256_xor_si256(chunk_returns, _mm256_cmpeq_epi8(following, feeds_wanted)));
      return_counts = _mm256_sub_epi8(return_counts, chunk_returns);
      clipped_sums = _mm256_add_epi8(clipped_sums, _mm256_min_epu8(chunk, clip));
      // Taken here, as the bytes come: put off past the test of the pairs,
      // all the bytes would have to be kept, in more registers than there
      // are.
      __asm__("" : "+x"(clipped_sums), "+x"(return_counts), "+x"(unpaired));
    }
    lane_sums =
        _mm256_add_epi64(lane_sums, _mm256_add_epi64(_mm256_sad_epu8(clipped_sums, zero),
                                                     _mm256_slli_epi64(_mm256_sad_epu8(return_counts, zero), 32)));
  }
  const auto sums = static_cast<std::uint64_t>(sum_of_lanes(lane_sums));
  const auto return_count = static_cast<std::int64_t>(sums >> 32);
  const std::uint64_t clipped_sum = sums & 0xFFFFFFFFu;
  // One test of it all: taking the sums only after a test of the pairs
  // kept the bytes in registers past it, which then had to be spilled.
  const bool common = (_mm256_testz_si256(unpaired, unpaired) != 0) & (bytes[group_size - 1] != carriage_return) &
                      (clipped_sum + 31 * static_cast<std::uint64_t>(return_count) == 27 * group_size);
  if (!common || return_count > room) return false;
  ends = return_count;
  return true;
}

// Where the line after the last CR LF among the group_size bytes at
// `bytes` starts, counted from `bytes`; the bytes hold at least one CR.
__attribute__((target("avx2"))) inline std::size_t line_start_after_last_end(const char* bytes) {
  const __m256i returns_wanted = _mm256_set1_epi8(carriage_return);
  for (std::size_t part = group_size; part > 0;) {
    part -= 32;
    const auto returns = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + part)), returns_wanted)));
    if (returns != 0) return part + 32 + 1 - static_cast<std::size_t>(__builtin_clz(returns));
  }
  return 0;
}

// Takes the block at run.block when its every control byte at or after
// the line's start (the bits of `from_line_start`) is a CR with an LF right
// after it in the block, its line ends fit below `most` and none of its
// lines is longer than `longest`; false, taking nothing, otherwise.
__attribute__((target("avx2,popcnt"))) inline bool take_common_block(const char* store, common_blocks& run,
                                                                     std::uint64_t from_line_start, std::int64_t most,
                                                                     std::size_t longest) {
  const line_scan_bits bits = bits_at(store + run.block);
  // CRs and LFs are controls too: a block is common when its controls
  // are its CRs and, right after each of them, an LF (none of them in its
  // last byte, whose LF would lie in the next block).
  const std::uint64_t line_ends = bits.carriage_returns & from_line_start;
  const std::uint64_t others = (bits.controls & from_line_start) ^ line_ends ^ (bits.line_feeds & from_line_start);
  const bool common = (others | (line_ends << 1 ^ (bits.line_feeds & from_line_start)) | line_ends >> 63) == 0;
  const auto ends = static_cast<std::int64_t>(_mm_popcnt_u64(line_ends));
  if (!common || ends > most - run.taken) return false;
  // Only a line begun more than `longest` bytes before the block's end
  // can be too long.
  if (run.block + 64 - run.line_start > longest && line_ends != 0 &&
      run.block + static_cast<std::size_t>(__builtin_ctzll(line_ends)) - run.line_start > longest)
    return false;
  run.taken += ends;
  if (line_ends != 0) run.line_start = run.block + 64 + 1 - static_cast<std::size_t>(__builtin_clzll(line_ends));
  run.block += 64;
  return true;
}

}  // namespace

__attribute__((target("avx2,popcnt"))) common_blocks take_common_blocks_avx2(const char* store, std::size_t block,
                                                                             std::size_t stored_end,
                                                                             std::size_t line_start, std::int64_t most,
                                                                             std::size_t longest) {
  common_blocks run{block, line_start, 0};
  if (most <= 0 || block + 64 > stored_end) return run;
  // Only the first block can hold bytes before the line's start: every
  // block taken ends its last line inside it, so the next line starts at
  // or before the next block.
  if (line_start > block) {
    const std::uint64_t from_line_start = line_start - block >= 64 ? 0 : ~std::uint64_t{0} << (line_start - block);
    if (!take_common_block(store, run, from_line_start, most, longest)) return run;
  }
  for (;;) {
    // A group of blocks at a time while they are common and no line can be
    // too long; one block at a time where they are not, until one is not
    // common either. Where the last line starts is worked out once the
    // groups end: till then, the start of the last group with a line end
    // stands for it (no later than it, so no line is let through too long).
    std::int64_t ends = 0;
    bool any_ends = false;
    std::size_t line_start_at_most = run.line_start;
    while (run.taken < most && run.block + group_size < stored_end &&
           run.block + group_size - line_start_at_most <= longest &&
           take_common_group(store + run.block, most - run.taken, ends)) {
      run.taken += ends;
      if (ends != 0) {
        any_ends = true;
        line_start_at_most = run.block;
      }
      run.block += group_size;
    }
    if (any_ends) run.line_start = line_start_at_most + line_start_after_last_end(store + line_start_at_most);
    if (run.taken >= most || run.block + 64 > stored_end ||
        !take_common_block(store, run, ~std::uint64_t{0}, most, longest))
      return run;
  }
}

__attribute__((target("avx2"))) std::size_t see_common_line_ends_avx2(const char* store, std::size_t line_start,
                                                                      std::size_t stored_end, std::uint16_t* ends,
                                                                      std::size_t most, std::size_t longest) {
  const auto controls_at = [](const char* bytes) __attribute__((target("avx2"))) {
    const std::uint32_t low = controls_of(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)));
    const std::uint32_t high = controls_of(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32)));
    return std::uint64_t{low} | std::uint64_t{high} << 32;
  };
  return see_common_line_ends_in_blocks(controls_at, store, line_start, stored_end, ends, most, longest);
}

__attribute__((target("avx2"))) const char* find_special_byte_avx2(const char* begin, const char* end) {
  const char* position = begin;
  for (; end - position >= 32; position += 32) {
    // A tab or another control byte is looked at and passed.
    for (std::uint32_t controls = controls_of(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(position)));
         controls != 0; controls &= controls - 1) {
      const char* control = position + __builtin_ctz(controls);
      if (is_special_byte(*control)) return control;
    }
  }
  while (position < end && !is_special_byte(*position)) ++position;
  return position;
}

#else

bool processor_has_avx2() { return false; }

// Never chosen on a processor without AVX2; kept byte by byte so that the
// program still links there.
line_scan_bits line_scan_bits_avx2(const char* bytes) {
  line_scan_bits bits;
  for (unsigned index = 0; index < 64; ++index) {
    const auto byte = static_cast<unsigned char>(bytes[index]);
    if (byte <= end_of_file_mark) bits.controls |= std::uint64_t{1} << index;
    if (byte == carriage_return) bits.carriage_returns |= std::uint64_t{1} << index;
    if (byte == line_feed) bits.line_feeds |= std::uint64_t{1} << index;
  }
  return bits;
}

const char* find_special_byte_avx2(const char* begin, const char* end) {
  while (begin < end && !is_special_byte(*begin)) ++begin;
  return begin;
}

std::size_t see_common_line_ends_avx2(const char* store, std::size_t line_start, std::size_t stored_end,
                                      std::uint16_t* ends, std::size_t most, std::size_t longest) {
  return see_common_line_ends_in_blocks([](const char* bytes) { return line_scan_bits_avx2(bytes).controls; }, store,
                                        line_start, stored_end, ends, most, longest);
}

common_blocks take_common_blocks_avx2(const char*, std::size_t block, std::size_t, std::size_t line_start, std::int64_t,
                                      std::size_t) {
  return {block, line_start, 0};
}

#endif

}  // namespace tervalis
