// What is known about a failure besides its number: the file it struck and
// why, in data, so that it can be told in words at the end of the run.
//
// A dos_error carries one. It starts empty where the error is raised and is
// filled in on the way to the trap by the layer that knows each part: the
// channel table the name it was given, the path that name resolved to, the
// channel, the line it was reading, the operating system's error and the
// role the run gave the file when it opened it; a check of a rule the rule
// broken. Nothing here changes what the screen or the error log shows.
#ifndef TERVALIS_ERRORS_ERROR_CONTEXT_H
#define TERVALIS_ERRORS_ERROR_CONTEXT_H

#include <cstdint>
#include <string>

namespace tervalis {

struct error_context {
  std::string role;              // "NET file", "report file"; "" when no file is concerned
  std::string name_as_written;   // the file's name as configured (or typed)
  int configuration_line = 0;    // 1-9: the line that names the file; 0 when none does
  std::string resolved_path;     // the path the name resolved to; "" when it did not get that far
  int channel = 0;               // the channel the file is (or was to be) open on; 0 when none
  std::int64_t line_number = 0;  // the line of the file the failure is in; 0 when not inside a line
  int system_error = 0;          // the errno the operating system gave; 0 when it gave none
  std::string broken_rule;       // the rule the file broke, in words; "" when none was
};

// What the run calls a file: given where it opens the file, kept by the
// channel and told with every failure and notice on it.
struct file_role {
  std::string role;             // "NET file", "report file"; "" when the run gives none
  int configuration_line = 0;   // 1-9: the line that names the file; 0 when none does
  std::string name_as_written;  // the name to tell when not the one opened ("" then)
};

// Gives a context without a role the file's role, its configuration line
// and, when the role has one, its name as written; a context with a role
// already, or a role of "", stays as it is.
inline void name_the_file(error_context& context, const file_role& file) {
  if (!context.role.empty() || file.role.empty()) return;
  context.role = file.role;
  context.configuration_line = file.configuration_line;
  if (!file.name_as_written.empty()) context.name_as_written = file.name_as_written;
}

}  // namespace tervalis

#endif
