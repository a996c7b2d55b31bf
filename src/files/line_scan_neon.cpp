#include "files/line_scan_neon.h"

#if defined(__aarch64__)

#include <arm_neon.h>

namespace tervalis {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the bit and nibble masks take byte 0 as the lowest");

namespace {

constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t end_of_file_mark = 26;

const std::uint8_t* as_bytes(const char* bytes) { return reinterpret_cast<const std::uint8_t*>(bytes); }

// Four bits per byte of a comparison's result (bytes all ones or zero),
// nibble i for byte i: narrowing each 16-bit pair by four bits keeps half
// of each byte.
inline std::uint64_t nibbles_of(uint8x16_t matches) {
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(matches), 4)), 0);
}

// One bit per byte of four comparisons' results, bit i for byte i of the
// 64: each byte keeps the bit of its place among eight, and pairwise sums
// fold sixteen bytes into two. Gives the 16 bytes whose low half is the
// bits of `first`, the high half those of `second`.
inline uint8x16_t bits_of_pair(uint8x16x4_t first, uint8x16x4_t second) {
  static constexpr std::uint8_t places[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t place = vld1q_u8(places);
  auto folded = [&](uint8x16x4_t matches) {
    return vpaddq_u8(vpaddq_u8(vandq_u8(matches.val[0], place), vandq_u8(matches.val[1], place)),
                     vpaddq_u8(vandq_u8(matches.val[2], place), vandq_u8(matches.val[3], place)));
  };
  return vpaddq_u8(folded(first), folded(second));
}

// A byte of all ones for each of the 64 bytes of `chunk` that is `byte`,
// zero for the others; up_to_26 likewise for the bytes 0 to 26.
inline uint8x16x4_t equal_to(uint8x16x4_t chunk, std::uint8_t byte) {
  const uint8x16_t wanted = vdupq_n_u8(byte);
  return {{vceqq_u8(chunk.val[0], wanted), vceqq_u8(chunk.val[1], wanted), vceqq_u8(chunk.val[2], wanted),
           vceqq_u8(chunk.val[3], wanted)}};
}

inline uint8x16x4_t up_to_26(uint8x16x4_t chunk) {
  const uint8x16_t mark = vdupq_n_u8(end_of_file_mark);
  return {{vcleq_u8(chunk.val[0], mark), vcleq_u8(chunk.val[1], mark), vcleq_u8(chunk.val[2], mark),
           vcleq_u8(chunk.val[3], mark)}};
}

bool is_special_byte(char byte) {
  return byte == carriage_return || byte == line_feed || byte == end_of_file_mark || byte == '\0';
}

// All ones for the bytes line reading stops at (NUL, LF, CR and 26), zero
// for the others: a table lookup gives zero from index 32 on.
inline uint8x16_t special_bytes_of(uint8x16_t chunk) {
  static constexpr std::uint8_t stops[32] = {0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0, 0, 0xff, 0, 0,
                                             0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0, 0, 0,    0, 0};
  return vqtbl2q_u8(vld1q_u8_x2(stops), chunk);
}

// The first stopping byte among the 16 at `position`, or null.
inline const char* first_special_of_16(const char* position, uint8x16_t special) {
  const std::uint64_t nibbles = nibbles_of(special);
  return nibbles == 0 ? nullptr : position + __builtin_ctzll(nibbles) / 4;
}

// Four blocks of common lines taken in one step: true when every control
// byte among the 256 bytes at `bytes` is a CR with its LF right after it
// (the pair may straddle two of the four blocks, not their end) and when
// their line ends fit in `room`; sets how many there are. Reads the byte
// after the 256 too.
//
// Each CR must have an LF right after it and each LF after the first byte
// a CR right before it: then there are at least as many LFs as CRs, and
// when the controls are twice the CRs they are these CRs and LFs alone
// (an LF in the first byte would be one too many).
inline bool take_common_group(const char* bytes, std::int64_t room, std::int64_t& ends) {
  // Counted per byte lane (at most 16 each), summed once at the end.
  uint8x16_t control_counts = vdupq_n_u8(0);
  uint8x16_t return_counts = vdupq_n_u8(0);
  // The CRs without an LF right after them and the LFs without a CR
  // right before them among 16 bytes; counts their controls and CRs.
  auto unpaired_of = [&](uint8x16_t chunk, uint8x16_t following) {
    const uint8x16_t returns = vceqq_u8(chunk, vdupq_n_u8(carriage_return));
    return_counts = vsubq_u8(return_counts, returns);
    control_counts = vsubq_u8(control_counts, vcleq_u8(chunk, vdupq_n_u8(end_of_file_mark)));
    return veorq_u8(returns, vceqq_u8(following, vdupq_n_u8(line_feed)));
  };
  for (unsigned block = 0; block < 4; ++block) {
    const uint8x16x4_t chunk = vld1q_u8_x4(as_bytes(bytes + 64 * block));
    const uint8x16x4_t following = vld1q_u8_x4(as_bytes(bytes + 64 * block + 1));
    const uint8x16_t unpaired =
        vorrq_u8(vorrq_u8(unpaired_of(chunk.val[0], following.val[0]), unpaired_of(chunk.val[1], following.val[1])),
                 vorrq_u8(unpaired_of(chunk.val[2], following.val[2]), unpaired_of(chunk.val[3], following.val[3])));
    // Other lines cost little more than this look at their first block.
    if (nibbles_of(unpaired) != 0) return false;
  }
  if (static_cast<std::uint8_t>(bytes[255]) == carriage_return) return false;
  const std::int64_t return_count = vaddlvq_u8(return_counts);
  if (vaddlvq_u8(control_counts) != 2 * return_count || return_count > room) return false;
  ends = return_count;
  return true;
}

// Where the line after the last CR LF among the 256 bytes at `bytes`
// starts, counted from `bytes`; the bytes hold at least one CR.
inline std::size_t line_start_after_last_end(const char* bytes) {
  for (unsigned part = 16; part-- > 0;) {
    const std::uint64_t returns =
        nibbles_of(vceqq_u8(vld1q_u8(as_bytes(bytes + 16 * part)), vdupq_n_u8(carriage_return)));
    if (returns != 0) return 16 * part + static_cast<std::size_t>(63 - __builtin_clzll(returns)) / 4 + 2;
  }
  return 0;
}

}  // namespace

