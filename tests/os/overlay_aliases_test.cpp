// Overlay mounts read from the mount table, and the names a path has
// through them.
#include "os/overlay_aliases.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tervalis {
namespace {

const char* const table =
    "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
    "52 32 0:44 / /srv/merged rw,relatime shared:5 - overlay overlay "
    "rw,lowerdir=/srv/lower:/srv/base,upperdir=/srv/upper,workdir=/srv/work,uuid=on\n"
    "53 32 0:45 / /srv/with\\040blank rw - overlay overlay rw,lowerdir=/srv/a\\,b,upperdir=/srv/u\\040v,workdir=/w\n"
    "54 32 0:46 / /srv/read-only rw - overlay overlay ro,lowerdir=/srv/one:relative\n"
    "55 32 8:1 / /home rw - ext4 /dev/sda1 rw\n";

TEST(OverlayAliases, MountsAreReadFromTheTableWithTheirFolders) {
  const std::vector<overlay_mount> mounts = overlay_mounts_in(table);
  ASSERT_EQ(mounts.size(), 3U);
  EXPECT_EQ(mounts[0].mount_point, "/srv/merged");
  EXPECT_EQ(mounts[0].upper_folder, "/srv/upper");
  EXPECT_EQ(mounts[0].lower_folders, (std::vector<std::string>{"/srv/lower", "/srv/base"}));
  // Blanks written as octal escapes, a comma escaped in an option.
  EXPECT_EQ(mounts[1].mount_point, "/srv/with blank");
  EXPECT_EQ(mounts[1].upper_folder, "/srv/u v");
  EXPECT_EQ(mounts[1].lower_folders, (std::vector<std::string>{"/srv/a,b"}));
  // No upper folder; a relative lower folder cannot be placed and is left out.
  EXPECT_EQ(mounts[2].upper_folder, "");
  EXPECT_EQ(mounts[2].lower_folders, (std::vector<std::string>{"/srv/one"}));
  EXPECT_TRUE(overlay_mounts_in("").empty());
}

TEST(OverlayAliases, APathMapsThroughTheMountPointAndEveryFolderBothWays) {
  const std::vector<overlay_mount> mounts = overlay_mounts_in(table);
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"/srv/merged/POSTLOG", {"/srv/upper/POSTLOG", "/srv/lower/POSTLOG", "/srv/base/POSTLOG"}},
      {"/srv/upper/admin/NET", {"/srv/merged/admin/NET", "/srv/lower/admin/NET", "/srv/base/admin/NET"}},
      {"/srv/base/NET", {"/srv/merged/NET", "/srv/upper/NET", "/srv/lower/NET"}},
      {"/srv/merged", {"/srv/upper", "/srv/lower", "/srv/base"}},
      {"/srv/read-only/x", {"/srv/one/x"}},
      // Only whole components count.
      {"/srv/mergedfoo/x", {}},
      {"/home/bbs/NET", {}},
  };
  for (const auto& [path, aliases] : cases) EXPECT_EQ(overlay_aliases(path, mounts), aliases) << path;
}

}  // namespace
}  // namespace tervalis
