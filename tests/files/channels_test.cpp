#include "files/channels.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/dos_error.h"
#include "files/line_scan_forms.h"
#include "os/system_calls.h"
#include "support/test_support.h"

namespace tervalis {
namespace {

using testing::file_exists;
using testing::raised_error;
using testing::read_file;
using testing::temporary_folder;
using testing::write_file;

// Every line up to the end test, then checks that one more reading raises 62.
std::vector<std::string> read_every_line(channel_table& files, int channel) {
  std::vector<std::string> lines;
  while (!files.at_end(channel)) lines.push_back(files.read_line(channel));
  EXPECT_EQ(raised_error([&] { files.read_line(channel); }), 62);
  EXPECT_TRUE(files.at_end(channel));
  return lines;
}

std::vector<std::string> lines_of_file(const std::string& bytes) {
  temporary_folder folder;
  write_file(folder.file("input"), bytes);
  channel_table files;
  files.open(folder.file("input"), 1, open_mode::reading);
  return read_every_line(files, 1);
}

// The ways of taking lines that must agree with reading them: every line
// skipped one by one; groups of 1, 2, 3, 4, 1, ... lines skipped before each
// line read, by skip_line or by skip_lines; every line skipped at once;
// every line read by read_common_line where it takes one, else by
// read_line.
enum class taking {
  reading,
  skipping,
  skipping_between_readings,
  skipping_groups_between_readings,
  skipping_all,
  reading_common_lines_first
};

// The steps of taking a file's lines: "line <text>" for a line read, "line"
// for one skipped, and at the close "end" (after which taking one more line
// raises 62 or skips none) or "error N" (the error the taking raised).
std::vector<std::string> steps_of_file(const std::string& bytes, taking how) {
  temporary_folder folder;
  write_file(folder.file("input"), bytes);
  channel_table files;
  files.open(folder.file("input"), 1, open_mode::reading);
  std::vector<std::string> steps;
  try {
    if (how == taking::skipping_all) {
      steps.assign(static_cast<std::size_t>(files.skip_lines(1, std::numeric_limits<std::int64_t>::max())), "line");
    } else if (how == taking::reading_common_lines_first) {
      for (;;) {
        std::string_view common;
        if (files.read_common_line(1, common)) {
          steps.push_back("line " + std::string(common));
        } else if (files.at_end(1)) {
          break;
        } else {
          steps.push_back("line " + files.read_line(1));
        }
      }
    } else {
      for (std::size_t group = 1;; ++group) {
        const auto group_skip = 1 + static_cast<std::int64_t>(group % 4);
        std::int64_t to_skip = how == taking::reading ? 0 : how == taking::skipping ? 1 : group_skip;
        if (how == taking::skipping_groups_between_readings) {
          std::int64_t skipped = files.skip_lines(1, to_skip);
          steps.insert(steps.end(), static_cast<std::size_t>(skipped), "line");
          if (skipped < to_skip) break;
        } else {
          for (; to_skip > 0 && !files.at_end(1); --to_skip) {
            files.skip_line(1);
            steps.emplace_back("line");
          }
          if (to_skip > 0) break;
        }
        if (how == taking::skipping) continue;
        if (files.at_end(1)) break;
        steps.push_back("line " + files.read_line(1));
      }
    }
  } catch (const dos_error& error) {
    steps.push_back("error " + std::to_string(error.number()));
    return steps;
  }
  steps.emplace_back("end");
  EXPECT_TRUE(files.at_end(1));
  EXPECT_EQ(raised_error([&] { files.read_line(1); }), 62);
  EXPECT_EQ(raised_error([&] { files.skip_line(1); }), 62);
  EXPECT_EQ(files.skip_lines(1, 3), 0);
  return steps;
}

// What taking the lines `how` must show, from the steps of reading them.
// A line skipped shows no text; an error or the end ends the steps however
// the lines before it were taken. When skip_lines fails, the lines it
// skipped before the failure are not counted.
std::vector<std::string> steps_expected(const std::vector<std::string>& read_steps, taking how) {
  std::vector<std::string> steps = read_steps;
  if (how == taking::reading_common_lines_first) return steps;
  std::size_t next_read =
      how == taking::skipping_between_readings || how == taking::skipping_groups_between_readings ? 2 : steps.size();
  std::size_t index = 0;
  for (std::size_t group = 1; index + 1 < steps.size(); ++index) {
    if (index == next_read) {
      next_read += 2 + (++group) % 4;
    } else {
      steps[index] = "line";
    }
  }
  // A failure where a line is to be read comes after whole groups.
  const bool skipped_at_once =
      how == taking::skipping_all || (how == taking::skipping_groups_between_readings && index != next_read);
  if (skipped_at_once && steps.back().starts_with("error")) {
    while (steps.size() > 1 && steps[steps.size() - 2] == "line") steps.erase(steps.end() - 2);
  }
  return steps;
}

// Reads the bytes, and checks every other way of taking the lines against
// the reading; gives the reading's steps.
std::vector<std::string> steps_of_every_taking(const std::string& bytes) {
  std::vector<std::string> read_steps = steps_of_file(bytes, taking::reading);
  for (taking how : {taking::skipping, taking::skipping_between_readings, taking::skipping_groups_between_readings,
                     taking::skipping_all, taking::reading_common_lines_first}) {
    EXPECT_EQ(steps_of_file(bytes, how), steps_expected(read_steps, how))
        << ::testing::PrintToString(bytes.substr(0, 40)) << " taken as " << static_cast<int>(how);
  }
  return read_steps;
}

// The steps of reading `lines` and then `close` ("end" or "error N").
std::vector<std::string> steps_of_lines(const std::vector<std::string>& lines, const std::string& close = "end") {
  std::vector<std::string> steps;
  for (const std::string& line : lines) steps.push_back("line " + line);
  steps.push_back(close);
  return steps;
}

// Runs `check` with each form of the line-end scanner (the wide one where
// the processor has it), then leaves the choice to the processor again.
void with_each_scan_form(const std::function<void()>& check) {
  for (const line_scan_form form : {line_scan_form::sixteen_bytes, line_scan_form::wide}) {
    choose_line_scan(form);
    SCOPED_TRACE(form == line_scan_form::wide ? "the wide line scan" : "the 16-byte line scan");
    check();
  }
  choose_line_scan(line_scan_form::automatic);
}

TEST(Channels, LineReadingSplitsBytesLikeDos) {
  struct fixture {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const fixture cases[] = {
      {"", {}},
      {"\x1a", {}},
      {"\x1a"
       "a\r\n",
       {}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\nb\n", {"a\nb\n"}},
      {"a\nb\nc\r\nd", {"a\nb\nc", "d"}},
      {"a\n\rb\r", {"a\n\rb"}},
      {"a\n\r\rb", {"a\n\r", "b"}},
      {"a\n\r\nb\r", {"a\n\r\nb"}},
      {"\nx\r", {"\nx"}},
      {"a\r\n\x1a"
       "b\r\n",
       {"a"}},
      {"a\x1a"
       "b",
       {"a"}},
      {"a\r\x1a", {"a"}},
      {std::string("a\0b\r\n\0", 6), {"ab", ""}},
      {std::string("\0\0", 2), {""}},
      {std::string("a\r\0\nb", 5), {"a", "\nb"}},
      {std::string("a\n\0\rb\r", 6), {"a\n\rb"}},
      {"x\ty\x7f\xff\x1b\r\n", {"x\ty\x7f\xff\x1b"}},
      // A CR followed by a control byte other than LF ends its line alone.
      {"a\r\x0f"
       "b\r\n",
       {"a",
        "\x0f"
        "b"}},
      {"a\r\x01\r\nc\r\n", {"a", "\x01", "c"}},
  };
  with_each_scan_form([&] {
    for (const fixture& entry : cases) {
      EXPECT_EQ(lines_of_file(entry.bytes), entry.lines) << ::testing::PrintToString(entry.bytes);
      // The same bytes straddling the point where reading fetches more of the
      // file, at every offset, behind whole lines.
      for (std::size_t inside = 1; inside < entry.bytes.size(); ++inside) {
        std::size_t prefix_length = 65536 - inside;
        std::string bytes;
        std::vector<std::string> lines;
        while (bytes.size() < prefix_length) {
          std::size_t length = std::min<std::size_t>(998, prefix_length - bytes.size() - 2);
          lines.emplace_back(length, 'p');
          bytes += lines.back() + "\r\n";
        }
        lines.insert(lines.end(), entry.lines.begin(), entry.lines.end());
        EXPECT_EQ(steps_of_every_taking(bytes + entry.bytes), steps_of_lines(lines))
            << ::testing::PrintToString(entry.bytes) << inside;
      }
    }
  });
}

// Skipping takes many common lines at once; it must stop and fail exactly
// where reading does, wherever the line ends fall.
TEST(Channels, SkippingTakesTheLinesReadingTakes) {
  struct fixture {
    std::string bytes;
    std::vector<std::string> steps;
  };
  std::string every_length;
  std::vector<std::string> every_length_lines;
  for (std::size_t length = 0; length <= 140; ++length) {
    every_length_lines.emplace_back(length, static_cast<char>('a' + length % 26));
    every_length += every_length_lines.back() + "\r\n";
  }
  // The given lines, then those of every_length.
  auto with_lines = [&](std::vector<std::string> lines) {
    lines.insert(lines.end(), every_length_lines.begin(), every_length_lines.end());
    return lines;
  };
  const std::string longest(32767, 'x');
  const std::string nul_run(70000, '\0');
  const fixture cases[] = {
      {every_length, steps_of_lines(every_length_lines)},
      // Lines follow the longest ones, so that skipping meets their ends
      // among many stored bytes.
      {"a\r\n" + longest + "\r\nb\r\n" + every_length, steps_of_lines(with_lines({"a", longest, "b"}))},
      {"a\r\n" + longest + "x\r\nb\r\n" + every_length, steps_of_lines({"a"}, "error 14")},
      {"a\r\n" + longest + std::string(5, '\0') + "\r\nb\r\n" + every_length,
       steps_of_lines(with_lines({"a", longest, "b"}))},
      {"a\r\n" + longest + "\n\r\n" + every_length, steps_of_lines({"a"}, "error 14")},
      {"a\r\n" + std::string(1 << 20, 'x'), steps_of_lines({"a"}, "error 14")},
      {nul_run, steps_of_lines({""})},
      {"a\r\n" + nul_run + "b\r\n" + nul_run, steps_of_lines({"a", "b", ""})},
      {"a\r\nb\r\n\x1a" + every_length, steps_of_lines({"a", "b"})},
      {"a\n\rb\r\nc\r\n" + every_length, steps_of_lines(with_lines({"a\n\rb", "c"}))},
  };
  with_each_scan_form([&] {
    for (const fixture& entry : cases) {
      EXPECT_EQ(steps_of_every_taking(entry.bytes), entry.steps) << ::testing::PrintToString(entry.bytes.substr(0, 40));
    }
  });
}

// The count of a file's lines that notes where they start: how many it
// counted, then the noted line and offset at every 1024th line; or, when
// the count fails, the error's number made negative.
std::vector<std::int64_t> noting_count(const std::string& bytes) {
  temporary_folder folder;
  write_file(folder.file("input"), bytes);
  channel_table files;
  files.open(folder.file("input"), 1, open_mode::reading);
  line_marks marks;
  std::int64_t counted = 0;
  try {
    counted = files.skip_lines(1, std::numeric_limits<std::int64_t>::max(), marks);
  } catch (const dos_error& error) {
    return {-error.number()};
  }
  std::vector<std::int64_t> noted = {counted};
  for (std::int64_t line = 0; line <= counted; line += 1024) {
    const line_mark mark = marks.at_or_before(line);
    noted.push_back(mark.line);
    noted.push_back(mark.offset);
  }
  return noted;
}

// Random files of mostly common lines with now and then another kind of
// line end, NULs or control bytes, in some a line about the longest text
// or the end mark: every way of taking the lines, and the noting count,
// agree under each form of the line-end scanner, wherever the odd bytes
// fall among its blocks and groups and the fetches of the file.
TEST(Channels, EveryScanFormTakesTheLinesOfRandomFilesAlike) {
  std::mt19937_64 random(22);
  using namespace std::string_literals;
  const std::array<std::string, 10> odd = {"\n"s,     "\r"s, "\r\r\n"s, "\n\r"s,   "\n\r\n"s,
                                           "\0\0\0"s, "\t"s, "\x01"s,   "\r\x0f"s, "\r\n\n"s};
  for (int round = 0; round < 24; ++round) {
    std::string bytes;
    const std::size_t size = 1000 + random() % 150000;
    while (bytes.size() < size) {
      const std::uint64_t draw = random();
      if (draw % 40 == 0) bytes += odd[(draw >> 8) % odd.size()];
      bytes += std::string((draw >> 16) % 160, static_cast<char>('a' + (draw >> 32) % 26)) + "\r\n";
    }
    if (round % 3 == 1) bytes.insert(random() % bytes.size(), std::string(32760 + random() % 16, 'L') + "\r\n");
    if (round % 6 == 5) bytes.insert(random() % bytes.size(), "\x1a");
    std::vector<std::vector<std::string>> steps;
    std::vector<std::vector<std::int64_t>> noted;
    with_each_scan_form([&] {
      steps.push_back(steps_of_every_taking(bytes));
      noted.push_back(noting_count(bytes));
    });
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], steps[1]) << "round " << round;
    EXPECT_EQ(noted[0], noted[1]) << "round " << round;
  }
}

TEST(Channels, LinesCrossBufferAndFetchBoundaries) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int number = 0; number < 400; ++number) {
    std::string line(static_cast<std::size_t>(number * 7 % 1500), static_cast<char>('a' + number % 26));
    expected.push_back(line);
    bytes += line + (number % 3 == 0 ? "\r\n" : "\r");
  }
  ASSERT_GT(bytes.size(), 3u * 65536u);
  EXPECT_EQ(lines_of_file(bytes), expected);
}

