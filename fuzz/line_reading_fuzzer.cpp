// Line reading, skipping and the end test over arbitrary bytes, against the
// rules worked out byte by byte, with each form of the line-end scanner (16
// bytes a step, and the wide one where the processor has it), also with
// common lines taken in place; then a count that notes where lines start,
// and readings started at those lines. The first byte can put the bytes
// behind a long filler, so that they straddle the file layer's fetch
// boundaries and reach the noted lines.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "errors/dos_error.h"
#include "files/channels.h"
#include "files/line_scan_forms.h"
#include "fuzz_support.h"

using namespace tervalis;

namespace {

// Plain 80-byte lines; the last one cut to make the length wanted.
std::string filler(std::size_t length) {
  std::string line(78, 'x');
  line += "\r\n";
  std::string bytes;
  while (bytes.size() < length) bytes += line;
  bytes.resize(length);
  return bytes;
}

// Reading the file line by line, with groups skipped now and then.
void check_readings(const std::string& path, const fuzzing::reference_reading& expected) {
  channel_table files;
  files.open(path, 1, open_mode::reading);
  std::size_t index = 0;
  for (;;) {
    const bool at_end = files.at_end(1);
    if (at_end != (index == expected.lines.size() && !expected.too_long))
      fuzzing::property_failed("the end test disagrees with the rules");
    if (at_end) break;
    // Now and then a group of lines is skipped at once: it must stop where
    // the same number of single readings would.
    if (index % 7 == 4) {
      const std::int64_t most = 1 + static_cast<std::int64_t>(index % 5) * 9;
      std::int64_t skipped = 0;
      try {
        skipped = files.skip_lines(1, most);
      } catch (const dos_error& error) {
        if (error.number() == out_of_string_space && expected.too_long) break;
        fuzzing::property_failed("skipping a group of lines raised an unexpected error");
      }
      const std::size_t remaining = expected.lines.size() - index;
      if (skipped != static_cast<std::int64_t>(std::min<std::size_t>(remaining, static_cast<std::size_t>(most))))
        fuzzing::property_failed("a group skip took a different number of lines");
      index += static_cast<std::size_t>(skipped);
      continue;
    }
    // Every third line is skipped: skipping must take the same bytes.
    const bool skipping = index % 3 == 2;
    std::string line;
    try {
      if (skipping) {
        files.skip_line(1);
      } else {
        line = files.read_line(1);
      }
    } catch (const dos_error& error) {
      if (error.number() == out_of_string_space && expected.too_long && index == expected.lines.size()) break;
      fuzzing::property_failed("line reading raised an unexpected error");
    }
    if (index >= expected.lines.size() || (!skipping && line != expected.lines[index]))
      fuzzing::property_failed("a line differs from the rules");
    ++index;
  }
  if (!expected.too_long) {
    // One more reading at the end raises 62.
    try {
      files.read_line(1);
      fuzzing::property_failed("reading at the end gave a line");
    } catch (const dos_error& error) {
      if (error.number() != input_past_end_of_file) fuzzing::property_failed("reading at the end did not raise 62");
    }
  }
  files.close(1);
}

// Reading as the mail-run section does: each line taken in place when it
// is a common one, else by the end test and a full reading.
void check_common_readings(const std::string& path, const fuzzing::reference_reading& expected) {
  channel_table files;
  files.open(path, 1, open_mode::reading);
  std::size_t index = 0;
  try {
    for (;; ++index) {
      std::string_view line;
      std::string held;
      if (!files.read_common_line(1, line)) {
        if (files.at_end(1)) break;
        held = files.read_line(1);
        line = held;
      }
      if (index >= expected.lines.size() || line != expected.lines[index])
        fuzzing::property_failed("a line taken in place differs from the rules");
    }
  } catch (const dos_error& error) {
    if (error.number() == out_of_string_space && expected.too_long && index == expected.lines.size()) return;
    fuzzing::property_failed("reading lines in place raised an unexpected error");
  }
  if (expected.too_long || index != expected.lines.size())
    fuzzing::property_failed("reading lines in place took a different number of lines");
  files.close(1);
}

// A count noting where lines start, then readings started at noted lines.
void check_noted_lines(const std::string& path, const fuzzing::reference_reading& expected) {
  channel_table files;
  line_marks marks;
  files.open(path, 1, open_mode::reading);
  std::int64_t counted = 0;
  try {
    counted = files.skip_lines(1, std::numeric_limits<std::int64_t>::max(), marks);
  } catch (const dos_error& error) {
    if (error.number() == out_of_string_space && expected.too_long) return;
    fuzzing::property_failed("a noting count raised an unexpected error");
  }
  files.close(1);
  if (expected.too_long || counted != static_cast<std::int64_t>(expected.lines.size()))
    fuzzing::property_failed("a noting count took a different number of lines");
  for (const std::int64_t line : {counted - 1, counted / 2, std::int64_t{1024}}) {
    if (line < 0) continue;
    const line_mark mark = marks.at_or_before(line);
    if (mark.line > line || (mark.line > 0 && mark.line >= counted))
      fuzzing::property_failed("a noted line lies after the line asked for or past the end");
    files.open(path, 1, open_mode::reading);
    if (!files.start_reading_at(1, mark.offset, mark.line)) fuzzing::property_failed("starting at a noted line failed");
    for (auto index = static_cast<std::size_t>(mark.line); index < expected.lines.size(); ++index) {
      if (files.at_end(1) || files.read_line(1) != expected.lines[index])
        fuzzing::property_failed("a line read from a noted line differs from the rules");
    }
    if (!files.at_end(1)) fuzzing::property_failed("reading from a noted line went past the last line");
    files.close(1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!bytes.empty() && (bytes[0] & 1) != 0) {
    // Around 64 KiB, 32 KiB or 512 bytes, give or take the second byte.
    static constexpr std::size_t boundaries[] = {65536, 32768, 512, 131072};
    const std::size_t boundary = boundaries[(static_cast<unsigned char>(bytes[0]) >> 1) & 3];
    const std::size_t offset = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0;
    bytes = filler(boundary - offset) + bytes.substr(bytes.size() > 1 ? 2 : 1);
  }
  const std::string path = fuzzing::work_folder() + "/LINES";
  fuzzing::write_whole_file(path, bytes);
  const fuzzing::reference_reading expected = fuzzing::reference_lines(bytes);

  for (const line_scan_form form : {line_scan_form::sixteen_bytes, line_scan_form::wide}) {
    choose_line_scan(form);
    check_readings(path, expected);
    check_common_readings(path, expected);
    check_noted_lines(path, expected);
  }
  return 0;
}
