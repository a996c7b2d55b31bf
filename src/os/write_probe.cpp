/*
 * Checks the file itself when the lookup finds one, and its parent folder when the lookup leaves
 * ENOENT.
 */
#include "os/write_probe.h"

#include <cerrno>
#include <optional>

#include "os/file_identity.h"
#include "os/system_calls.h"

namespace tervalis {

int write_access_error(const std::string& path) {
  // Cleared so that an ENOENT left from before cannot pass for a missing file below.
  errno = 0;
  if (const std::optional<file_facts> facts = facts_of_path(path)) {
    if (facts->is_directory) return EISDIR;
    return system_calls::check_write_access(path.c_str(), false) == 0 ? 0 : errno;
  }
  if (errno != ENOENT) return errno;
  // Missing: it would be created in its folder.
  const std::size_t slash = path.find_last_of('/');
  // "a.log" gives ".", "/a.log" gives "/", "/x/a.log" gives "/x".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return system_calls::check_write_access(folder.c_str(), true) == 0 ? 0 : errno;
}

}  // namespace tervalis
