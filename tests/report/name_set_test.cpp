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

}  // namespace
}  // namespace tervalis
