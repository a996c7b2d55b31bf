#include "report/name_set.h"

#include <functional>

namespace tervalis {

namespace {

std::uint64_t hash_of(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

void name_set::clear() {
  slots_.clear();
  names_.clear();
  count_ = 0;
}

std::size_t name_set::index_for(std::string_view name, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
    const slot& candidate = slots_[index];
    if (candidate.length == no_name) return index;
    if (candidate.hash == hash && candidate.length == name.size() &&
        std::string_view(names_).substr(candidate.offset, candidate.length) == name)
      return index;
  }
}

void name_set::grow() {
  std::vector<slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const slot& entry : old) {
    if (entry.length == no_name) continue;
    std::size_t index = entry.hash & mask;
    while (slots_[index].length != no_name) index = (index + 1) & mask;
    slots_[index] = entry;
  }
}

void name_set::insert(std::string_view name) {
  // At most half the slots in use keeps the probes short.
  if (2 * (count_ + 1) > slots_.size()) grow();
  const std::uint64_t hash = hash_of(name);
  slot& place = slots_[index_for(name, hash)];
  if (place.length != no_name) return;
  place = slot{hash, names_.size(), name.size()};
  names_.append(name);
  ++count_;
}

bool name_set::contains(std::string_view name) const {
  return !slots_.empty() && slots_[index_for(name, hash_of(name))].length != no_name;
}

}  // namespace tervalis