TEST(Channels, LineLongerThanTheLongestTextIsOutOfStringSpace) {
  EXPECT_EQ(lines_of_file(std::string(32767, 'x') + "\r\n"), std::vector<std::string>{std::string(32767, 'x')});
  // NUL bytes are dropped, so they do not count.
  EXPECT_EQ(lines_of_file(std::string(32767, 'x') + std::string(5, '\0')),
            std::vector<std::string>{std::string(32767, 'x')});

  temporary_folder folder;
  write_file(folder.file("long"), std::string(1 << 20, 'x'));
  channel_table files;
  files.open(folder.file("long"), 1, open_mode::reading);
  EXPECT_EQ(raised_error([&] { files.read_line(1); }), 14);
  files.open(folder.file("long"), 2, open_mode::reading);
  EXPECT_EQ(raised_error([&] { files.skip_line(2); }), 14);
}

TEST(Channels, WritingDiscardsOldContentAndAddsNothingAtClose) {
  temporary_folder folder;
  const std::string report = folder.file("report");
  write_file(report, "old content\r\n\x1a");
  channel_table files;

  files.open(report, 2, open_mode::writing);
  files.close(2);
  EXPECT_EQ(read_file(report), "");

  write_file(report, std::string(2000, 'o'));
  files.open(report, 2, open_mode::writing);
  files.write_line(2, "first");
  files.write_line(2, "");
  files.write_line(2, "\xc9\xcd\xbb");
  files.close(2);
  EXPECT_EQ(read_file(report), "first\r\n\r\n\xc9\xcd\xbb\r\n");

  files.open(folder.file("created"), 2, open_mode::writing);
  files.close(2);
  EXPECT_TRUE(file_exists(folder.file("created")));
}

