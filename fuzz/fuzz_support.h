// Helpers shared by the fuzz targets.
#ifndef TERVALIS_FUZZ_FUZZ_SUPPORT_H
#define TERVALIS_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervalis::fuzzing {

// A folder of this process under $TMPDIR (or /tmp), made at the first call
// and removed with its contents when the process ends normally.
const std::string& work_folder();

void write_whole_file(const std::string& path, std::string_view bytes);
std::string read_whole_file(const std::string& path);  // empty when missing
void remove_file(const std::string& path);

// The lines a text file of `bytes` reads as, worked out from the rules
// directly, byte by byte: CR ends a line (with an LF after it), the end or a
// byte 26 ends the file, an LF not after CR is data and so is a CR right
// after such an LF, NUL bytes are dropped. `too_long` is set (and the lines
// stop) when a line would pass the longest text.
struct reference_reading {
  std::vector<std::string> lines;
  bool too_long = false;
};
reference_reading reference_lines(std::string_view bytes);

// Splits the fuzz input at each `marker` into at most `parts` pieces (the
// last takes the rest); missing pieces are empty.
std::vector<std::string_view> split_input(std::string_view input, std::string_view marker, std::size_t parts);

// Ends the process with a message: a property the fuzzer found broken.
[[noreturn]] void property_failed(const char* what);

}  // namespace tervalis::fuzzing

#endif
