/*
 * Takes snapshots of a file's status through the system-call seam and compares two of them, so
 * that a caller holding an earlier snapshot can tell whether the file is still the same and
 * unchanged.
 */
#include "os/file_identity.h"

#include "os/system_calls.h"

namespace tervalis {

namespace {

// Nanoseconds count too: 10 s + 5 ns and 10 s + 6 ns differ, so a second change within one second
// can still show.
bool same_time(const timespec& first, const timespec& second) {
  return first.tv_sec == second.tv_sec && first.tv_nsec == second.tv_nsec;
}

}  // namespace

bool same_unchanged_file(const file_facts& first, const file_facts& second) {
  // Errs towards "changed": a chmod alone moves the inode change time, so the two differ though
  // the contents are equal.
  return first.identity == second.identity && first.size == second.size && same_time(first.modified, second.modified) &&
         same_time(first.status_changed, second.status_changed);
}

std::optional<file_facts> facts_of_path(const std::string& path) {
  file_facts facts;
  if (system_calls::path_status(path.c_str(), facts) != 0) return std::nullopt;
  return facts;
}

std::optional<file_facts> facts_of_link(const std::string& path) {
  file_facts facts;
  // A dangling link has facts here, while facts_of_path fails on it.
  if (system_calls::link_status(path.c_str(), facts) != 0) return std::nullopt;
  return facts;
}

std::optional<file_facts> facts_of_descriptor(int descriptor) {
  file_facts facts;
  // Follows the open file, not its name: after a rename over the path, these facts and those of
  // facts_of_path differ in identity.
  if (system_calls::descriptor_status(descriptor, facts) != 0) return std::nullopt;
  return facts;
}

}  // namespace tervalis