TEST(Channels, OutputReachesTheFileWhenTheBufferIsFull) {
  temporary_folder folder;
  const std::string report = folder.file("report");
  write_file(report, "OLD");
  channel_table files;
  files.open(report, 2, open_mode::writing);
  files.write_line(2, std::string(508, 'a'));  // 510 bytes: still buffered
  EXPECT_EQ(read_file(report), "OLD");
  files.write_line(2, "bc");  // fills the 512 bytes, two remain buffered
  EXPECT_EQ(read_file(report), std::string(508, 'a') + "\r\nbc");
  files.close(2);
  EXPECT_EQ(read_file(report), std::string(508, 'a') + "\r\nbc\r\n");

  std::string expected;
  files.open(report, 2, open_mode::writing);
  for (int number = 0; number < 200; ++number) {
    std::string line(static_cast<std::size_t>(number * 13 % 700), 'z');
    files.write_line(2, line);
    expected += line + "\r\n";
  }
  files.close(2);
  EXPECT_EQ(read_file(report), expected);
}

// A line made in place reaches the file as the same line written does: the
// same bytes, flushed at the same points, whether it fits in what is left
// of the buffer, fills it exactly or runs over it (once or many times).
TEST(Channels, MadeLinesReachTheFileAsWrittenLinesDo) {
  temporary_folder folder;
  channel_table files;
  files.open(folder.file("written"), 1, open_mode::writing);
  files.open(folder.file("made"), 2, open_mode::writing);
  // What the file must hold: every full 512-byte buffer of the lines so far.
  std::string lines;
  const auto flushed = [&lines] { return lines.substr(0, lines.size() / 512 * 512); };
  for (int number = 0; number < 300; ++number) {
    const auto length = static_cast<std::size_t>(number * 37 % 1300);
    std::string line(length, static_cast<char>('a' + number % 26));
    if (length > 0) line.back() = '.';
    files.write_line(1, line);
    files.write_made_line(2, line.size(), [&line](char* to) { line.copy(to, line.size()); });
    lines += line + "\r\n";
    ASSERT_EQ(read_file(folder.file("made")), flushed()) << number;
    ASSERT_EQ(read_file(folder.file("written")), flushed()) << number;
  }
  files.close_all();
  EXPECT_EQ(read_file(folder.file("made")), lines);
  EXPECT_EQ(read_file(folder.file("written")), lines);

  // A channel closed and opened again is a new file: nothing of the old
  // one's buffer is written to it.
  files.open(folder.file("first"), 2, open_mode::writing);
  files.write_made_line(2, 3, [](char* to) { std::fill_n(to, 3, 'f'); });
  files.close(2);
  files.open(folder.file("second"), 2, open_mode::writing);
  files.write_made_line(2, 3, [](char* to) { std::fill_n(to, 3, 's'); });
  files.close(2);
  EXPECT_EQ(read_file(folder.file("first")), "fff\r\n");
  EXPECT_EQ(read_file(folder.file("second")), "sss\r\n");

  // A full disk fails the made line as it fails the written one.
  files.open("/dev/full", 3, open_mode::appending);
  EXPECT_EQ(raised_error([&] { files.write_made_line(3, 600, [](char* to) { std::fill_n(to, 600, 'r'); }); }), 61);
  files.write_made_line(3, 3, [](char* to) { std::fill_n(to, 3, 'r'); });
  EXPECT_EQ(raised_error([&] { files.close(3); }), 61);
}

