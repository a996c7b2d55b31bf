// Who holds the lock on a file, as far as the system tells.
//
// Linux lists every lock in /proc/locks, with the process that took it and
// the file's device and inode. Reads that file only; raises nothing.
#ifndef TERVALIS_OS_LOCK_HOLDER_H
#define TERVALIS_OS_LOCK_HOLDER_H

#include <optional>
#include <string_view>

#include "os/file_identity.h"

namespace tervalis {

// The process (not this one) holding a granted lock on the file, read from
// `locks` (the text of /proc/locks); nothing when none is listed.
std::optional<long> lock_holder_in(std::string_view locks, const file_identity& file, long this_process);

// The same from the system's own list; nothing when it cannot be read.
std::optional<long> process_holding_lock(const file_identity& file);

}  // namespace tervalis

#endif
