// What a failure on a channel carries besides its number, and the files it
// notices with line feeds for line ends.
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/dos_error.h"
#include "files/channels.h"
#include "support/test_support.h"
#include "values/number.h"

namespace tervalis {
namespace {

using testing::temporary_folder;
using testing::write_file;

// The error `operation` raises; a test fails when it raises none.
dos_error failure_of(const std::function<void()>& operation) {
  // The failure is returned as a copy, so it outlives the handler. An exception of another type is
  // not caught here and ends the test.
  try {
    operation();
  } catch (const dos_error& failure) {
    return failure;
  }
  // ADD_FAILURE records the failure but does not leave the function, so a value still has to be
  // returned; callers go on comparing against error 0.
  ADD_FAILURE() << "no error was raised";
  return dos_error(0);
}

// Every part of the context a failure told.
void expect_context(const error_context& got, const error_context& expected) {
  // EXPECT rather than ASSERT, so one run shows every part that differs.
  EXPECT_EQ(got.role, expected.role);
  EXPECT_EQ(got.name_as_written, expected.name_as_written);
  EXPECT_EQ(got.configuration_line, expected.configuration_line);
  EXPECT_EQ(got.resolved_path, expected.resolved_path);
  EXPECT_EQ(got.channel, expected.channel);
  EXPECT_EQ(got.line_number, expected.line_number);
  EXPECT_EQ(got.system_error, expected.system_error);
  EXPECT_EQ(got.broken_rule, expected.broken_rule);
}

// One way to fail, with the number and context it must give. The operation receives a fresh table
// and the folder that all cases share.
struct context_case {
  const char* name;
  std::function<void(channel_table&, const temporary_folder&)> operation;
  int number;
  error_context context;  // role and configuration line stay empty here
};

TEST(FailureContext, TheChannelTableTellsTheNameThePathTheLineAndTheReason) {
  temporary_folder folder;
  write_file(folder.file("two"), "a\r\nb\r\n");
  write_file(folder.file("empty"), "");
  write_file(folder.file("long"), "short\r\n" + std::string(40000, 'x'));
  const std::string missing = folder.file("missing");
  // The contexts list role, name as written, configuration line, resolved path, channel, line
  // number, errno and broken rule, in that order. A name refused by the rules has no resolved path
  // and no errno, yet its channel is told. Where the system refused, errno is set and the rule
  // stays empty.
  const std::vector<context_case> cases = {
      {"opening a missing file",
       [&](channel_table& files, auto&) { files.open(missing, 3, open_mode::reading); },
       53,
       {"", missing, 0, missing, 3, 0, ENOENT, ""}},
      {"a name the rules refuse",
       [](channel_table& files, auto&) { files.open("A*B", 3, open_mode::reading); },
       64,
       {"", "A*B", 0, "", 3, 0, 0, "the name holds \"*\", which a file name cannot hold"}},
      {"an empty name",
       [](channel_table& files, auto&) { files.open("  ", 2, open_mode::writing); },
       52,
       {"", "  ", 0, "", 2, 0, 0, "the name is empty"}},
      {"a directory opened as a file",
       [&](channel_table& files, auto&) { files.open(folder.path(), 1, open_mode::reading); },
       75,
       {"", folder.path(), 0, folder.path(), 1, 0, EISDIR, ""}},
      {"reading past the last line",
       [&](channel_table& files, auto&) {
         files.open(folder.file("two"), 1, open_mode::reading);
         files.skip_lines(1, 5);
         files.read_line(1);
       },
       62,
       {"", folder.file("two"), 0, folder.file("two"), 1, 0, 0, "the file ends before line 3"}},
      {"reading an empty file",
       [&](channel_table& files, auto&) {
         files.open(folder.file("empty"), 1, open_mode::reading);
         files.skip_line(1);
       },
       62,
       {"", folder.file("empty"), 0, folder.file("empty"), 1, 0, 0, "the file is empty"}},
      {"a line longer than the longest text",
       [&](channel_table& files, auto&) {
         files.open(folder.file("long"), 6, open_mode::reading);
         files.read_line(6);
         files.read_line(6);
       },
       14,
       {"", folder.file("long"), 0, folder.file("long"), 6, 2, 0, "the line is longer than 32767 bytes"}},
      {"a full disk at the close",
       [](channel_table& files, auto&) {
         // On Linux this device opens normally and refuses each write with ENOSPC, which becomes
         // error 61. The row is small enough to wait in the buffer, so the failure shows when the
         // channel is closed.
         files.open("/dev/full", 2, open_mode::writing);
         files.write_line(2, "row");
         files.close(2);
       },
       61,
       {"", "/dev/full", 0, "/dev/full", 2, 0, ENOSPC, ""}},
  };
  for (const context_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new table for each case lets the cases reuse channel numbers without meeting a channel
    // left open by a failure.
    channel_table files;
    const dos_error failure = failure_of([&] { c.operation(files, folder); });
    EXPECT_EQ(failure.number(), c.number);
    expect_context(failure.context(), c.context);
  }
}

TEST(FailureContext, ClosingEverythingKeepsTheFirstFailuresContext) {
  temporary_folder folder;
  channel_table files;
  files.open(folder.file("fine"), 1, open_mode::writing);
  files.write_line(1, "row");
  files.open("/dev/full", 2, open_mode::writing);
  files.write_line(2, "row");
  // Channel 1 closes without trouble, so the context has to come from channel 2 and still name it
  // after the whole table was closed.
  const dos_error failure = failure_of([&] { files.close_all(); });
  EXPECT_EQ(failure.number(), 61);
  EXPECT_EQ(failure.context().channel, 2);
  EXPECT_EQ(failure.context().system_error, ENOSPC);
}

TEST(FailureContext, TheLastLineReadDescribesAFailureInIt) {
  temporary_folder folder;
  write_file(folder.file("log"), "one\r\ntwo\r\nthree\r\n");
  channel_table files;
  files.open(folder.file("log"), 1, open_mode::reading);
  // One line skipped and one read make the last line read number 2, which is what the description
  // must tell.
  files.skip_lines(1, 1);
  files.read_line(1);
  error_context context;
  // Set beforehand to show that describing fills in the file's part of a context and leaves the
  // rule already there.
  context.broken_rule = "kept";
  files.describe(1, context);
  EXPECT_EQ(context.name_as_written, folder.file("log"));
  EXPECT_EQ(context.channel, 1);
  EXPECT_EQ(context.line_number, 2);
  EXPECT_EQ(context.broken_rule, "kept");
  // Channel 4 was never opened: describing it raises nothing and leaves the context without a
  // channel.
  error_context not_open;
  files.describe(4, not_open);
  EXPECT_EQ(not_open.channel, 0);
}

// Only the context is compared for these cases, not the error number.
struct role_case {
  const char* name;
  std::function<void(channel_table&)> operation;
  error_context context;  // what the failure tells of the file
};

TEST(FailureContext, TheRoleGivenAtTheOpenIsToldWithEveryFailureOnTheChannel) {
  temporary_folder folder;
  write_file(folder.file("one"), "a\r\n");
  const std::string one = folder.file("one");
  const std::string missing = folder.file("missing");
  // The parts are the role, the configuration line and a name to tell instead of the one opened.
  // With that last part empty, the name passed to the open is told.
  const file_role net_file{"NET file", 1, ""};
  const std::vector<role_case> cases = {
      {"a failing open",
       [&](channel_table& files) { files.open(missing, 1, open_mode::reading, net_file); },
       {"NET file", missing, 1, missing, 1, 0, ENOENT, ""}},
      {"a failing open under a name of its own",
       [&](channel_table& files) {
         // Here "typed" replaces the name as written, while the resolved path remains that of the
         // file really opened.
         files.open(missing, 1, open_mode::reading, {"configuration file", 0, "typed"});
       },
       {"configuration file", "typed", 0, missing, 1, 0, ENOENT, ""}},
      {"reading past the end",
       [&](channel_table& files) {
         files.open(one, 1, open_mode::reading, net_file);
         files.read_line(1);
         files.read_line(1);
       },
       {"NET file", one, 1, one, 1, 0, 0, "the file ends before line 2"}},
      {"a failure told on another channel keeps that channel's role",
       [&](channel_table& files) {
         files.open(one, 1, open_mode::reading, net_file);
         files.open(one, 2, open_mode::reading, {"report file", 7, ""});
         try {
           files.read_line(2);
           files.read_line(2);
         } catch (dos_error& failure) {
           // The context already names channel 2, so describing channel 1 must not change it.
           // Since the failure is caught by reference and thrown on as the same object, any change
           // made here would reach the comparison.
           files.describe(1, failure.context());
           throw;
         }
       },
       {"report file", one, 7, one, 2, 0, 0, "the file ends before line 2"}},
      {"a channel opened without a role",
       [&](channel_table& files) {
         files.open(one, 1, open_mode::reading);
         files.skip_lines(1, 2);
         files.skip_line(1);
       },
       {"", one, 0, one, 1, 0, 0, "the file ends before line 2"}},
  };
  for (const role_case& c : cases) {
    SCOPED_TRACE(c.name);
    channel_table files;
    expect_context(failure_of([&] { c.operation(files); }).context(), c.context);
  }
}

struct line_end_case {
  const char* name;
  std::string bytes;
  bool noticed;
};

TEST(FailureContext, FilesOfLineFeedsAloneAreNoticedOncePerOpening) {
  // A single CR LF is enough to keep a file from being noticed, even after an earlier bare line
  // feed, and so is having no line feed. A missing line end on the last line makes no difference.
  const std::vector<line_end_case> cases = {
      {"line feeds alone", "a\nb\n", true},  {"a last line without line end", "a\nb", true},
      {"CR LF", "a\r\nb\r\n", false},        {"a line feed inside a CR LF file", "a\nb\r\nc\r\n", false},
      {"no line feed at all", "abc", false},
  };
  for (const line_end_case& c : cases) {
    SCOPED_TRACE(c.name);
    temporary_folder folder;
    write_file(folder.file("input"), c.bytes);
    channel_table files;
    std::vector<channel_table::notice> notices;
    // Set before the open, so that a notice given at any point from the open onward is caught.
    files.report_notices_to([&notices](const channel_table::notice& notice) { notices.push_back(notice); });
    files.open(folder.file("input"), 6, open_mode::reading, {"exclusion file", 3, ""});
    while (!files.at_end(6)) files.read_line(6);
    // ASSERT, because the checks below read the first notice and must not run when there is none.
    ASSERT_EQ(notices.size(), c.noticed ? 1U : 0U);
    if (c.noticed) {
      EXPECT_EQ(notices[0].what, channel_table::notice::kind::linux_line_ends);
      EXPECT_EQ(notices[0].file.channel, 6);
      EXPECT_EQ(notices[0].file.name_as_written, folder.file("input"));
      EXPECT_EQ(notices[0].file.role, "exclusion file");
      EXPECT_EQ(notices[0].file.configuration_line, 3);
    }
    // Asking again at the end must not repeat the notice.
    files.at_end(6);
    EXPECT_EQ(notices.size(), c.noticed ? 1U : 0U);
  }
}

// A rule quotes the text that broke it. 40000 is beyond the 16-bit limit of 32767, but it arrives
// as a number, so there is no text to quote and the rule stays empty.
TEST(FailureContext, NumbersSayWhichTextBrokeTheirRule) {
  EXPECT_EQ(failure_of([] { number_value("e5%"); }).context().broken_rule,
            "\"e5%\" is not a number that can carry a type mark");
  EXPECT_EQ(failure_of([] { number_value("1E400"); }).context().broken_rule, "\"1E400\" is beyond the largest number");
  EXPECT_EQ(failure_of([] { round_to_16(40000); }).context().broken_rule, "");
}

}  // namespace
}  // namespace tervalis
