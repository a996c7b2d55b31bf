// Failures and warnings in words, for standard error.
//
// A file is named by its role, its name as written, the configuration line
// that names it, the path it was looked for as when nothing was there, or
// else the path it was found as when that differs from the name (made
// absolute); then the line of the file the failure is in:
//   NET file "O:NET" (configuration line 1, found as /srv/bbs/NET), line 21
// A failure adds the reason (the rule broken, else the operating system's
// reason, else the number's standard text) and the number with its
// standard text:
//   ...: the line is empty (error 5, Illegal function call)
#ifndef TERVALIS_ERRORS_DIAGNOSTIC_H
#define TERVALIS_ERRORS_DIAGNOSTIC_H

#include <string>
#include <string_view>

#include "errors/error_context.h"

namespace tervalis {

// The name in double quotes; what is not printable text is shown byte by
// byte as \xNN (errors/printable_text.h), so that no name can act on the
// terminal it is shown on.
std::string quoted_name(std::string_view name);

// Whether `path` needs no current directory to name its place: on Windows
// a name with a drive or a share (one from the root takes the current
// drive).
bool is_absolute_path(std::string_view path);

// A relative path as seen from `current_directory` (as it is when that is
// empty or the path is absolute). On Windows `\` joins, and a name from the
// root is given the current directory's drive.
std::string absolute_path(const std::string& path, std::string_view current_directory);

// The file part; "" when the context names no file. A relative resolved path
// is shown from `current_directory`.
std::string describe_file(const error_context& context, std::string_view current_directory);

// "FILE: REASON (error N, TEXT)", or "REASON (error N, TEXT)" without a file.
std::string describe_failure(int error_number, const error_context& context, std::string_view current_directory);

// "FILE: REASON" for a warning about a file.
std::string describe_warning(const error_context& file, std::string_view reason, std::string_view current_directory);

}  // namespace tervalis

#endif
