// The NET file counted once and read again from a line noted while
// counting: the listed lines are those a reading from the top gives, and a
// file changed between the count and the second open is read from the top.
#include "driver/net_file_count.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/error_context.h"
#include "support/test_support.h"

namespace tervalis {
namespace {

using testing::temporary_folder;
using testing::write_file;

constexpr int net_channel = 1;

std::string net_lines(int first, int count) {
  std::string bytes;
  for (int number = first; number < first + count; ++number) {
    char line[64];
    std::snprintf(line, sizeof line, "%02d-Jul-94  line %07d\r\n", number % 28 + 1, number);
    bytes += line;
  }
  return bytes;
}

// The lines after the first `skip`, read on the open channel, each with
// the line number a failure in it would tell.
std::vector<std::string> lines_after(channel_table& files, std::int32_t skip) {
  if (files.skip_lines(net_channel, skip) < skip) return {"<past the end>"};
  std::vector<std::string> lines;
  while (!files.at_end(net_channel)) {
    const std::string line = files.read_line(net_channel);
    error_context context;
    files.describe(net_channel, context);
    lines.push_back(std::to_string(context.line_number) + ": " + line);
  }
  return lines;
}

TEST(NetFileCount, TheListedLinesAreThoseFromTheTopWhateverChangedBeforeTheSecondOpen) {
  struct row {
    const char* what;
    std::function<bool(const std::string&)> change;  // false: it could not be made
    bool offsets_used;
  };
  const row rows[] = {
      {"unchanged", [](const std::string&) { return true; }, true},
      {"a line appended",
       [](const std::string& path) {
         std::FILE* file = std::fopen(path.c_str(), "ab");
         const bool written = file != nullptr && std::fputs("28-Jul-94  appended\r\n", file) >= 0;
         return file != nullptr && std::fclose(file) == 0 && written;
       },
       false},
      {"rewritten, same size, modification time put back",
       [](const std::string& path) {
         // One line fewer at the top, one more at the end: every line moves.
         return testing::rewrite_with_time_put_back(path, net_lines(1, 4999) + "01-Jul-94  longer line 1\r\n");
       },
       false},
      {"another file renamed over it",
       [](const std::string& path) {
         write_file(path + ".new", net_lines(7, 5000));
         return std::rename((path + ".new").c_str(), path.c_str()) == 0;
       },
       false},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.what);
    temporary_folder folder;
    const std::string path = folder.file("NET");
    write_file(path, net_lines(0, 5000));
    channel_table files;
    const net_file_count count = count_net_file(files, path, net_channel);
    EXPECT_EQ(count.lines, 5000);
    ASSERT_TRUE(each.change(path));

    for (const std::int32_t skip : {0, 1, 1023, 1024, 1025, 3000, 4999, 5000, 5001}) {
      SCOPED_TRACE("skip " + std::to_string(skip));
      files.open(path, net_channel, open_mode::reading);
      const std::int32_t left = start_near_first_listed_line(files, net_channel, count, skip);
      EXPECT_EQ(left < skip, each.offsets_used && skip >= 1024);
      const std::vector<std::string> listed = lines_after(files, left);
      files.close(net_channel);

      files.open(path, net_channel, open_mode::reading);
      // Skipped from the top: what the line numbers must be.
      const std::vector<std::string> from_the_top = lines_after(files, skip);
      files.close(net_channel);
      EXPECT_EQ(listed, from_the_top);
    }
  }
}

TEST(NetFileCount, MarksStayFewAsTheFileGrows) {
  line_marks marks;
  for (std::int64_t line = 0; line < 100'000'000; line = marks.next_line()) marks.add(line * 10);
  const line_mark near = marks.at_or_before(77'777'777);
  EXPECT_LE(near.line, 77'777'777);
  EXPECT_GT(near.line, 77'777'777 - 50'000);
  EXPECT_EQ(near.offset, near.line * 10);
}

}  // namespace
}  // namespace tervalis
