// Advice to the kernel about memory the program holds; it changes no
// result, and advice the kernel does not take is simply not taken.
#ifndef TERVALIS_OS_MEMORY_ADVICE_H
#define TERVALIS_OS_MEMORY_ADVICE_H

#include <cstddef>

namespace tervalis {

// Asks for the whole pages inside [start, start + bytes) to be backed by
// huge pages where the kernel does so only when asked: a large table read
// at random then misses the address cache far less often. Call it before
// the memory is first touched.
void advise_huge_pages(void* start, std::size_t bytes) noexcept;

}  // namespace tervalis

#endif
