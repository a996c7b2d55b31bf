/*
 * Finds the process that holds a lock on a given file by searching the text of the kernel's lock
 * table. process_holding_lock reads the table and hands it on with this process's id;
 * lock_holder_in walks it line by line and compares the device and inode of each granted lock with
 * the file's. A line that does not parse is skipped, so an unknown format gives no answer rather
 * than an error.
 */
#include "os/lock_holder.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <charconv>
#include <string>
#include <vector>

#include "os/file_bytes.h"

namespace tervalis {

namespace {

// The words are views into `line` and live only as long as its text. Runs of blanks yield no empty
// words.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

// The whole text must be the number: "12x", an empty text and a value too large for Number are all
// refused.
template <typename Number>
bool read_number(std::string_view text, Number& number, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  return error == std::errc() && end == text.data() + text.size();
}

// The device number Linux gives for a major and minor number.
std::uint64_t linux_device(unsigned int major_number, unsigned int minor_number) {
#if defined(_WIN32)
  // glibc's makedev, for the unit tests of the parsing where it is missing.
  return ((static_cast<std::uint64_t>(major_number) & 0xfffff000u) << 32) |
         ((static_cast<std::uint64_t>(major_number) & 0xfffu) << 8) |
         ((static_cast<std::uint64_t>(minor_number) & 0xffffff00u) << 12) | (minor_number & 0xffu);
#else
  return ::makedev(major_number, minor_number);
#endif
}

// "MAJOR:MINOR:INODE", the first two in hexadecimal.
bool names_file(std::string_view field, const file_identity& file) {
  const std::size_t first = field.find(':');
  // With no first colon the search starts at npos and finds nothing; first + 1 would wrap to 0
  // there.
  const std::size_t second = field.find(':', first == std::string_view::npos ? first : first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return false;
  unsigned int major_number = 0;
  unsigned int minor_number = 0;
  std::uint64_t inode = 0;
  // "08:01:5678" gives major 8, minor 1 and inode 5678; on Linux the device compared is then
  // 0x801.
  return read_number(field.substr(0, first), major_number, 16) &&
         read_number(field.substr(first + 1, second - first - 1), minor_number, 16) &&
         read_number(field.substr(second + 1), inode) && inode == file.inode &&
         linux_device(major_number, minor_number) == file.device;
}

}  // namespace

std::optional<long> lock_holder_in(std::string_view locks, const file_identity& file, long this_process) {
  while (!locks.empty()) {
    std::size_t end = locks.find('\n');
    if (end == std::string_view::npos) end = locks.size();
    const std::vector<std::string_view> words = words_of(locks.substr(0, end));
    // The last line may lack its line feed; end + 1 would then lie past the text.
    locks.remove_prefix(std::min(end + 1, locks.size()));
    // "1: FLOCK ADVISORY WRITE 1234 08:01:5678 0 EOF"; a waiting lock has
    // "->" after the number and is not the holder.
    if (words.size() < 6 || words[1] == "->") continue;
    long process = 0;
    if (!read_number(words[4], process) || process == this_process) continue;
    if (names_file(words[5], file)) return process;
  }
  return std::nullopt;
}

std::optional<long> process_holding_lock(const file_identity& file) {
#if defined(_WIN32)
  // Windows lists no holders of locks.
  (void)file;
  return std::nullopt;
#else
  std::string locks;
  if (!read_whole_file("/proc/locks", locks)) return std::nullopt;
  return lock_holder_in(locks, file, static_cast<long>(::getpid()));
#endif
}

}  // namespace tervalis