TEST(Channels, AppendingWritesFromTheFirstCtrlZAmongTheLastBytes) {
  struct fixture {
    std::string before;
    std::string after;  // after appending the line "d"
  };
  const std::string tail_of_127(127, 'y');
  const fixture cases[] = {
      {"", "d\r\n"},
      {"abc", "abcd\r\n"},
      {"abc\x1a", "abcd\r\n"},
      {"abc\x1axyz", "abcd\r\nz"},
      {"ab\x1a"
       "c\x1a",
       "abd\r\n"},
      {std::string(72, 'x') + "\x1a" + tail_of_127, std::string(72, 'x') + "d\r\n" + std::string(125, 'y')},
      {"\x1a" + std::string(128, 'x'), "\x1a" + std::string(128, 'x') + "d\r\n"},
  };
  for (const fixture& entry : cases) {
    temporary_folder folder;
    write_file(folder.file("log"), entry.before);
    channel_table files;
    files.open(folder.file("log"), 1, open_mode::appending);
    files.write_line(1, "d");
    files.close(1);
    EXPECT_EQ(read_file(folder.file("log")), entry.after) << ::testing::PrintToString(entry.before);
  }

  temporary_folder folder;
  channel_table files;
  files.open(folder.file("missing"), 1, open_mode::appending);
  EXPECT_EQ(read_file(folder.file("missing")), "");
  files.write_line(1, "d");
  files.close(1);
  EXPECT_EQ(read_file(folder.file("missing")), "d\r\n");
}

