// A set of names (byte strings, compared byte for byte) for many lookups.
// The names lie one after another in one buffer, found through an open
// table of their hashes: a lookup touches a slot and the bytes of one name,
// not a chain of nodes allocated one by one. Every exclusion test comes
// right after a system call, with the caches cold, and there are hundreds of
// thousands of them.
#ifndef TERVALIS_REPORT_NAME_SET_H
#define TERVALIS_REPORT_NAME_SET_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervalis {

class name_set {
 public:
  void clear();
  // Adds `name` unless the set holds it already.
  void insert(std::string_view name);
  bool contains(std::string_view name) const;

 private:
  static constexpr std::size_t no_name = ~std::size_t{0};  // a free slot
  struct slot {
    std::uint64_t hash = 0;
    std::size_t offset = 0;  // of the name's bytes in names_
    std::size_t length = no_name;
  };

  // The slot holding `name`, or the free slot where it belongs.
  std::size_t index_for(std::string_view name, std::uint64_t hash) const;
  void grow();

  std::vector<slot> slots_;
  std::string names_;
  std::size_t count_ = 0;
};

}  // namespace tervalis

#endif
