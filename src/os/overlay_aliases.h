// The other names a file has through overlay mounts.
//
// An overlay mount shows, under its mount point, the files of its upper
// folder over those of its lower folders: `merged/POSTLOG` and
// `upper/POSTLOG` are the same data, on other devices with other inodes,
// and writing `lower/NET` changes what `merged/NET` shows. No comparison of
// identities sees that; only the mount table does (/proc/self/mountinfo:
// each overlay's mount point, `upperdir` and `lowerdir`).
//
// Reads the mount table only; raises nothing: without the table (not
// Linux, no /proc) a file has no other names.
#ifndef TERVALIS_OS_OVERLAY_ALIASES_H
#define TERVALIS_OS_OVERLAY_ALIASES_H

#include <string>
#include <string_view>
#include <vector>

namespace tervalis {

struct overlay_mount {
  std::string mount_point;
  std::string upper_folder;                // empty for a read-only overlay
  std::vector<std::string> lower_folders;  // topmost first
};

// The overlay mounts listed in `mountinfo` (the text of /proc/self/mountinfo);
// folders that are not absolute are left out.
std::vector<overlay_mount> overlay_mounts_in(std::string_view mountinfo);

// The same from the system's own table; none when it cannot be read, and
// none on Windows.
std::vector<overlay_mount> overlay_mounts();

// The absolute, lexically normal path `path` mapped through every mount of
// `mounts` whose mount point or folders hold it, both ways: a path under the
// mount point gives the same place under the upper and each lower folder; a
// path under a folder gives it under the mount point and the other folders.
std::vector<std::string> overlay_aliases(const std::string& path, const std::vector<overlay_mount>& mounts);

}  // namespace tervalis

#endif
