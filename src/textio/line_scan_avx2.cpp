/*
 * Turns a block of bytes into bit masks in which bit i stands for byte i, marking bytes up to 26,
 * carriage returns and line feeds. The x86 branch compares 32 bytes at a time with AVX2; the other
 * builds the same masks in a loop. The choice is held in avx2_in_use, set first during static
 * initialization and again by choose_line_scan. The scan functions do not consult it, so on x86 a
 * caller must know that AVX2 is present before calling them.
 */
#include "textio/line_scan_avx2.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TERVALIS_LINE_SCAN_X86 1
#endif

namespace tervalis {

namespace {

constexpr char carriage_return = 13;
constexpr char line_feed = 10;
constexpr char end_of_file_mark = 26;

bool avx2_in_use = processor_has_avx2();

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
  // Byte 13 stays 13 and matches; byte 200 becomes 26 and does not.
  const __m256i up_to_26 = _mm256_cmpeq_epi8(_mm256_min_epu8(chunk, _mm256_set1_epi8(end_of_file_mark)), chunk);
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(up_to_26));
}

__attribute__((target("avx2"))) std::uint32_t equal_bits(__m256i chunk, char byte) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(byte))));
}

}  // namespace

__attribute__((target("avx2"))) line_scan_bits line_scan_bits_avx2(const char* bytes) {
  // The loads need no alignment, but all 64 bytes must be readable.
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
  auto joined = [](std::uint32_t low_bits, std::uint32_t high_bits) {
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined. Byte 40 is bit
    // 8 of the high half and ends as bit 40.
    return std::uint64_t{low_bits} | std::uint64_t{high_bits} << 32;
  };
  line_scan_bits bits;
  bits.controls = joined(controls_of(low), controls_of(high));
  bits.carriage_returns = joined(equal_bits(low, carriage_return), equal_bits(high, carriage_return));
  bits.line_feeds = joined(equal_bits(low, line_feed), equal_bits(high, line_feed));
  return bits;
}

__attribute__((target("avx2"))) std::uint32_t control_bits_avx2(const char* bytes) {
  return controls_of(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)));
}

#else

bool processor_has_avx2() { return false; }

// Never chosen on a processor without AVX2; kept byte by byte so that the
// program still links there.
line_scan_bits line_scan_bits_avx2(const char* bytes) {
  line_scan_bits bits;
  for (unsigned index = 0; index < 64; ++index) {
    // Unsigned, since byte 200 as a signed char is negative and would pass as a control.
    const auto byte = static_cast<unsigned char>(bytes[index]);
    if (byte <= end_of_file_mark) bits.controls |= std::uint64_t{1} << index;
    if (byte == carriage_return) bits.carriage_returns |= std::uint64_t{1} << index;
    if (byte == line_feed) bits.line_feeds |= std::uint64_t{1} << index;
  }
  return bits;
}

std::uint32_t control_bits_avx2(const char* bytes) {
  std::uint32_t controls = 0;
  for (unsigned index = 0; index < 32; ++index) {
    if (static_cast<unsigned char>(bytes[index]) <= end_of_file_mark) controls |= std::uint32_t{1} << index;
  }
  return controls;
}

#endif

void choose_line_scan(line_scan_form form) {
  switch (form) {
    case line_scan_form::automatic: avx2_in_use = processor_has_avx2(); break;
    case line_scan_form::sixteen_bytes: avx2_in_use = false; break;
    // Asking for AVX2 still gives false on a processor without it.
    case line_scan_form::avx2: avx2_in_use = processor_has_avx2(); break;
  }
}

bool line_scan_uses_avx2() { return avx2_in_use; }

}  // namespace tervalis
