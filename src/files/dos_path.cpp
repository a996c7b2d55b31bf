#include "files/dos_path.h"

#include <cerrno>
#include <optional>

#include "errors/dos_error.h"
#include "os/system_calls.h"

namespace tervalis {

namespace {

constexpr std::size_t longest_dos_name = 128;

bool is_letter(unsigned char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

bool is_forbidden_byte(unsigned char byte) {
  if (byte < 32) return true;
  switch (byte) {
    case '*':
    case '?':
    case '"':
    case '|':
    case '+':
    case ',':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case ':':
      return true;
    default:
      return false;
  }
}

#if !defined(_WIN32)
unsigned char fold_case(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool equal_ignoring_case(std::string_view first, std::string_view second) {
  if (first.size() != second.size()) return false;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (fold_case(static_cast<unsigned char>(first[i])) != fold_case(static_cast<unsigned char>(second[i])))
      return false;
  }
  return true;
}

bool entry_exists(const std::string& path) {
  file_facts facts;
  return system_calls::link_status(path.c_str(), facts) == 0;
}

// The entry of `directory` equal to `component` without regard to the case
// of a-z; the first in byte order when several are, so that the choice does
// not depend on the order the file system lists them in.
std::optional<std::string> find_ignoring_case(const std::string& directory, std::string_view component) {
  system_calls::directory_listing* listing = system_calls::open_directory(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> found;
  for (std::string name; system_calls::read_directory(listing, name);) {
    if (!equal_ignoring_case(name, component)) continue;
    if (!found || name < *found) found = name;
  }
  system_calls::close_directory(listing);
  return found;
}

std::string joined(const std::string& directory, std::string_view component) {
  if (directory.empty()) return std::string(component);
  std::string path = directory;
  if (path.back() != '/') path += '/';
  path += component;
  return path;
}

#endif

// The rule a name broke by holding `byte`, in words.
std::string forbidden_byte_rule(unsigned char byte) {
  if (byte < 32) return "the name holds a control character, which a file name cannot hold";
  if (byte == ':') return "the name holds a colon other than the one after its drive letter";
  return std::string("the name holds \"") + static_cast<char>(byte) + "\", which a file name cannot hold";
}

// Checks the name; 0 and the POSIX path, or the error number and the rule
// the name broke.
int check_and_resolve(std::string_view dos_name, std::string& posix_path, std::string& broken_rule) {
  std::size_t length = dos_name.size();
  while (length > 0 && dos_name[length - 1] == ' ') --length;
  std::string_view name = dos_name.substr(0, length);
  if (name.empty()) {
    broken_rule = "the name is empty";
    return bad_file_name_or_number;
  }
  if (name.size() > longest_dos_name) {
    broken_rule = "the name is longer than 128 bytes";
    return bad_file_name;
  }

  bool has_drive = name.size() >= 2 && is_letter(static_cast<unsigned char>(name[0])) && name[1] == ':';
  if (has_drive) name.remove_prefix(2);
  for (char byte : name) {
    if (is_forbidden_byte(static_cast<unsigned char>(byte))) {
      broken_rule = forbidden_byte_rule(static_cast<unsigned char>(byte));
      return bad_file_name;
    }
  }
  // A drive alone names no file.
  if (name.empty()) {
    broken_rule = "the name is a drive alone";
    return bad_file_name;
  }

#if defined(_WIN32)
  // Windows takes the name as DOS does: its drive, both separators, a-z in
  // either case, \\server\share; the system calls make it UTF-16.
  posix_path = std::string(dos_name.substr(0, length));
  return 0;
#else

  auto is_separator = [](char byte) { return byte == '\\' || byte == '/'; };
  std::string resolved = is_separator(name.front()) ? "/" : "";
  bool found_so_far = true;
  std::size_t position = 0;
  while (position < name.size()) {
    if (is_separator(name[position])) {
      ++position;
      continue;
    }
    std::size_t end = position;
    while (end < name.size() && !is_separator(name[end])) ++end;
    std::string_view component = name.substr(position, end - position);
    position = end;

    std::string as_written = joined(resolved, component);
    if (!found_so_far || entry_exists(as_written)) {
      resolved = std::move(as_written);
      continue;
    }
    if (std::optional<std::string> match = find_ignoring_case(resolved, component)) {
      resolved = joined(resolved, *match);
    } else {
      // Nothing below a missing entry can exist: keep the rest as written.
      resolved = std::move(as_written);
      found_so_far = false;
    }
  }
  if (is_separator(name.back()) && resolved.back() != '/') resolved += '/';
  posix_path = std::move(resolved);
  return 0;
#endif
}

}  // namespace

std::string resolve_dos_path(std::string_view dos_name) {
  std::string posix_path;
  std::string broken_rule;
  if (int error = check_and_resolve(dos_name, posix_path, broken_rule); error != 0) {
    raise_error(error, std::move(broken_rule));
  }
  return posix_path;
}

bool try_resolve_dos_path(std::string_view dos_name, std::string& posix_path) {
  std::string resolved;
  std::string broken_rule;
  if (check_and_resolve(dos_name, resolved, broken_rule) != 0) return false;
  posix_path = std::move(resolved);
  return true;
}

}  // namespace tervalis
