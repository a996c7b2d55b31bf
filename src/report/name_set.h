// A set of names (byte strings, compared byte for byte) for many lookups.
//
// The names lie one after another in one buffer, each found by its 32-bit
// end offset; an open table of name numbers and hash tags is built once, at
// the first lookup after names were added, sized from their count. So the
// set takes little more than the names' own bytes (about 1.6 times a file
// of short names with their line ends), grows in no jumps while names are
// added, and a lookup touches a slot and the bytes of one name.
//
// Errors: 14 (out of string space) when the names pass 4 GiB or 4 billion.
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
  // Room for names of `bytes` bytes in all, asked for at once.
  void reserve(std::size_t bytes);
  // Adds `name` (adding one twice changes no answer).
  void insert(std::string_view name);
  bool contains(std::string_view name) const;

 private:
  struct slot {
    std::uint32_t tag = 0;     // the high half of the name's hash
    std::uint32_t number = 0;  // the name's index plus 1; 0: a free slot
  };

  std::string_view name_at(std::size_t index) const;
  void build_table() const;

  std::string names_;
  std::vector<std::uint32_t> ends_;  // where each name's bytes end in names_
  mutable std::vector<slot> slots_;
  mutable bool table_built_ = true;
};

}  // namespace tervalis

#endif