line_scan_bits line_scan_bits_neon(const char* bytes) {
  const uint8x16x4_t chunk = vld1q_u8_x4(as_bytes(bytes));
  const uint8x16_t controls_and_returns = bits_of_pair(up_to_26(chunk), equal_to(chunk, carriage_return));
  const uint8x16x4_t feeds = equal_to(chunk, line_feed);
  const uint8x16_t line_feeds = bits_of_pair(feeds, feeds);
  const uint64x2_t first = vreinterpretq_u64_u8(controls_and_returns);
  return {vgetq_lane_u64(first, 0), vgetq_lane_u64(first, 1), vgetq_lane_u64(vreinterpretq_u64_u8(line_feeds), 0)};
}

const char* find_special_byte_neon(const char* begin, const char* end) {
  const char* position = begin;
  for (; end - position >= 64; position += 64) {
    const uint8x16x4_t chunk = vld1q_u8_x4(as_bytes(position));
    const uint8x16_t first = special_bytes_of(chunk.val[0]);
    const uint8x16_t second = special_bytes_of(chunk.val[1]);
    const uint8x16_t third = special_bytes_of(chunk.val[2]);
    const uint8x16_t fourth = special_bytes_of(chunk.val[3]);
    if (nibbles_of(vorrq_u8(vorrq_u8(first, second), vorrq_u8(third, fourth))) == 0) continue;
    if (const char* found = first_special_of_16(position, first)) return found;
    if (const char* found = first_special_of_16(position + 16, second)) return found;
    if (const char* found = first_special_of_16(position + 32, third)) return found;
    return first_special_of_16(position + 48, fourth);
  }
  for (; end - position >= 16; position += 16) {
    if (const char* found = first_special_of_16(position, special_bytes_of(vld1q_u8(as_bytes(position))))) return found;
  }
  while (position < end && !is_special_byte(*position)) ++position;
  return position;
}

std::size_t see_common_line_ends_neon(const char* store, std::size_t line_start, std::size_t stored_end,
                                      std::uint16_t* ends, std::size_t most, std::size_t longest) {
  const auto controls_at = [](const char* bytes) {
    const uint8x16x4_t chunk = vld1q_u8_x4(as_bytes(bytes));
    const uint8x16x4_t controls = up_to_26(chunk);
    return vgetq_lane_u64(vreinterpretq_u64_u8(bits_of_pair(controls, controls)), 0);
  };
  return see_common_line_ends_in_blocks(controls_at, store, line_start, stored_end, ends, most, longest);
}

common_blocks take_common_blocks_neon(const char* store, std::size_t block, std::size_t stored_end,
                                      std::size_t line_start, std::int64_t most, std::size_t longest) {
  common_blocks run{block, line_start, 0};
  if (line_start > block) return run;
  // No line can be too long while a group ends within `longest` bytes of
  // the line's start. Where the last line starts is worked out once the
  // groups end: till then the start of the last group with a line end
  // stands for it (no later than it, so no line is let through too long).
  std::int64_t ends = 0;
  bool any_ends = false;
  std::size_t line_start_at_most = run.line_start;
  while (run.taken < most && run.block + 256 < stored_end && run.block + 256 - line_start_at_most <= longest &&
         take_common_group(store + run.block, most - run.taken, ends)) {
    run.taken += ends;
    if (ends != 0) {
      any_ends = true;
      line_start_at_most = run.block;
    }
    run.block += 256;
  }
  if (any_ends) run.line_start = line_start_at_most + line_start_after_last_end(store + line_start_at_most);
  return run;
}

}  // namespace tervalis

#endif
