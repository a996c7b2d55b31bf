#include "report/exclusion.h"

#include "errors/dos_error.h"
#include "files/dos_path.h"

namespace tervalis {

namespace {

// Reads the whole file on the exclusion channel into the set, upper-cased.
// The file layer raises its own errors (53 for a missing file). When a line
// cannot be read, the lines before it still answer: a scan from the top
// would have stopped at such a line only when it had not matched earlier.
// The list then stays unloaded, so the next test reads the file again.
bool load_and_test(channel_table& files, exclusion_list& list, std::string_view exclusion_file,
                   std::string_view candidate, const std::string& path, const file_facts* identity) {
  list.loaded = false;
  list.upper_cased_names.clear();
  files.open(exclusion_file, exclusion_channel, open_mode::reading, list.role);
  // Names take at most the file's bytes: room for them at once, so that
  // the buffer does not grow in steps.
  if (identity != nullptr && identity->size > 0)
    list.upper_cased_names.reserve(static_cast<std::size_t>(identity->size));
  try {
    std::string line;
    while (!files.at_end(exclusion_channel)) {
      files.read_line_into(exclusion_channel, line);
      list.upper_cased_names.insert_upper_cased(line);
    }
  } catch (const dos_error&) {
    if (!list.upper_cased_names.contains_upper_cased(candidate)) throw;
    list.upper_cased_names.clear();
    files.close(exclusion_channel);
    return true;
  }
  files.close(exclusion_channel);
  if (identity != nullptr) {
    list.dos_name = exclusion_file;
    list.resolved_path = path;
    list.facts = *identity;
    list.loaded = true;
  }
  return list.upper_cased_names.contains_upper_cased(candidate);
}

}  // namespace

void stop_watching(exclusion_list& list) {
  if (list.watch == 0) return;
  end_change_watch_early();
  list.watch = 0;
}

bool is_excluded_looking_at_the_file(channel_table& files, exclusion_list& list, std::string_view exclusion_file,
                                     std::string_view candidate) {
  // The common case: the file loaded last is still there as it was. The
  // watch tells without a system call (is_excluded asks it first); without
  // one, one stat of the path resolved at loading (resolving the DOS name
  // again would take a stat per path component).
  if (list.loaded && list.dos_name == exclusion_file) {
    if (list.watch != 0) {
      if (!watched_file_may_have_changed(list.watch)) return list.upper_cased_names.contains_upper_cased(candidate);
    } else {
      const std::optional<file_facts> now = facts_of_path(list.resolved_path);
      if (now && same_unchanged_file(list.facts, *now)) return list.upper_cased_names.contains_upper_cased(candidate);
    }
  }
  std::string path;
  std::optional<file_facts> facts;
  if (try_resolve_dos_path(exclusion_file, path)) facts = facts_of_path(path);
  if (!facts || facts->is_directory) {
    // Let the open raise what the file layer gives for this name; should it
    // open after all, the file is read without being remembered.
    list.watch = 0;
    return load_and_test(files, list, exclusion_file, candidate, path, nullptr);
  }
  // Watched before it is read, so that a change while reading is noticed.
  list.watch = start_change_watch(path);
  return load_and_test(files, list, exclusion_file, candidate, path, &*facts);
}

}  // namespace tervalis
