#include "driver/report_collision.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "driver/error_trap.h"
#include "errors/diagnostic.h"
#include "files/dos_path.h"
#include "os/file_identity.h"
#include "os/overlay_aliases.h"
#include "os/system_calls.h"

namespace tervalis {

namespace {

std::optional<file_identity> identity_of(const std::string& path) {
  const std::optional<file_facts> facts = facts_of_path(path);
  if (!facts) return std::nullopt;
  return facts->identity;
}

struct input_file {
  const std::string* name;
  const char* in_words;
};

// The absolute, normal form of a path, to compare names of files that do
// not exist yet.
std::string normal_path(const std::string& path) {
  std::string here;
  if (!is_absolute_path(path) && !system_calls::current_directory(here)) here.clear();
  return std::filesystem::path(absolute_path(path, here)).lexically_normal().string();
}

struct compared_input {
  const std::string* name;
  const char* in_words;
  bool other_names_only;
};

// The identities of the other names `path` has through overlay mounts.
std::vector<file_identity> alias_identities(const std::string& path, const std::vector<overlay_mount>& mounts) {
  std::vector<file_identity> identities;
  if (mounts.empty()) return identities;
  for (const std::string& alias : overlay_aliases(normal_path(path), mounts)) {
    if (const std::optional<file_identity> identity = identity_of(alias)) identities.push_back(*identity);
  }
  return identities;
}

bool holds(const std::vector<file_identity>& identities, const std::optional<file_identity>& identity) {
  return identity && std::find(identities.begin(), identities.end(), *identity) != identities.end();
}

// Whether the report reaches the file through another name of either.
bool reached_through_an_alias(const std::optional<file_identity>& report,
                              const std::vector<file_identity>& report_aliases,
                              const std::optional<file_identity>& file,
                              const std::vector<file_identity>& file_aliases) {
  if (holds(report_aliases, file) || holds(file_aliases, report)) return true;
  for (const file_identity& alias : report_aliases) {
    if (holds(file_aliases, alias)) return true;
  }
  return false;
}

// Two names of files that do not exist yet name the same file when they
// differ only in the case of a-z: the second is found as the first once it
// is created.
bool same_name_without_case(const std::string& first, const std::string& second) {
  if (first.size() != second.size()) return false;
  for (std::size_t index = 0; index < first.size(); ++index) {
    auto fold = [](char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte; };
    if (fold(first[index]) != fold(second[index])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> run_file_the_json_would_replace(const configuration& config,
                                                           const std::string& configuration_path,
                                                           bool configuration_read, const std::string& json_path) {
  const std::optional<file_identity> json = identity_of(json_path);
  const std::string json_normal = normal_path(json_path);
  const std::string error_log = std::string(error_log_name);
  std::vector<input_file> files = {{&configuration_path, "the configuration file"},
                                   {&error_log, "the error log Tervalis.err"}};
  if (configuration_read) {
    files.insert(files.end(), {{&config.lines[0], "the NET file (configuration line 1)"},
                               {&config.lines[1], "the gateway database (configuration line 2)"},
                               {&config.lines[2], "the exclusion file (configuration line 3)"},
                               {&config.lines[6], "the report file (configuration line 7)"},
                               {&config.lines[8], "the post log (configuration line 9)"}});
  }
  for (const input_file& file : files) {
    std::string path;
    if (!try_resolve_dos_path(*file.name, path)) continue;
    const std::optional<file_identity> identity = identity_of(path);
    if (json && identity ? *json == *identity : normal_path(path) == json_normal) return std::string(file.in_words);
  }
  return std::nullopt;
}

std::optional<report_collision> input_the_report_would_overwrite(const configuration& config,
                                                                 const std::string& configuration_path) {
  std::string report_path;
  if (!try_resolve_dos_path(config.report_file(), report_path)) return std::nullopt;
  const std::optional<file_identity> report = identity_of(report_path);
  const std::vector<overlay_mount> mounts = overlay_mounts();
  const std::vector<file_identity> report_aliases = alias_identities(report_path, mounts);
  // The NET file reached under its own identity is left to the opening of
  // the report, which finds it open; only its other names are looked at.
  const std::array<compared_input, 5> inputs = {{
      {&configuration_path, "the configuration file", false},
      {&config.lines[1], "the gateway database (configuration line 2)", false},
      {&config.lines[2], "the exclusion file (configuration line 3)", false},
      {&config.lines[8], "the post log (configuration line 9)", false},
      {&config.lines[0], "the NET file (configuration line 1)", true},
  }};
  for (const compared_input& input : inputs) {
    std::string path;
    if (!try_resolve_dos_path(*input.name, path)) continue;
    const std::optional<file_identity> identity = identity_of(path);
    if (report && identity == report) {
      if (input.other_names_only) continue;
      return report_collision{report_path, input.in_words};
    }
    if (reached_through_an_alias(report, report_aliases, identity, alias_identities(path, mounts))) {
      return report_collision{report_path, input.in_words};
    }
  }
  // The error log: the trap would append its line to the report.
  std::string error_log_path;
  if (try_resolve_dos_path(error_log_name, error_log_path)) {
    const std::optional<file_identity> error_log = identity_of(error_log_path);
    const bool same =
        report && error_log
            ? report == error_log
            : !report && !error_log && same_name_without_case(normal_path(report_path), normal_path(error_log_path));
    if (same || reached_through_an_alias(report, report_aliases, error_log, alias_identities(error_log_path, mounts))) {
      return report_collision{report_path, "the error log Tervalis.err"};
    }
  }
  return std::nullopt;
}

}  // namespace tervalis
