#include "os/memory_advice.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace tervalis {

void advise_huge_pages(void* start, std::size_t bytes) noexcept {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const auto first = (address + page - 1) / page * page;
  const auto end = (address + bytes) / page * page;
  // A failure leaves the pages as they are, which is all the advice could
  // change. The first whole page is reached from `start`, not made from a
  // number, so the compiler still knows where the pointer points.
  if (end > first) (void)madvise(static_cast<char*>(start) + (first - address), end - first, MADV_HUGEPAGE);
}

}  // namespace tervalis
