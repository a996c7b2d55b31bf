/*
 * Reduces a stat result to the facts that tell whether two looks at a file found the same one,
 * unmodified. The lookups by path and by descriptor share one conversion, so their results can be
 * compared with each other. Either gives nullopt when its status call fails.
 */
#include "textio/file_identity.h"

#include "textio/system_calls.h"

namespace tervalis {

namespace {

file_facts facts_from(const struct stat& information) {
  file_facts facts;
  facts.identity = {static_cast<std::uint64_t>(information.st_dev), static_cast<std::uint64_t>(information.st_ino)};
  facts.size = information.st_size;
  facts.modified = information.st_mtim;
  facts.is_directory = S_ISDIR(information.st_mode);
  facts.is_regular_file = S_ISREG(information.st_mode);
  return facts;
}

}  // namespace

bool same_unchanged_file(const file_facts& first, const file_facts& second) {
  // A rewrite in place keeps device and inode, so size and modification time are compared too.
  return first.identity == second.identity && first.size == second.size &&
         first.modified.tv_sec == second.modified.tv_sec && first.modified.tv_nsec == second.modified.tv_nsec;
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
