// Whole files in and out, for the programs' own use beside the DOS
// channels: the viewer reads the report it shows and writes what it
// converts, and both programs write to standard output.
//
// Reading goes through the system-call seam (os/system_calls.h); both
// report failure by returning false with errno set, and raise nothing.
#ifndef TERVALIS_OS_FILE_BYTES_H
#define TERVALIS_OS_FILE_BYTES_H

#include <string>
#include <string_view>

namespace tervalis {

inline constexpr int standard_output = 1;

// All bytes of the file `name` (or of standard input for "-"), appended to
// `bytes`; false when it cannot be read.
bool read_whole_file(const std::string& name, std::string& bytes);

// Writes all of `bytes` on `descriptor`, riding out interruptions and a full
// non-blocking terminal; false when the output is gone or failing.
bool write_all(int descriptor, std::string_view bytes);

// Writes `bytes` to a new file beside `path` (same folder, named `path`
// + ".tmp" + the process number) and renames it to `path`, so that no reader
// ever sees part of it; a file it replaces keeps its permissions. False
// with errno set when a step fails; the new file is then removed and
// `path` is as it was.
bool replace_file(const std::string& path, std::string_view bytes);

}  // namespace tervalis

#endif
