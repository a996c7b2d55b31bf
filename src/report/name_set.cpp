#include "report/name_set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "errors/dos_error.h"
#include "os/memory_advice.h"
#include "values/text.h"

namespace tervalis {

namespace {

constexpr std::uint64_t every_byte = 0x0101010101010101u;

// The eight bytes of `word` with a-z made A-Z, all at once: a byte is a
// lower-case letter when its low seven bits reach 'a' and do not pass 'z'
// and its high bit is clear; then its 0x20 bit goes.
std::uint64_t upper_cased_word(std::uint64_t word) {
  const std::uint64_t low_bits = word & (0x7Fu * every_byte);
  const std::uint64_t from_a = low_bits + (0x80u - 'a') * every_byte;
  const std::uint64_t past_z = low_bits + (0x80u - 'z' - 1) * every_byte;
  const std::uint64_t lower_case = from_a & ~past_z & ~word & (0x80u * every_byte);
  return word ^ (lower_case >> 2);
}

// Up to eight bytes from `bytes`, the missing ones zero.
std::uint64_t word_at(const char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  if (count >= 8) {
    std::memcpy(&word, bytes, 8);
  } else if (count >= 4) {
    // Two loads that overlap in the middle: no byte beyond the name is read.
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::memcpy(&low, bytes, 4);
    std::memcpy(&high, bytes + count - 4, 4);
    if constexpr (std::endian::native == std::endian::big) {
      low = __builtin_bswap32(low);
      high = __builtin_bswap32(high);
    }
    word = low | std::uint64_t{high} << (8 * (count - 4));
  } else if (count > 0) {
    const auto byte_at = [bytes](std::size_t at) { return std::uint64_t{static_cast<unsigned char>(bytes[at])}; };
    word = byte_at(0) | byte_at(count / 2) << (8 * (count / 2)) | byte_at(count - 1) << (8 * (count - 1));
  }
  return word;
}

// The same hash for a name whatever the case of its a-z, so that the
// upper-cased names of the set are found from a name as written: each
// byte's 0x20 bit is set first, which makes A-Z a-z (and a few other
// bytes their neighbours: only the compare tells such names apart).
[[gnu::always_inline]] inline std::uint32_t hash_of(std::string_view name) {
  constexpr std::uint64_t case_bits = 0x20u * every_byte;
  const char* at = name.data();
  std::size_t left = name.size();
  std::uint64_t hash = left * 0x9E3779B97F4A7C15u;
  const auto mix_in = [&hash](std::uint64_t word) {
    hash = (hash ^ (word | case_bits)) * 0xBF58476D1CE4E5B9u;
    hash ^= hash >> 31;
  };
  const auto word_of_8 = [](const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
  };
  if (left >= 8) {
    for (; left > 8; left -= 8, at += 8) mix_in(word_of_8(at));
    // The last eight bytes, some of them mixed in already when fewer
    // were left: one load, however many.
    mix_in(word_of_8(at + left - 8));
  } else if (left > 0) {
    mix_in(word_at(at, left));
  }
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDu;
  hash ^= hash >> 33;
  return static_cast<std::uint32_t>(hash);
}

// Whether `held` is `name` with its a-z upper-cased.
bool equals_upper_cased(std::string_view held, std::string_view name) {
  if (held.size() != name.size()) return false;
  for (std::size_t at = 0; at < name.size(); at += 8) {
    const std::size_t count = name.size() - at;
    if (word_at(held.data() + at, count) != upper_cased_word(word_at(name.data() + at, count))) return false;
  }
  return true;
}

// The slot where the probe for `hash` starts: the hash scaled to the
// table's size, so that moving to a larger table needs no name again.
std::size_t first_slot(std::uint32_t hash, std::size_t slot_count) {
  return static_cast<std::size_t>(std::uint64_t{hash} * slot_count >> 32);
}

std::size_t following(std::size_t position, std::size_t slot_count) {
  return position + 1 == slot_count ? 0 : position + 1;
}

constexpr std::size_t largest_offset = std::numeric_limits<std::uint32_t>::max() - 1;
constexpr unsigned char long_name_mark = 255;
constexpr std::size_t first_slot_count = 1024;
constexpr std::size_t huge_table_bytes = std::size_t{4} << 20;
constexpr std::size_t roomy_table_bytes = std::size_t{1} << 20;
// The presence map: sixteen bits a name or more, within what the
// second-level cache keeps beside the streamed inputs; none for a set too
// large for that (about 131,000 names on), where too many bits would be
// set for the map to pay.
constexpr std::size_t present_bits_per_name = 16;
constexpr std::size_t most_present_bits = std::size_t{256} << 13;

}  // namespace

void name_set::clear() {
  // Given back, not just emptied: a list loaded again may be far smaller.
  std::string().swap(names_);
  std::vector<slot>().swap(slots_);
  pending_count_ = 0;
  oldest_pending_ = 0;
  count_ = 0;
  std::vector<std::uint64_t>().swap(present_);
  present_mask_ = 0;
  settled_ = true;
  expected_bytes_ = 0;
  sized_from_expectation_ = false;
}

void name_set::reserve(std::size_t bytes) {
  expected_bytes_ = bytes;
  names_.reserve(std::min(bytes, largest_offset));
}

std::string_view name_set::name_at(std::uint32_t offset) const {
  const char* at = names_.data() + offset - 1;
  std::size_t length = static_cast<unsigned char>(*at++);
  if (length == long_name_mark) {
    std::uint32_t long_length = 0;
    std::memcpy(&long_length, at, sizeof long_length);
    length = long_length;
    at += sizeof long_length;
  }
  return std::string_view(at, length);
}

void name_set::move_to_slots(std::size_t slot_count) const {
  std::vector<slot> moved;
  moved.reserve(slot_count);
  // Slots are taken at random: beyond some megabytes, a lookup would miss
  // the address cache every time with small pages.
  if (slot_count * sizeof(slot) >= huge_table_bytes) advise_huge_pages(moved.data(), slot_count * sizeof(slot));
  moved.resize(slot_count);
  for (const slot& held : slots_) {
    if (held.offset == 0) continue;
    std::size_t position = first_slot(held.hash, slot_count);
    while (moved[position].offset != 0) position = following(position, slot_count);
    moved[position] = held;
  }
  slots_.swap(moved);
}

void name_set::make_room_for_one_more() const {
  // At most three quarters of the slots in use keeps the probes short.
  if ((count_ + 1) * 4 <= slots_.size() * 3) return;
  std::size_t slot_count = std::max(slots_.size() * 2, first_slot_count);
  // Once some names are in, the expected bytes tell about how many follow:
  // the table takes its size for all of them at once.
  if (expected_bytes_ > 0 && count_ > 0 && !sized_from_expectation_) {
    sized_from_expectation_ = true;
    // A name takes its bytes and a length byte here, its bytes and a line
    // end in the file.
    const std::size_t bytes_per_name = names_.size() / count_ + 1;
    const std::size_t expected_names = expected_bytes_ / bytes_per_name;
    // A table that stays small takes twice the slots: a lookup that finds
    // nothing (the usual one) then ends after fewer probes, for little
    // memory. Larger ones keep to one and a half.
    const bool small = expected_names * 2 * sizeof(slot) <= roomy_table_bytes;
    slot_count = std::max(slot_count, small ? expected_names * 2 : expected_names + expected_names / 2);
  }
  if (slot_count > largest_offset) raise_error(out_of_string_space);
  move_to_slots(slot_count);
}

void name_set::mark_present() const {
  present_.clear();
  present_mask_ = 0;
  std::size_t bit_count = 64;
  while (bit_count < count_ * present_bits_per_name && bit_count < most_present_bits) bit_count *= 2;
  if (count_ == 0 || count_ * present_bits_per_name > bit_count) return;
  present_.assign(bit_count / 64, 0);
  present_mask_ = static_cast<std::uint32_t>(bit_count - 1);
  for (const slot& held : slots_) {
    if (held.offset == 0) continue;
    const std::uint32_t bit = held.hash & present_mask_;
    present_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
}

void name_set::settle() const {
  if (pending_count_ != 0) place_pending();
  mark_present();
  settled_ = true;
}

bool name_set::surely_absent(std::uint32_t hash) const {
  if (!settled_ || present_mask_ == 0) return false;
  const std::uint32_t bit = hash & present_mask_;
  return (present_[bit / 64] >> (bit % 64) & 1) == 0;
}

template <bool upper_cased>
bool name_set::holds(std::string_view name, std::uint32_t hash) const {
  if (!settled_) settle();
  const std::size_t slot_count = slots_.size();
  if (slot_count == 0) return false;
  if (surely_absent(hash)) return false;
  // Most probes end at a free slot or another hash: the names are compared
  // apart from the loop, which stays short.
  for (std::size_t position = first_slot(hash, slot_count);; position = following(position, slot_count)) {
    const slot taken = slots_[position];
    if (taken.offset == 0) return false;
    if (taken.hash == hash && holds_at<upper_cased>(taken.offset, name)) return true;
  }
}

template <bool upper_cased>
bool name_set::holds_at(std::uint32_t offset, std::string_view name) const {
  const std::string_view held = name_at(offset);
  return upper_cased ? equals_upper_cased(held, name) : held == name;
}

// Takes a slot for the name, unless the same bytes hold one already (its
// own bytes then stay unused).
void name_set::place(slot name) const {
  make_room_for_one_more();
  const std::size_t slot_count = slots_.size();
  const std::string_view bytes = name_at(name.offset);
  std::size_t position = first_slot(name.hash, slot_count);
  for (; slots_[position].offset != 0; position = following(position, slot_count)) {
    const slot& taken = slots_[position];
    if (taken.hash == name.hash && name_at(taken.offset) == bytes) return;
  }
  slots_[position] = name;
  ++count_;
}

void name_set::place_pending() const {
  for (std::size_t index = 0; index < pending_count_; ++index) place(pending_[index]);
  pending_count_ = 0;
  oldest_pending_ = 0;
}

template <bool upper_cased>
void name_set::add(std::string_view name) {
  const std::size_t length_bytes = name.size() < long_name_mark ? 1 : 1 + sizeof(std::uint32_t);
  if (names_.size() + length_bytes + name.size() > largest_offset) raise_error(out_of_string_space);
  const auto offset = static_cast<std::uint32_t>(names_.size() + 1);
  if (length_bytes == 1) {
    names_.push_back(static_cast<char>(name.size()));
  } else {
    const auto long_length = static_cast<std::uint32_t>(name.size());
    names_.push_back(static_cast<char>(long_name_mark));
    names_.append(reinterpret_cast<const char*>(&long_length), sizeof long_length);
  }
  const std::size_t start = names_.size();
  names_.append(name);
  if constexpr (upper_cased) {
    std::size_t at = start;
    for (; at + 8 <= names_.size(); at += 8) {
      std::uint64_t word;
      std::memcpy(&word, names_.data() + at, 8);
      word = upper_cased_word(word);
      std::memcpy(names_.data() + at, &word, 8);
    }
    for (; at < names_.size(); ++at) names_[at] = upper_case_byte(names_[at]);
  }

  settled_ = false;
  const std::uint32_t hash = hash_of(name);
  if (!slots_.empty()) __builtin_prefetch(&slots_[first_slot(hash, slots_.size())]);
  // The oldest pending name, fetched most names ago, gives its place.
  if (pending_count_ < most_pending) {
    pending_[pending_count_++] = slot{hash, offset};
    return;
  }
  place(pending_[oldest_pending_]);
  pending_[oldest_pending_] = slot{hash, offset};
  oldest_pending_ = (oldest_pending_ + 1) % most_pending;
}

void name_set::insert(std::string_view name) { add<false>(name); }

void name_set::insert_upper_cased(std::string_view name) { add<true>(name); }

// Most names looked up are not in the set: the map tells so before any
// probe, which takes the registers a call must keep.
bool name_set::contains(std::string_view name) const {
  const std::uint32_t hash = hash_of(name);
  return !surely_absent(hash) && holds<false>(name, hash);
}

bool name_set::contains_upper_cased(std::string_view name) const {
  const std::uint32_t hash = hash_of(name);
  return !surely_absent(hash) && holds<true>(name, hash);
}

}  // namespace tervalis
