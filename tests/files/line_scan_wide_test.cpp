#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/line_scan_forms.h"

#if defined(__aarch64__)
#include "files/line_scan_neon.h"
#else
#include "files/line_scan_avx2.h"
#endif

namespace tervalis {
namespace {

// A wide form of the line-end scanner, as the tests below take it.
struct wide_scanner {
  const char* name;
  bool (*runs_here)();
  line_scan_bits (*bits)(const char* bytes);
  const char* (*find_special_byte)(const char* begin, const char* end);
  common_blocks (*take_common_blocks)(const char* store, std::size_t block, std::size_t stored_end,
                                      std::size_t line_start, std::int64_t most, std::size_t longest);
  // Whether it takes a run starting in the middle of the block whose
  // start is given; without, it leaves that block to its caller.
  bool takes_from_inside_a_block;
  std::size_t (*see_common_line_ends)(const char* store, std::size_t line_start, std::size_t stored_end,
                                      std::uint16_t* ends, std::size_t most, std::size_t longest);
};

// Every wide form built for this processor's kind.
const wide_scanner wide_scanners[] = {
#if defined(__aarch64__)
    {"Neon", processor_has_wide_scan, line_scan_bits_neon, find_special_byte_neon, take_common_blocks_neon, false,
     see_common_line_ends_neon},
#else
    {"Avx2", processor_has_avx2, line_scan_bits_avx2, find_special_byte_avx2, take_common_blocks_avx2, true,
     see_common_line_ends_avx2},
#endif
};

// Named by its name in a failure's message.
void PrintTo(const wide_scanner& scanner, std::ostream* out) { *out << scanner.name; }

class LineScanWide : public ::testing::TestWithParam<wide_scanner> {
 protected:
  void SetUp() override {
    if (!GetParam().runs_here()) GTEST_SKIP() << "this processor does not run the " << GetParam().name << " form";
  }
};

INSTANTIATE_TEST_SUITE_P(EveryWideForm, LineScanWide, ::testing::ValuesIn(wide_scanners),
                         [](const ::testing::TestParamInfo<wide_scanner>& info) { return info.param.name; });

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

TEST_P(LineScanWide, GivesTheBitsOfEveryByteAsOneByOne) {
  const wide_scanner& scanner = GetParam();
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
    const line_scan_bits wide = scanner.bits(block);
    const line_scan_bits model = bits_one_by_one(block);
    ASSERT_EQ(wide.controls, model.controls) << "round " << round;
    ASSERT_EQ(wide.carriage_returns, model.carriage_returns) << "round " << round;
    ASSERT_EQ(wide.line_feeds, model.line_feeds) << "round " << round;
    // The first CR, LF, NUL or 26 from a random start, the tail shorter
    // than a step included.
    const char* begin = block + random() % 64;
    const char* first = begin;
    while (first < block + 64 && *first != 13 && *first != 10 && *first != 26 && *first != 0) ++first;
    ASSERT_EQ(scanner.find_special_byte(begin, block + 64), first) << "round " << round;
  }
}

// The first stopping byte of long stretches: after plain bytes of every
// length up to a few steps, with none at all, and where a tab or another
// control byte comes first (looked at and passed).
TEST_P(LineScanWide, FindsTheFirstStoppingByteAfterAnyRunOfPlainBytes) {
  const wide_scanner& scanner = GetParam();
  using namespace std::string_literals;
  const std::array<std::string, 6> stops = {"\r"s, "\n"s, "\0"s, "\x1a"s, "\t\r"s, "\x1b\x19\x0b\n"s};
  for (const std::string& stop : stops) {
    for (std::size_t plain = 0; plain <= 300; ++plain) {
      for (std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{70}}) {
        const std::string bytes = std::string(plain, 'x') + stop + std::string(after, 'y');
        const char* begin = bytes.data();
        const char* end = begin + bytes.size();
        const std::size_t expected = plain + stop.size() - 1;
        EXPECT_EQ(scanner.find_special_byte(begin, end) - begin, static_cast<std::ptrdiff_t>(expected))
            << ::testing::PrintToString(stop) << " after " << plain;
        // Cut before the stop: nothing is found, the end is given.
        EXPECT_EQ(scanner.find_special_byte(begin, begin + expected), begin + expected)
            << ::testing::PrintToString(stop) << " after " << plain;
      }
    }
  }
}

// Whether [start, start + taken lines) of `bytes` are lines of bytes above
// 26, each ended by CR LF and no longer than `longest`, ending at `end`.
bool are_common_lines(const std::string& bytes, std::size_t start, std::int64_t taken, std::size_t end,
                      std::size_t longest) {
  std::size_t at = start;
  for (std::int64_t line = 0; line < taken; ++line) {
    const std::size_t line_start = at;
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) > 26) ++at;
    if (at + 1 >= bytes.size() || bytes[at] != 13 || bytes[at + 1] != 10 || at - line_start > longest) return false;
    at += 2;
  }
  return at == end;
}