TEST(Channels, FileAlreadyOpenComparesFileIdentity) {
  temporary_folder folder;
  const std::string report = folder.file("Report.PCB");
  write_file(report, "kept\r\n");
  ASSERT_EQ(::link(report.c_str(), folder.file("other-name").c_str()), 0);

  struct attempt {
    open_mode first;
    std::string second_name;
    open_mode second;
    int error;
  };
  const attempt cases[] = {
      {open_mode::writing, report, open_mode::writing, 55},
      {open_mode::appending, folder.file("REPORT.pcb"), open_mode::writing, 55},
      {open_mode::reading, folder.file("other-name"), open_mode::appending, 55},
      {open_mode::reading, report, open_mode::writing, 55},
      {open_mode::writing, report, open_mode::reading, 0},
      {open_mode::reading, folder.file("report.pcb"), open_mode::reading, 0},
  };
  for (const attempt& entry : cases) {
    channel_table files;
    files.open(report, 2, entry.first);
    EXPECT_EQ(raised_error([&] { files.open(entry.second_name, 5, entry.second); }), entry.error) << entry.second_name;
    EXPECT_EQ(files.is_open(5), entry.error == 0);
    files.close_all();
    write_file(report, "kept\r\n");
  }

  // The refused open has not cut the file.
  channel_table files;
  files.open(report, 2, open_mode::reading);
  EXPECT_EQ(raised_error([&] { files.open(report, 3, open_mode::writing); }), 55);
  EXPECT_EQ(files.read_line(2), "kept");
  EXPECT_EQ(raised_error([&] { files.open(report, 2, open_mode::reading); }), 55);
}

