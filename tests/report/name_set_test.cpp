#include "report/name_set.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tervalis {
namespace {

TEST(NameSet, HoldsExactlyTheNamesInserted) {
  name_set names;
  EXPECT_FALSE(names.contains(""));
  // Enough names to make the table grow several times, each a prefix or an
  // extension of others.
  std::vector<std::string> inserted;
  for (int number = 0; number < 5000; ++number) inserted.push_back("COMP.LANG." + std::to_string(number));
  inserted.push_back("");
  inserted.push_back(std::string("A\0B", 3));
  for (const std::string& name : inserted) names.insert(name);
  for (const std::string& name : inserted) names.insert(name);  // again: no change
  for (const std::string& name : inserted) EXPECT_TRUE(names.contains(name)) << name;

  const std::string absent[] = {"COMP.LANG.",           "COMP.LANG.5000",      "comp.lang.1",
                                "COMP.LANG.1 ",         std::string("A\0", 2), "A",
                                std::string("A\0BC", 4)};
  for (const std::string& name : absent) EXPECT_FALSE(names.contains(name)) << name;

  names.clear();
  EXPECT_FALSE(names.contains("COMP.LANG.1"));
  EXPECT_FALSE(names.contains(""));
  names.insert("REC.ARTS");
  EXPECT_TRUE(names.contains("REC.ARTS"));
  EXPECT_FALSE(names.contains("COMP.LANG.1"));
}

TEST(NameSet, UpperCasedNamesAreFoundAsWritten) {
  name_set names;
  // Sized from a file of names with line ends: the table takes its size
  // once the first names tell their length, and grows when that was short.
  names.reserve(64);
  std::vector<std::string> inserted;
  for (int number = 0; number < 20000; ++number) inserted.push_back("Comp.Lang." + std::to_string(number));
  inserted.push_back("");
  inserted.push_back(std::string(300, 'q'));  // longer than a one-byte length
  inserted.push_back("\x8Erger z{@`");        // only a-z fold; code page 437 letters and neighbours do not
  for (const std::string& name : inserted) names.insert_upper_cased(name);
  for (const std::string& name : inserted) {
    EXPECT_TRUE(names.contains_upper_cased(name)) << name;
    std::string upper;
    for (const char byte : name) upper.push_back(byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte);
    EXPECT_TRUE(names.contains_upper_cased(upper)) << name;
    EXPECT_TRUE(names.contains(upper)) << name << ": held upper-cased";
  }
  const std::string absent[] = {"COMP.LANG.",    "COMP.LANG.20000", "COMP.LANG.1 ", std::string(299, 'q'),
                                "\x84rger z{@`", "\x8ERGER Z[@`",   "\x8ERGER Z{@@"};
  for (const std::string& name : absent) EXPECT_FALSE(names.contains_upper_cased(name)) << name;
}

// A name's last bytes are read in overlapping loads: names of every short
// length, each differing from the others in one byte, found only as held.
TEST(NameSet, EveryByteOfShortNamesCounts) {
  name_set names;
  std::vector<std::string> inserted;
  for (std::size_t length = 1; length <= 17; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string name(length, 'k');
      name[at] = 'm';
      inserted.push_back(name);
    }
  }
  for (const std::string& name : inserted) names.insert_upper_cased(name);
  for (const std::string& name : inserted) {
    EXPECT_TRUE(names.contains_upper_cased(name)) << name;
    for (std::size_t at = 0; at < name.size(); ++at) {
      std::string changed = name;
      changed[at] = 'n';
      EXPECT_FALSE(names.contains_upper_cased(changed)) << changed;
    }
    EXPECT_FALSE(names.contains_upper_cased(std::string(name.size(), 'k'))) << name.size();
  }
}

// Lookups answer from what the set holds at that moment: names added after
// earlier lookups, in batches that take the set through several sizes, are
// found at once, and names never added still are not.
TEST(NameSet, NamesAddedBetweenLookupsAreFound) {
  name_set names;
  const std::size_t batch_sizes[] = {1, 1, 3, 60, 500, 4000, 12000};
  std::vector<std::string> inserted;
  for (int round = 0; round < 2; ++round) {
    for (const std::size_t batch_size : batch_sizes) {
      EXPECT_FALSE(names.contains_upper_cased("alt.next." + std::to_string(inserted.size())));
      for (std::size_t index = 0; index < batch_size; ++index)
        inserted.push_back("alt.next." + std::to_string(inserted.size()));
      for (std::size_t index = inserted.size() - batch_size; index < inserted.size(); ++index)
        names.insert_upper_cased(inserted[index]);
      for (const std::string& name : inserted) EXPECT_TRUE(names.contains_upper_cased(name)) << name;
      for (std::size_t number = inserted.size(); number < inserted.size() + 3000; ++number)
        EXPECT_FALSE(names.contains_upper_cased("alt.next." + std::to_string(number))) << number;
    }
    // Emptied, the set answers as new and fills again the same way.
    names.clear();
    for (const std::string& name : inserted) EXPECT_FALSE(names.contains_upper_cased(name)) << name;
    inserted.clear();
  }
}

}  // namespace
}  // namespace tervalis
