// Whether a file could be opened for writing, found without opening it.
//
// A check of the configuration must tell a report or post log that a run
// could not write, yet leave every file as it is: no file is opened,
// created or changed here. Raises nothing.
#ifndef TERVALIS_OS_WRITE_PROBE_H
#define TERVALIS_OS_WRITE_PROBE_H

#include <string>

namespace tervalis {

// The errno that opening `path` for writing (creating it when missing)
// would meet: EISDIR for a directory, the access check's errno for a file
// this process may not write, or for a missing file whose folder is missing
// (ENOENT) or may not be written to; 0 when it would open.
int write_access_error(const std::string& path);

}  // namespace tervalis

#endif
