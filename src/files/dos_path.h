// DOS file names on a POSIX file system.
//
// Names read from the configuration keep DOS's rules: a backslash separates
// path components, a leading drive letter and colon ("O:") is accepted and
// ignored, blanks at the end of a name are ignored, and names are matched
// without regard to the case of a-z.
#ifndef TERVALIS_FILES_DOS_PATH_H
#define TERVALIS_FILES_DOS_PATH_H

#include <string>
#include <string_view>

namespace tervalis {

// Checks a DOS name and turns it into the POSIX path to use. Raises error 52
// for an empty name (blanks only included), error 64 for an invalid one: a
// control byte (0-31), * ? " | + , ; < = > [ ], a colon other than the
// colon right after a leading drive letter, or a name longer than 128 bytes.
//
// Each component is taken as it is when it exists; otherwise its directory is
// searched for the entry equal to it without regard to the case of a-z (the
// first in byte order when several are). A component found neither way is
// kept as written, so a file that does not exist is created under the name as
// written.
// The error carries the rule the name broke, in words ("the name is
// empty").
std::string resolve_dos_path(std::string_view dos_name);

// The same checks and resolution without raising: false when the name is
// invalid (the database routines use this; they never raise).
bool try_resolve_dos_path(std::string_view dos_name, std::string& posix_path);

}  // namespace tervalis

#endif
