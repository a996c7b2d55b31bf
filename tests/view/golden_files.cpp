/*
 * Compares a test's output with its stored file under tests/view/golden, or, when the environment
 * asks for it, overwrites that file and compares nothing.
 */
#include "view/golden_files.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tervalis::view::testing {

std::string golden_path(const std::string& name) {
  return tervalis::testing::source_directory() + "/tests/view/golden/" + name;
}

void expect_golden(const std::string& name, const std::string& actual) {
  // Any value but an empty one counts, even "0".
  if (const char* update = std::getenv("TERVALIS_UPDATE_GOLDEN"); update != nullptr && *update != '\0') {
    tervalis::testing::write_file(golden_path(name), actual);
    return;
  }
  EXPECT_EQ(actual, tervalis::testing::read_file(golden_path(name))) << "golden file " << name;
}

}  // namespace tervalis::view::testing
