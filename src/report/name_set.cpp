#include "report/name_set.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "errors/dos_error.h"

namespace tervalis {

namespace {

std::uint64_t hash_of(std::string_view name) { return std::hash<std::string_view>{}(name); }

// The slot where the probe for `hash` starts: the low half of the hash
// scaled to the table's size, which need not be a power of two.
std::size_t first_slot(std::uint64_t hash, std::size_t slot_count) {
  return static_cast<std::size_t>((hash & 0xFFFFFFFFu) * slot_count >> 32);
}

std::uint32_t tag_of(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

constexpr std::size_t largest_offset = std::numeric_limits<std::uint32_t>::max();

}  // namespace

void name_set::clear() {
  // Given back, not just emptied: a list loaded again may be far smaller.
  std::string().swap(names_);
  std::vector<std::uint32_t>().swap(ends_);
  std::vector<slot>().swap(slots_);
  table_built_ = true;
}

void name_set::reserve(std::size_t bytes) { names_.reserve(std::min(bytes, largest_offset)); }

void name_set::insert(std::string_view name) {
  if (names_.size() + name.size() > largest_offset || ends_.size() + 1 >= largest_offset)
    raise_error(out_of_string_space);
  names_.append(name);
  ends_.push_back(static_cast<std::uint32_t>(names_.size()));
  table_built_ = false;
}

std::string_view name_set::name_at(std::size_t index) const {
  const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(names_).substr(begin, ends_[index] - begin);
}

void name_set::build_table() const {
  table_built_ = true;
  // At most two thirds of the slots in use keeps the probes short.
  std::vector<slot>(ends_.size() + ends_.size() / 2 + 1).swap(slots_);
  const std::size_t slot_count = slots_.size();
  for (std::size_t index = 0; index < ends_.size(); ++index) {
    const std::string_view name = name_at(index);
    const std::uint64_t hash = hash_of(name);
    const std::uint32_t tag = tag_of(hash);
    std::size_t position = first_slot(hash, slot_count);
    for (;; position = position + 1 == slot_count ? 0 : position + 1) {
      const slot& taken = slots_[position];
      if (taken.number == 0) {
        slots_[position] = slot{tag, static_cast<std::uint32_t>(index + 1)};
        break;
      }
      if (taken.tag == tag && name_at(taken.number - 1) == name) break;  // held already
    }
  }
}

bool name_set::contains(std::string_view name) const {
  if (!table_built_) build_table();
  if (ends_.empty()) return false;
  const std::uint64_t hash = hash_of(name);
  const std::uint32_t tag = tag_of(hash);
  const std::size_t slot_count = slots_.size();
  for (std::size_t position = first_slot(hash, slot_count);; position = position + 1 == slot_count ? 0 : position + 1) {
    const slot& taken = slots_[position];
    if (taken.number == 0) return false;
    if (taken.tag == tag && name_at(taken.number - 1) == name) return true;
  }
}

}  // namespace tervalis