TEST(Channels, ChannelErrors) {
  temporary_folder folder;
  write_file(folder.file("input"), "a\r\n");
  channel_table files;
  files.open(folder.file("input"), 1, open_mode::reading);
  files.open(folder.file("output"), 2, open_mode::writing);
  files.open(folder.file("appended"), 3, open_mode::appending);
  const std::string input = folder.file("input");

  struct failing {
    const char* what;
    std::function<void()> operation;
    int error;
  };
  const failing cases[] = {
      {"open channel 0", [&] { files.open(input, 0, open_mode::reading); }, 52},
      {"open channel 256", [&] { files.open(input, 256, open_mode::reading); }, 52},
      {"open empty name", [&] { files.open("  ", 4, open_mode::reading); }, 52},
      {"open invalid name", [&] { files.open(folder.file("a?"), 4, open_mode::writing); }, 64},
      {"open channel open", [&] { files.open(input, 1, open_mode::reading); }, 55},
      {"read not open", [&] { files.read_line(4); }, 52},
      {"read channel 0", [&] { files.read_line(0); }, 52},
      {"end test not open", [&] { files.at_end(255); }, 52},
      {"write not open", [&] { files.write_line(4, "x"); }, 52},
      {"write channel -1", [&] { files.write_line(-1, "x"); }, 52},
      {"close channel 256", [&] { files.close(256); }, 52},
      {"write reading", [&] { files.write_line(1, "x"); }, 54},
      {"end test writing", [&] { files.at_end(2); }, 54},
      {"end test appending", [&] { files.at_end(3); }, 54},
      {"read writing", [&] { files.read_line(2); }, 62},
      {"made line not open", [&] { files.write_made_line(4, 1, [](char* to) { *to = 'x'; }); }, 52},
      {"made line reading", [&] { files.write_made_line(1, 1, [](char* to) { *to = 'x'; }); }, 54},
      {"read appending", [&] { files.read_line(3); }, 62},
      {"skip not open", [&] { files.skip_line(4); }, 52},
      {"skip writing", [&] { files.skip_line(2); }, 62},
      {"skip several not open", [&] { files.skip_lines(4, 1); }, 52},
      {"skip several writing", [&] { files.skip_lines(2, 1); }, 54},
      {"skip several appending", [&] { files.skip_lines(3, 1); }, 54},
  };
  for (const failing& entry : cases) EXPECT_EQ(raised_error(entry.operation), entry.error) << entry.what;
  EXPECT_FALSE(files.is_open(4));
  EXPECT_FALSE(files.is_open(0));
  EXPECT_FALSE(files.is_open(256));
  files.close(4);  // not open: nothing
  // Taking a common line leaves every failure to read_line.
  std::string_view common;
  for (const int channel : {0, 2, 3, 4, 256}) EXPECT_FALSE(files.read_common_line(channel, common)) << channel;
  EXPECT_EQ(files.read_line(1), "a");
  EXPECT_FALSE(files.read_common_line(1, common)) << "at the end";
}

TEST(Channels, FileSystemFailuresBecomeDosErrors) {
  temporary_folder folder;
  ::mkdir(folder.file("folder").c_str(), 0755);
  write_file(folder.file("plain"), "");

  struct failing {
    std::string name;
    open_mode mode;
    int error;
  };
  const failing cases[] = {
      {folder.file("folder"), open_mode::reading, 75},
      {folder.file("FOLDER"), open_mode::writing, 75},
      {folder.file("folder"), open_mode::appending, 75},
      {folder.file("missing"), open_mode::reading, 53},
      {folder.file("no-dir\\missing"), open_mode::reading, 76},
      {folder.file("no-dir\\missing"), open_mode::writing, 76},
      {folder.file("no-dir\\deeper\\missing"), open_mode::appending, 76},
      {folder.file("plain\\missing"), open_mode::reading, 76},
      {folder.file("plain\\missing"), open_mode::writing, 76},
      // A name ending in a separator names a directory.
      {folder.file("missing\\"), open_mode::reading, 76},
      {folder.file("missing\\"), open_mode::writing, 76},
      {folder.file("missing/"), open_mode::appending, 76},
      {folder.file("folder\\"), open_mode::reading, 75},
      {folder.file("folder\\"), open_mode::writing, 75},
  };
  channel_table files;
  for (const failing& entry : cases) {
    EXPECT_EQ(raised_error([&] { files.open(entry.name, 1, entry.mode); }), entry.error) << entry.name;
    EXPECT_FALSE(files.is_open(1));
  }
  EXPECT_FALSE(file_exists(folder.file("no-dir")));
}

