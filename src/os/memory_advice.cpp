#include "os/memory_advice.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace tervalis {

void advise_huge_pages(void* start, std::size_t bytes) noexcept {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) / page * page;
  // A failure leaves the pages as they are, which is all the advice could
  // change.
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace tervalis
