#include "textio/line_scan_avx2.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace tervalis {
namespace {

// The bits worked out one byte at a time.
line_scan_bits bits_one_by_one(const char* bytes) {
  line_scan_bits bits;
  for (unsigned index = 0; index < 64; ++index) {
    const auto byte = static_cast<unsigned char>(bytes[index]);
    if (byte <= 26) bits.controls |= std::uint64_t{1} << index;
    if (byte == 13) bits.carriage_returns |= std::uint64_t{1} << index;
    if (byte == 10) bits.line_feeds |= std::uint64_t{1} << index;
  }
  return bits;
}

TEST(LineScanAvx2, GivesTheBitsOfEveryByteAsOneByOne) {
  if (!processor_has_avx2()) GTEST_SKIP() << "this processor has no AVX2";
  std::mt19937_64 random(12);
  // Bytes drawn mostly from the ones that matter and their neighbours, so
  // that each bit position meets CR, LF, 26, 27, NUL, 127, 128 and 255.
  constexpr std::array<unsigned char, 12> telling = {0, 9, 10, 13, 25, 26, 27, 32, 127, 128, 200, 255};
  for (int round = 0; round < 200000; ++round) {
    alignas(64) char storage[65];
    // At an odd address as often as not: the loads take any alignment.
    char* block = storage + (round & 1);
    for (int index = 0; index < 64; ++index) {
      const std::uint64_t draw = random();
      block[index] = static_cast<char>((draw & 3) == 0 ? static_cast<unsigned char>(draw >> 8)
                                                       : telling[(draw >> 8) % telling.size()]);
    }
    const line_scan_bits wide = line_scan_bits_avx2(block);
    const line_scan_bits model = bits_one_by_one(block);
    ASSERT_EQ(wide.controls, model.controls) << "round " << round;
    ASSERT_EQ(wide.carriage_returns, model.carriage_returns) << "round " << round;
    ASSERT_EQ(wide.line_feeds, model.line_feeds) << "round " << round;
    // The first CR, LF, NUL or 26 from a random start, the tail shorter
    // than a step included.
    const char* begin = block + random() % 64;
    const char* first = begin;
    while (first < block + 64 && *first != 13 && *first != 10 && *first != 26 && *first != 0) ++first;
    ASSERT_EQ(find_special_byte_avx2(begin, block + 64), first) << "round " << round;
  }
}

TEST(LineScanAvx2, TheChoiceFollowsTheProcessor) {
  choose_line_scan(line_scan_form::sixteen_bytes);
  EXPECT_FALSE(line_scan_uses_avx2());
  choose_line_scan(line_scan_form::avx2);
  EXPECT_EQ(line_scan_uses_avx2(), processor_has_avx2());
  choose_line_scan(line_scan_form::automatic);
  EXPECT_EQ(line_scan_uses_avx2(), processor_has_avx2());
}

}  // namespace
}  // namespace tervalis
