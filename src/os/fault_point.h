// The fault seam's count, shared by the system calls of each system
// (system_calls.h): internal to os/.
#ifndef TERVALIS_OS_FAULT_POINT_H
#define TERVALIS_OS_FAULT_POINT_H

namespace tervalis::system_calls {

#ifdef TERVALIS_IO_FAULTS
// Counts one call; true when this is the one that must fail (errno set).
bool fault_now();
#else
constexpr bool fault_now() { return false; }
#endif

}  // namespace tervalis::system_calls

#endif
