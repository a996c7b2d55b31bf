/*
 * Loads shared libraries and looks up their symbols, turning a null result into a message for the
 * caller. Outside Windows, dlerror is emptied before each call, so that the text read afterwards
 * belongs to that call and not to an earlier one.
 */
#include "os/shared_library.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include <cerrno>
#include <cstring>

#include "os/system_calls.h"

namespace tervalis {

namespace {

std::string last_loader_problem() {
#if defined(_WIN32)
  return std::strerror(errno);
#else
  const char* problem = ::dlerror();
  // A library call that failed before reaching the loader leaves no dlerror text, so errno is the
  // source left.
  return problem != nullptr ? problem : std::strerror(errno);
#endif
}

}  // namespace

void* load_shared_library(const char* soname, std::string& problem) {
#if !defined(_WIN32)
  ::dlerror();
#endif
  void* library = system_calls::open_library(soname);
  if (library == nullptr) problem = last_loader_problem();
  return library;
}

void* shared_library_symbol(void* library, const char* symbol, std::string& problem) {
#if defined(_WIN32)
  // Nothing is loaded on Windows (open_library gives none).
  (void)library;
  (void)symbol;
  void* address = nullptr;
  errno = ENOSYS;
#else
  ::dlerror();
  void* address = ::dlsym(library, symbol);
#endif
  if (address == nullptr) problem = last_loader_problem();
  return address;
}

}  // namespace tervalis
