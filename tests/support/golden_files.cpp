/*
 * Compares text a test produced with a stored file, or overwrites the stored file with that text
 * when an environment variable asks for it.
 */
#include "support/golden_files.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tervalis::testing {

bool updating_golden_files() {
  const char* update = std::getenv("TERVALIS_UPDATE_GOLDEN");
  return update != nullptr && *update != '\0';
}

std::string golden_path(const std::string& folder, const std::string& name) {
  return source_directory() + "/tests/" + folder + "/golden/" + name;
}

void expect_golden(const std::string& folder, const std::string& name, const std::string& actual) {
  const std::string path = golden_path(folder, name);
  if (updating_golden_files()) {
    // Comes before read_file, which throws on a missing file, so an update run can also create a
    // new golden file.
    write_file(path, actual);
    return;
  }
  EXPECT_EQ(actual, read_file(path)) << "golden file tests/" << folder << "/golden/" << name
                                     << " (TERVALIS_UPDATE_GOLDEN=1 rewrites it from this run)";
}

}  // namespace tervalis::testing
