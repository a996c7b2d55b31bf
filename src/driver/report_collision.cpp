#include "driver/report_collision.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "driver/error_trap.h"
#include "files/dos_path.h"
#include "os/file_identity.h"
#include "os/system_calls.h"

namespace tervalis {

namespace {

std::optional<file_identity> identity_of(const std::string& path) {
  const std::optional<file_facts> facts = facts_of_path(path);
  if (!facts) return std::nullopt;
  return facts->identity;
}

std::optional<file_identity> identity_of_name(std::string_view dos_name) {
  std::string path;
  if (!try_resolve_dos_path(dos_name, path)) return std::nullopt;
  return identity_of(path);
}

struct input_file {
  const std::string* name;
  const char* in_words;
};

// The absolute, normal form of a path, to compare names of files that do
// not exist yet.
std::string normal_path(const std::string& path) {
  std::string here;
  if (!path.starts_with('/') && system_calls::current_directory(here)) {
    return std::filesystem::path(here + "/" + path).lexically_normal().string();
  }
  return std::filesystem::path(path).lexically_normal().string();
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
  if (!report) return std::nullopt;
  const std::array<input_file, 4> inputs = {{
      {&configuration_path, "the configuration file"},
      {&config.lines[1], "the gateway database (configuration line 2)"},
      {&config.lines[2], "the exclusion file (configuration line 3)"},
      {&config.lines[8], "the post log (configuration line 9)"},
  }};
  for (const input_file& input : inputs) {
    if (identity_of_name(*input.name) == report) return report_collision{report_path, input.in_words};
  }
  return std::nullopt;
}

}  // namespace tervalis
