// Shared libraries loaded when a feature first needs them, so that the
// calls that do not need them start without their cost.
#ifndef TERVALIS_OS_SHARED_LIBRARY_H
#define TERVALIS_OS_SHARED_LIBRARY_H

#include <string>

namespace tervalis {

// The library named `soname` (looked for as the dynamic linker looks),
// loaded for the rest of the process; nullptr with `problem` saying why
// when it cannot be.
void* load_shared_library(const char* soname, std::string& problem);

// The address of `symbol` in a loaded library; nullptr with `problem` set
// when it has none.
void* shared_library_symbol(void* library, const char* symbol, std::string& problem);

}  // namespace tervalis

#endif
