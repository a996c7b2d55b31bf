#include "os/overlay_aliases.h"

#include <sstream>

#include "os/file_bytes.h"

namespace tervalis {

namespace {

// The table writes a blank, tab, line feed and backslash in a path as a
// backslash and three octal digits.
std::string unescaped_field(std::string_view field) {
  std::string out;
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (field[at] == '\\' && at + 3 < field.size()) {
      const std::string_view digits = field.substr(at + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string_view::npos) {
        out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        at += 3;
        continue;
      }
    }
    out += field[at];
  }
  return out;
}

// `text` split at every `separator` that no backslash escapes; the
// backslashes that escape a separator are dropped.
std::vector<std::string> split_unescaped(std::string_view text, char separator) {
  std::vector<std::string> parts(1);
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == separator) {
      parts.back() += separator;
      ++at;
    } else if (text[at] == separator) {
      parts.emplace_back();
    } else {
      parts.back() += text[at];
    }
  }
  return parts;
}

// `path` under `folder`: the rest after it ("" for the folder itself), or
// false.
bool under(const std::string& path, const std::string& folder, std::string& rest) {
  if (folder.empty() || !path.starts_with(folder)) return false;
  if (folder == "/") {
    rest = path.substr(1);
    return true;
  }
  if (path.size() == folder.size()) {
    rest.clear();
    return true;
  }
  if (path[folder.size()] != '/') return false;
  rest = path.substr(folder.size() + 1);
  return true;
}

std::string joined(const std::string& folder, const std::string& rest) {
  if (rest.empty()) return folder;
  return folder.ends_with('/') ? folder + rest : folder + "/" + rest;
}

}  // namespace

std::vector<overlay_mount> overlay_mounts_in(std::string_view mountinfo) {
  std::vector<overlay_mount> mounts;
  std::istringstream lines{std::string(mountinfo)};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    // ID, parent, device, root, mount point, options, optional fields, "-",
    // type, source, super options.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (fields.size() < 5 || dash + 3 >= fields.size() || fields[dash + 1] != "overlay") continue;
    overlay_mount mount;
    mount.mount_point = unescaped_field(fields[4]);
    for (const std::string& option : split_unescaped(fields[dash + 3], ',')) {
      if (option.starts_with("upperdir=")) mount.upper_folder = unescaped_field(option.substr(9));
      if (option.starts_with("lowerdir=")) {
        for (const std::string& lower : split_unescaped(option.substr(9), ':')) {
          const std::string folder = unescaped_field(lower);
          if (folder.starts_with('/')) mount.lower_folders.push_back(folder);
        }
      }
    }
    if (!mount.upper_folder.starts_with('/')) mount.upper_folder.clear();
    if (mount.mount_point.starts_with('/')) mounts.push_back(std::move(mount));
  }
  return mounts;
}

std::vector<overlay_mount> overlay_mounts() {
#if defined(_WIN32)
  // Windows has no overlay mounts; "/proc/self/mountinfo" would be a file
  // of the current drive (under Wine, the Linux host's table).
  return {};
#else
  std::string mountinfo;
  if (!read_whole_file("/proc/self/mountinfo", mountinfo)) return {};
  return overlay_mounts_in(mountinfo);
#endif
}

std::vector<std::string> overlay_aliases(const std::string& path, const std::vector<overlay_mount>& mounts) {
  std::vector<std::string> aliases;
  for (const overlay_mount& mount : mounts) {
    std::vector<std::string> places = {mount.mount_point, mount.upper_folder};
    places.insert(places.end(), mount.lower_folders.begin(), mount.lower_folders.end());
    for (std::size_t holder = 0; holder < places.size(); ++holder) {
      std::string rest;
      if (!under(path, places[holder], rest)) continue;
      for (std::size_t other = 0; other < places.size(); ++other) {
        if (other != holder && !places[other].empty()) aliases.push_back(joined(places[other], rest));
      }
    }
  }
  return aliases;
}

}  // namespace tervalis