TEST(Channels, FullDiskIsDiskFull) {
  channel_table files;
  // At the close, with the buffer not yet full; the channel is freed anyway.
  files.open("/dev/full", 2, open_mode::writing);
  files.write_line(2, "row");
  EXPECT_EQ(raised_error([&] { files.close(2); }), 61);
  EXPECT_FALSE(files.is_open(2));

  // When the buffer fills; the lost output is not written again at the close.
  files.open("/dev/full", 5, open_mode::appending);
  EXPECT_EQ(raised_error([&] { files.write_line(5, std::string(600, 'r')); }), 61);
  EXPECT_EQ(raised_error([&] { files.close_all(); }), 0);

  // Creating an empty report there succeeds.
  files.open("/dev/full", 2, open_mode::writing);
  files.close(2);
}

TEST(Channels, CloseAllClosesEveryChannelAndReportsTheFirstFailure) {
  temporary_folder folder;
  channel_table files;
  files.open(folder.file("first"), 1, open_mode::writing);
  files.open("/dev/full", 7, open_mode::writing);
  files.open(folder.file("last"), 255, open_mode::appending);
  files.write_line(1, "one");
  files.write_line(7, "lost");
  files.write_line(255, "two");
  EXPECT_EQ(raised_error([&] { files.close_all(); }), 61);
  for (int channel : {1, 7, 255}) EXPECT_FALSE(files.is_open(channel));
  EXPECT_EQ(read_file(folder.file("first")), "one\r\n");
  EXPECT_EQ(read_file(folder.file("last")), "two\r\n");
}

// A file read on one channel while this program writes it on another: the
// reading sees the file as a 512-byte buffer filled in turn would.
TEST(Channels, ReadingSeesWritesOfAnotherChannelBeyondItsBuffer) {
  temporary_folder folder;
  const std::string shared = folder.file("shared");
  const std::string first_line(510, 'x');
  const std::string replacement(600, 'N');

  // The reading's buffer holds only the first line: the next one is read
  // after the other channel wrote over it.
  write_file(shared, first_line + "\r\n\x1aold\r\n");
  {
    channel_table files;
    files.open(shared, 5, open_mode::appending);
    files.open(shared, 3, open_mode::reading);
    EXPECT_EQ(files.read_line(3), first_line);
    files.write_line(5, replacement);
    EXPECT_EQ(files.read_line(3), replacement.substr(0, 512));
  }

  // Once the end test has looked past the first line, the buffer holds the
  // old mark and the file stays at its end.
  write_file(shared, first_line + "\r\n\x1aold\r\n");
  {
    channel_table files;
    files.open(shared, 5, open_mode::appending);
    files.open(shared, 3, open_mode::reading);
    EXPECT_EQ(files.read_line(3), first_line);
    EXPECT_TRUE(files.at_end(3));
    files.write_line(5, replacement);
    EXPECT_TRUE(files.at_end(3));
  }
}

// Every line up to the end test, each taken in place when it is a common
// one (as the sections read their logs), else read.
std::vector<std::string> read_every_line_in_place(channel_table& files, int channel) {
  std::vector<std::string> lines;
  for (;;) {
    std::string_view line;
    if (files.read_common_line(channel, line)) {
      lines.emplace_back(line);
    } else if (files.at_end(channel)) {
      break;
    } else {
      lines.push_back(files.read_line(channel));
    }
  }
  return lines;
}

