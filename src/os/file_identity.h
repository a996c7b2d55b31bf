// What identifies a file and tells whether it changed: its device and inode,
// its size, its modification time and its inode change time, read through
// the system-call seam.
//
// Reads nothing but the file's status; raises nothing: a file whose status
// cannot be read has no facts (errno tells why).
#ifndef TERVALIS_OS_FILE_IDENTITY_H
#define TERVALIS_OS_FILE_IDENTITY_H

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace tervalis {

// Two names or descriptors with equal identities are the same file.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const file_identity&) const = default;
};

struct file_facts {
  file_identity identity;
  std::int64_t size = -1;
  timespec modified{};
  // Set by the kernel at every change of the file, and never put back:
  // `cp -p` or `touch -d` can restore the modification time, not this.
  timespec status_changed{};
  bool is_directory = false;
  bool is_regular_file = false;
  bool is_character_device = false;    // a terminal, a console, /dev/null
  std::uint64_t character_device = 0;  // which one, when it is one
  bool is_fifo = false;
  bool is_socket = false;
  bool is_symbolic_link = false;  // only for a name whose link is not followed
  std::uint64_t link_count = 1;   // names the file has
};

// True when the two are the same file, unchanged: same identity, size,
// modification time and inode change time.
bool same_unchanged_file(const file_facts& first, const file_facts& second);

// The facts of the file `path` names (links followed), of the name itself
// (a link not followed), or of an open descriptor.
std::optional<file_facts> facts_of_path(const std::string& path);
std::optional<file_facts> facts_of_link(const std::string& path);
std::optional<file_facts> facts_of_descriptor(int descriptor);

}  // namespace tervalis

#endif
