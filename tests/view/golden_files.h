// Comparing output with the files under tests/view/golden.
#ifndef TERVALIS_TESTS_VIEW_GOLDEN_FILES_H
#define TERVALIS_TESTS_VIEW_GOLDEN_FILES_H

#include <string>

namespace tervalis::view::testing {

std::string golden_path(const std::string& name);

// Expects `actual` to equal the golden file `name`; with the environment
// variable TERVALIS_UPDATE_GOLDEN=1 it rewrites the file instead.
void expect_golden(const std::string& name, const std::string& actual);

}  // namespace tervalis::view::testing

#endif
