#include "errors/diagnostic.h"

#include <cerrno>
#include <cstdio>

#include "errors/dos_error.h"
#include "errors/printable_text.h"

namespace tervalis {

namespace {

// The name as a POSIX path would spell it, to tell whether the resolved
// path says anything more than the name does.
bool same_as_written(std::string_view name, std::string_view path) {
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] == ' ') --end;
  name = name.substr(0, end);
  if (name.size() != path.size()) return false;
  for (std::size_t index = 0; index < name.size(); ++index) {
    const char written = name[index] == '\\' ? '/' : name[index];
    if (written != path[index]) return false;
  }
  return true;
}

// Nothing was there: the path is where the file was looked for.
bool nothing_found(int system_error) { return system_error == ENOENT || system_error == ENOTDIR; }

#if defined(_WIN32)
bool has_drive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}
bool is_separator(char byte) { return byte == '\\' || byte == '/'; }
constexpr char path_separator = '\\';
#else
constexpr char path_separator = '/';
#endif

}  // namespace

std::string quoted_name(std::string_view name) {
  // Appended: GCC 12 warns falsely (-Wrestrict) on "\"" + a temporary.
  return std::string(1, '"').append(escaped_unprintable(name, escape_style::hexadecimal)).append("\"");
}

bool is_absolute_path(std::string_view path) {
#if defined(_WIN32)
  // A drive, or \\server\share, names its place whole.
  return has_drive(path) || (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]));
#else
  return path.starts_with('/');
#endif
}

std::string absolute_path(const std::string& path, std::string_view current_directory) {
  if (is_absolute_path(path) || current_directory.empty()) return path;
#if defined(_WIN32)
  // A name from the root is on the current drive.
  if (!path.empty() && is_separator(path[0]))
    return has_drive(current_directory) ? std::string(current_directory.substr(0, 2)) + path : path;
#endif
  std::string joined(current_directory);
  if (!joined.ends_with('/') && !joined.ends_with(path_separator)) joined += path_separator;
  return joined + path;
}

std::string describe_file(const error_context& context, std::string_view current_directory) {
  if (context.role.empty() && context.name_as_written.empty()) return "";
  std::string text = context.role.empty() ? "file" : context.role;
  // Appended rather than " " + quoted_name: GCC 12 warns falsely (-Wrestrict) on that form.
  text += ' ';
  text += quoted_name(context.name_as_written);
  std::string details;
  if (context.configuration_line != 0) details = "configuration line " + std::to_string(context.configuration_line);
  // Where a missing file was looked for is always told: run from another
  // folder, a relative name is looked for somewhere the user did not mean.
  const bool missing = nothing_found(context.system_error);
  if (!context.resolved_path.empty() && (missing || !same_as_written(context.name_as_written, context.resolved_path))) {
    if (!details.empty()) details += ", ";
    details += missing ? "looked for as " : "found as ";
    details += absolute_path(context.resolved_path, current_directory);
  }
  if (!details.empty()) text += " (" + details + ")";
  if (context.line_number != 0) text += ", line " + std::to_string(context.line_number);
  return text;
}

std::string describe_failure(int error_number, const error_context& context, std::string_view current_directory) {
  std::string reason = context.broken_rule;
  if (reason.empty() && context.system_error != 0) reason = system_error_text(context.system_error);
  if (reason.empty()) reason = standard_error_text(error_number);
  std::string text = describe_file(context, current_directory);
  if (!text.empty()) text += ": ";
  text += reason;
  text += " (error " + std::to_string(error_number) + ", " + std::string(standard_error_text(error_number)) + ")";
  return text;
}

std::string describe_warning(const error_context& file, std::string_view reason, std::string_view current_directory) {
  return describe_file(file, current_directory) + ": " + std::string(reason);
}

}  // namespace tervalis
