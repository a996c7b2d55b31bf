// What the strictest "@X" readers would show differently from this
// viewer, found in a display file's bytes.
//
// Findings, each at a line and a byte column (both from 1):
//   - a lower-case hexadecimal digit in an "@X" code;
//   - "@X" not followed by two hexadecimal digits;
//   - "@" + letters, digits, "_" or ":" + "@", which a reader that expands
//     macros would replace;
//   - a character (not a blank) whose foreground is its background;
//   - a line wider than 80 columns (at its 81st character);
//   - UTF-8 bytes rather than code page 437 (a sequence of 3 or 4 bytes, or
//     of 2 for U+0080-U+00FF; the shorter ones are common in code page 437);
//   - line ends of LF alone (the first one, with their number);
//   - a byte 26 that more bytes follow, other than a SAUCE record.
// At most one finding of each kind per line, except the first two.
#ifndef TERVALIS_VIEW_DISPLAY_CHECK_H
#define TERVALIS_VIEW_DISPLAY_CHECK_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tervalis::view {

struct display_finding {
  std::size_t line = 1;
  std::size_t column = 1;
  std::string message;
  bool operator==(const display_finding&) const = default;
};

// The findings in file order.
std::vector<display_finding> check_display_file(std::string_view bytes);

// The same check of a file taken in pieces: memory holds a line and the
// findings, not the file. `finish` takes the file's size and where its
// SAUCE block starts (sauce_block_offset of its end; the size without one).
class checker;
class display_check {
 public:
  display_check();
  ~display_check();
  display_check(const display_check&) = delete;
  display_check& operator=(const display_check&) = delete;
  void take(std::string_view bytes);
  std::vector<display_finding> finish(std::size_t file_size, std::size_t block_offset);

 private:
  std::unique_ptr<checker> checker_;
};

}  // namespace tervalis::view

#endif
