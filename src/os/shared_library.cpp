#include "os/shared_library.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "os/system_calls.h"

namespace tervalis {

namespace {

std::string last_loader_problem() {
  const char* problem = ::dlerror();
  return problem != nullptr ? problem : std::strerror(errno);
}

}  // namespace

void* load_shared_library(const char* soname, std::string& problem) {
  ::dlerror();
  void* library = system_calls::open_library(soname);
  if (library == nullptr) problem = last_loader_problem();
  return library;
}

void* shared_library_symbol(void* library, const char* symbol, std::string& problem) {
  ::dlerror();
  void* address = ::dlsym(library, symbol);
  if (address == nullptr) problem = last_loader_problem();
  return address;
}

}  // namespace tervalis
