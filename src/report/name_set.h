// A set of names (byte strings) for many lookups, compared byte for byte or
// with a-z taken as A-Z.
//
// The names lie one after another in one buffer, each behind its length
// (one byte, or five for 255 bytes and more). An open table of (hash,
// offset) pairs is filled as the names are added: each name is hashed
// while its bytes are at hand, its slot fetched a few names ahead, and one
// already held takes no slot again.
// The table is sized at once from the expected bytes (reserve) and the
// names seen so far, and doubles only when that was too small, moving the
// pairs without reading the names again: one and a half slots a name (two
// while the table stays within 1 MiB). So the set takes about 1.4 times a
// file of short names with their line ends, and a lookup touches a slot and
// the bytes of one name.
// Before the table, a lookup asks a small map of one bit per hash value
// (up to 256 KiB, built at the first lookup after names were added): most
// names looked up are not in the set, and the map stays in the cache while
// the table, touched once per lookup at random, does not.
//
// Errors: 14 (out of string space) when the names pass 4 GiB.
#ifndef TERVALIS_REPORT_NAME_SET_H
#define TERVALIS_REPORT_NAME_SET_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervalis {

class name_set {
 public:
  void clear();
  // Room for names of `bytes` bytes in all (with a line end each, as a
  // file of them holds), asked for at once.
  void reserve(std::size_t bytes);
  // Adds `name` (adding one twice changes no answer).
  void insert(std::string_view name);
  // Adds `name` with a-z upper-cased, for contains_upper_cased.
  void insert_upper_cased(std::string_view name);
  bool contains(std::string_view name) const;
  // Whether the set holds `name` with its a-z upper-cased; no copy made.
  bool contains_upper_cased(std::string_view name) const;

 private:
  struct slot {
    std::uint32_t hash = 0;    // the name's hash, folded to 32 bits
    std::uint32_t offset = 0;  // where its length starts in names_, plus 1; 0: a free slot
  };

  template <bool upper_cased>
  void add(std::string_view name);
  // True when the presence map, made and up to date, has no bit for `hash`.
  bool surely_absent(std::uint32_t hash) const;
  template <bool upper_cased>
  [[gnu::noinline]] bool holds(std::string_view name, std::uint32_t hash) const;
  template <bool upper_cased>
  [[gnu::noinline]] bool holds_at(std::uint32_t offset, std::string_view name) const;
  std::string_view name_at(std::uint32_t offset) const;
  void place(slot name) const;
  void place_pending() const;
  void make_room_for_one_more() const;
  void move_to_slots(std::size_t slot_count) const;
  void settle() const;
  void mark_present() const;

  std::string names_;
  // Names added whose slot is not yet taken: their slots are fetched ahead
  // into the cache while the next names are read.
  static constexpr std::size_t most_pending = 8;
  mutable std::array<slot, most_pending> pending_{};
  mutable std::size_t pending_count_ = 0;
  mutable std::size_t oldest_pending_ = 0;
  mutable std::vector<slot> slots_;
  mutable std::size_t count_ = 0;  // in slots_
  // One bit per value of the hash's low bits, set where a name in the set
  // has them; empty when the set is too large for the map to tell much.
  mutable std::vector<std::uint64_t> present_;
  mutable std::uint32_t present_mask_ = 0;  // low bits of the hash that pick the bit
  mutable bool settled_ = true;             // no name added since present_ was made
  std::size_t expected_bytes_ = 0;
  mutable bool sized_from_expectation_ = false;
};

}  // namespace tervalis

#endif
