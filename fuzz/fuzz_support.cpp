/*
 * Gives the fuzz targets a private folder to work in, whole-file reading and writing, an input
 * splitter and a plain model of line reading to compare results with. The folder is made on first
 * use and shared by later calls. Failures in setting up files end in the same abort as a broken
 * property, so a target never goes on with an input file it could not write.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "values/text.h"

namespace tervalis::fuzzing {

namespace {

struct folder_owner {
  std::string path;
  folder_owner() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tervalis-fuzz-XXXXXX";
    // An empty TMPDIR counts as unset. The X's are replaced inside the string itself, so
    // afterwards the pattern is the folder's path.
    if (mkdtemp(pattern.data()) == nullptr) property_failed("cannot make the work folder");
    path = pattern;
  }
  ~folder_owner() {
    std::error_code ignored;
    // The error_code form reports a failed removal without throwing a filesystem error, which in a
    // destructor would end the process.
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& work_folder() {
  // The destructor runs at a normal exit only. After property_failed aborts, the folder and the
  // files of the failing run stay on disk.
  static folder_owner owner;
  return owner.path;
}

void write_whole_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) property_failed("cannot write an input file");
}

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

reference_reading reference_lines(std::string_view bytes) {
  constexpr char carriage_return = 13;
  constexpr char line_feed = 10;
  constexpr char end_mark = 26;
  // The length is given because the first byte is NUL: without it the view would stop there and be
  // empty.
  constexpr std::string_view special_bytes("\0\n\r\x1a", 4);
  reference_reading result;
  std::size_t position = 0;
  // A byte 26 stays unconsumed, so it ends both loops. "ab" and then byte 26 gives the one line
  // "ab"; byte 26 right after a line end adds no empty line.
  while (position < bytes.size() && bytes[position] != end_mark) {
    std::string line;
    bool after_stored_line_feed = false;
    while (position < bytes.size()) {
      // Plain bytes up to the next one the rules look at, taken at once.
      const std::size_t plain_end = std::min(bytes.find_first_of(special_bytes, position), bytes.size());
      if (plain_end > position) {
        // Tested before appending, so a line of exactly max_text_length still passes. On the way
        // out the unfinished line is not stored; lines holds only those completed before it.
        if (line.size() + (plain_end - position) > max_text_length) {
          result.too_long = true;
          return result;
        }
        line.append(bytes.substr(position, plain_end - position));
        after_stored_line_feed = false;
        position = plain_end;
        continue;
      }
      const char byte = bytes[position];
      if (byte == end_mark) break;
      ++position;
      // Leaves after_stored_line_feed as it was, so a NUL between a stored LF and a CR does not
      // turn that CR into a line end.
      if (byte == '\0') continue;
      // For "a", LF, CR, "b", CR, LF the first CR follows a stored LF and is kept as data, while
      // the second ends the line and takes its LF along: one line of four bytes.
      if (byte == carriage_return && !after_stored_line_feed) {
        if (position < bytes.size() && bytes[position] == line_feed) ++position;
        break;
      }
      if (line.size() == max_text_length) {
        result.too_long = true;
        return result;
      }
      line.push_back(byte);
      after_stored_line_feed = byte == line_feed;
    }
    result.lines.push_back(std::move(line));
  }
  return result;
}

std::vector<std::string_view> split_input(std::string_view input, std::string_view marker, std::size_t parts) {
  std::vector<std::string_view> pieces;
  // Stops one piece early to leave room for the rest: "a|b|c" cut at "|" into 2 parts gives "a"
  // and "b|c". The pieces are views, so the input's bytes must outlive them.
  while (pieces.size() + 1 < parts) {
    const std::size_t found = input.find(marker);
    if (found == std::string_view::npos) break;
    pieces.push_back(input.substr(0, found));
    input.remove_prefix(found + marker.size());
  }
  pieces.push_back(input);
  pieces.resize(parts);
  return pieces;
}

void property_failed(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  // An abort is what makes the fuzzer record the current input as a crash.
  std::abort();
}

}  // namespace tervalis::fuzzing