// Lines taken in place leave the channel as reading them would: the line
// number a failure on it names, and which of the bytes fetched ahead count
// as read when another channel writes the file (those beyond are fetched
// again, and the write cut them off).
TEST(Channels, LinesTakenInPlaceLeaveTheLineCountAndTheWindowOfReadLines) {
  temporary_folder folder;
  const std::string shared = folder.file("shared");
  // Lines of many lengths, several to a block and a buffer, some ending
  // across their ends, a CR at a block's last byte among them; first a
  // line whose CR ends a buffer, its LF the first byte of the next.
  std::string bytes = "a\r\n" + std::string(1020, '-') + "\r\n";
  std::size_t line_count = 2;
  for (std::size_t length = 0; bytes.size() < 3000; length = (length * 7 + 23) % 150, ++line_count)
    bytes += std::string(length, static_cast<char>('a' + line_count % 26)) + "\r\n";
  bytes += std::string(61, 'e') + "\r\n" + std::string(100, 'f') + "\r\n";
  line_count += 2;
  with_each_scan_form([&] {
    for (std::size_t taken = 0; taken <= line_count; ++taken) {
      // The lines after the first `taken`, the file written over meanwhile.
      const auto lines_after = [&](bool in_place) {
        write_file(shared, bytes);
        channel_table files;
        files.open(shared, 5, open_mode::writing);
        files.open(shared, 3, open_mode::reading);
        for (std::size_t line = 0; line < taken; ++line) {
          // In place as the sections read their logs: all but the first
          // line, which no fetch has brought yet.
          std::string held;
          std::string_view common;
          if (in_place) {
            EXPECT_TRUE(files.read_next_line(3, held, common));
            if (line > 0) {
              EXPECT_NE(common.data(), held.data()) << "line " << line << " was read, not taken in place";
            }
          } else {
            files.read_line(3);
          }
        }
        error_context context;
        files.describe(3, context);
        EXPECT_EQ(context.line_number, static_cast<std::int64_t>(taken)) << in_place;
        files.write_line(5, "written over");
        files.close(5);
        return in_place ? read_every_line_in_place(files, 3) : read_every_line(files, 3);
      };
      EXPECT_EQ(lines_after(true), lines_after(false)) << "after " << taken << " lines";
    }
  });
}

TEST(Channels, AReadingBoundToTheLengthAtOpenNeverSeesWhatIsAppendedLater) {
  temporary_folder folder;
  const std::string shared = folder.file("shared");
  // Longer than one fetch, so that the bound also stops a later fetch.
  const std::string long_line(30000, 'x');
  for (const auto& take_lines : {read_every_line, read_every_line_in_place}) {
    write_file(shared, "first\r\n" + long_line + "\r\n" + long_line + "\r\n" + long_line + "\r\nlast");
    channel_table files;
    files.open(shared, 5, open_mode::appending);
    files.open(shared, 3, open_mode::reading);
    files.read_no_further_than_length_at_open(3);
    // Lines appended by this program through another channel, and by another
    // program, after the open.
    files.write_line(5, "");
    files.write_line(5, "appended by the run");
    files.close(5);
    std::ofstream(shared, std::ios::binary | std::ios::app) << "appended by another program\r\n";
    EXPECT_EQ(take_lines(files, 3), (std::vector<std::string>{"first", long_line, long_line, long_line, "last"}));
  }

  // Without the bound both are read.
  channel_table unbounded;
  write_file(shared, "first\r\n");
  unbounded.open(shared, 3, open_mode::reading);
  std::ofstream(shared, std::ios::binary | std::ios::app) << "appended\r\n";
  EXPECT_EQ(read_every_line(unbounded, 3), (std::vector<std::string>{"first", "appended"}));

  EXPECT_EQ(raised_error([&] { unbounded.read_no_further_than_length_at_open(4); }), bad_file_name_or_number);
  unbounded.open(folder.file("other"), 4, open_mode::appending);
  EXPECT_EQ(raised_error([&] { unbounded.read_no_further_than_length_at_open(4); }), bad_file_mode);
}

#ifdef TERVALIS_IO_FAULTS
TEST(Channels, EveryOpenReadWriteAndCloseIsCounted) {
  temporary_folder folder;
  write_file(folder.file("input"), "a\r\n");
  channel_table files;
  long before = system_calls::calls_counted();
  files.open(folder.file("input"), 1, open_mode::reading);
  files.read_line(1);
  files.close(1);
  files.open(folder.file("output"), 2, open_mode::writing);
  files.write_line(2, "b");
  files.close(2);
  EXPECT_EQ(system_calls::calls_counted() - before, 6);
}
#endif

}  // namespace
}  // namespace tervalis
