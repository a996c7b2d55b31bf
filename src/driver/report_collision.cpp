#include "driver/report_collision.h"

#include <array>
#include <string_view>

#include "files/dos_path.h"
#include "os/file_identity.h"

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

}  // namespace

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