TEST_P(LineScanWide, TakesOnlyWholeCommonLines) {
  const wide_scanner& scanner = GetParam();
  std::mt19937_64 random(31);
  // One odd byte sequence dropped into lines of plain text: each stops the
  // run in its own way, at any offset from a block's or a group's start.
  using namespace std::string_literals;
  const std::array<std::string, 9> odd = {"\n"s, "\r"s, "\r\r\n"s, "\0"s, "\x1a"s, "\t"s, "\n\r"s, ""s, "\r\n\n"s};
  std::int64_t taken_in_all = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    while (bytes.size() < 2048) {
      bytes.append(random() % 90, 'x');
      bytes.append("\r\n");
    }
    const std::string& inserted = odd[random() % odd.size()];
    bytes.insert(random() % bytes.size(), inserted);
    // A line start somewhere; the block that holds it, or as often the
    // next one when the line reaches it.
    std::size_t line_start = 0;
    for (std::size_t skips = random() % 8; skips > 0; --skips) line_start = bytes.find("\r\n", line_start) + 2;
    std::size_t block = line_start - line_start % 64;
    const std::size_t next_block = block + 64;
    if ((random() & 1) != 0 && line_start > block && next_block < bytes.size() &&
        std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(line_start),
                    bytes.begin() + static_cast<std::ptrdiff_t>(next_block),
                    [](char byte) { return static_cast<unsigned char>(byte) > 26; }))
      block = next_block;
    const std::int64_t most = random() % 4 == 0 ? static_cast<std::int64_t>(random() % 40) : 1000000;
    const std::size_t longest = random() % 4 == 0 ? 60 : 32767;
    const common_blocks run = scanner.take_common_blocks(bytes.data(), block, bytes.size(), line_start, most, longest);
    ASSERT_LE(run.taken, most) << "round " << round;
    ASSERT_TRUE(are_common_lines(bytes, line_start, run.taken, run.line_start, longest)) << "round " << round;
    // The caller goes on byte by byte from the block returned.
    ASSERT_LE(run.line_start, run.block + (run.taken > 0 ? 0 : 64)) << "round " << round;
    ASSERT_LE(run.block, bytes.size()) << "round " << round;
    ASSERT_GE(run.block, block) << "round " << round;
    ASSERT_EQ(run.block % 64, 0u) << "round " << round;
    if (!scanner.takes_from_inside_a_block && line_start > block) {
      ASSERT_EQ(run.taken, 0) << "round " << round;
    }
    taken_in_all += run.taken;
  }
  // The rounds take lines at all (a form that took none would pass the
  // rest).
  EXPECT_GT(taken_in_all, 20000);
}

// Where the common lines from `line_start` on end, line by line: each
// line's first CR, LF, NUL or 26 must be a CR with an LF right after it,
// no further than `longest` from the line's start and in a 64-byte block
// that lies, with a byte after it, among the bytes.
std::vector<std::uint16_t> common_line_ends_one_by_one(const std::string& bytes, std::size_t line_start,
                                                       std::size_t most, std::size_t longest) {
  const std::size_t blocks_end = (bytes.size() - 1) / 64 * 64;
  std::vector<std::uint16_t> ends;
  while (ends.size() < most) {
    std::size_t at = line_start;
    while (at < bytes.size() && bytes[at] != 13 && bytes[at] != 10 && bytes[at] != 0 && bytes[at] != 26) ++at;
    if (at >= blocks_end || at + 1 >= bytes.size() || bytes[at] != 13 || bytes[at + 1] != 10 ||
        at - line_start > longest)
      break;
    ends.push_back(static_cast<std::uint16_t>(at));
    line_start = at + 2;
  }
  return ends;
}

TEST_P(LineScanWide, SeesTheCommonLineEndsLineByLineReadingFinds) {
  const wide_scanner& scanner = GetParam();
  std::mt19937_64 random(47);
  using namespace std::string_literals;
  const std::array<std::string, 10> odd = {"\n"s, "\r"s,   "\r\r\n"s, "\0"s,     "\x1a"s,
                                           "\t"s, "\n\r"s, "\t\t"s,   "\r\n\n"s, "\r\n\r\n"s};
  std::size_t seen_in_all = 0;
  for (int round = 0; round < 20000; ++round) {
    // Lines of every length about a block's, now and then an odd byte
    // sequence among them; the bytes end anywhere, in a line or a block.
    std::string bytes;
    const std::size_t size = 64 + random() % 2048;
    while (bytes.size() < size) {
      if (random() % 8 == 0) bytes += odd[random() % odd.size()];
      bytes.append(random() % 140, 'x');
      bytes.append("\r\n");
    }
    bytes.resize(size);
    std::size_t line_start = 0;
    for (std::size_t skips = random() % 8; skips > 0; --skips) {
      const std::size_t end = bytes.find("\r\n", line_start);
      if (end == std::string::npos || end + 2 >= bytes.size()) break;
      line_start = end + 2;
    }
    if (bytes[line_start] == 26) continue;
    const std::size_t most = random() % 4 == 0 ? 1 + random() % 10 : 64;
    const std::size_t longest = random() % 4 == 0 ? 50 : 32767;
    std::array<std::uint16_t, 64> ends{};
    const std::size_t seen =
        scanner.see_common_line_ends(bytes.data(), line_start, bytes.size(), ends.data(), most, longest);
    ASSERT_EQ(std::vector<std::uint16_t>(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(seen)),
              common_line_ends_one_by_one(bytes, line_start, most, longest))
        << "round " << round;
    seen_in_all += seen;
  }
  // The rounds see lines at all.
  EXPECT_GT(seen_in_all, 20000u);
}

TEST(LineScanForms, TheChoiceFollowsTheProcessor) {
  choose_line_scan(line_scan_form::sixteen_bytes);
  EXPECT_FALSE(line_scan_uses_wide());
  choose_line_scan(line_scan_form::wide);
  EXPECT_EQ(line_scan_uses_wide(), processor_has_wide_scan());
  choose_line_scan(line_scan_form::automatic);
  EXPECT_EQ(line_scan_uses_wide(), processor_has_wide_scan());
}

}  // namespace
}  // namespace tervalis
