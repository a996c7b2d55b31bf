// Golden files: expected output kept as files under tests/<folder>/golden/.
//
// With the environment variable TERVALIS_UPDATE_GOLDEN set (to anything but
// the empty text), every comparison with a golden file writes what the test
// got into that file instead of comparing, and passes: run the tests once
// with it, and read the change in `git diff` before committing it.
#ifndef TERVALIS_TESTS_SUPPORT_GOLDEN_FILES_H
#define TERVALIS_TESTS_SUPPORT_GOLDEN_FILES_H

#include <string>

namespace tervalis::testing {

// True when the tests rewrite the golden files instead of comparing.
bool updating_golden_files();

// The path of golden file `name` of the tests of `folder` ("driver", "view").
std::string golden_path(const std::string& folder, const std::string& name);

// Expects `actual` to equal the golden file byte for byte, or writes it.
void expect_golden(const std::string& folder, const std::string& name, const std::string& actual);

}  // namespace tervalis::testing

#endif
