#include "os/memory_advice.h"

namespace tervalis {

// Windows takes no advice on pages of ordinary memory: nothing to change.
void advise_huge_pages(void*, std::size_t) noexcept {}

}  // namespace tervalis
