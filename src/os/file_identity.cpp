#include "os/file_identity.h"

#include "os/system_calls.h"

namespace tervalis {

namespace {

file_facts facts_from(const struct stat& information) {
  file_facts facts;
  facts.identity = {static_cast<std::uint64_t>(information.st_dev), static_cast<std::uint64_t>(information.st_ino)};
  facts.size = information.st_size;
  facts.modified = information.st_mtim;
  facts.status_changed = information.st_ctim;
  facts.is_directory = S_ISDIR(information.st_mode);
  facts.is_regular_file = S_ISREG(information.st_mode);
  return facts;
}

bool same_time(const std::timespec& first, const std::timespec& second) {
  return first.tv_sec == second.tv_sec && first.tv_nsec == second.tv_nsec;
}

}  // namespace

bool same_unchanged_file(const file_facts& first, const file_facts& second) {
  return first.identity == second.identity && first.size == second.size && same_time(first.modified, second.modified) &&
         same_time(first.status_changed, second.status_changed);
}

std::optional<file_facts> facts_of_path(const std::string& path) {
  struct stat information;
  if (system_calls::path_status(path.c_str(), &information) != 0) return std::nullopt;
  return facts_from(information);
}

std::optional<file_facts> facts_of_descriptor(int descriptor) {
  struct stat information;
  if (system_calls::descriptor_status(descriptor, &information) != 0) return std::nullopt;
  return facts_from(information);
}

}  // namespace tervalis
