// The error trap in the process: its screen cell by cell, its log line and
// what it leaves for the caller.
#include "driver/error_trap.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/dos_error.h"
#include "report/machine.h"
#include "support/test_support.h"

namespace tervalis {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::temporary_folder;

// The error log is written in the current directory: each test runs in a
// fresh folder of its own.
class ErrorTrap : public ::testing::Test {
 protected:
  // The clock is fixed at 4 July 1994, 09:05:07, so log lines can be compared in full as
  // "07-04-1994 09:05:07". The old directory is remembered before the switch because TearDown has
  // to return to it.
  void SetUp() override {
    previous_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    context_.clock = [] { return clock_reading{1994, 7, 4, 9, 5, 7, 0}; };
  }
  // This runs before the fixture's members are destroyed, so the process has left the folder by
  // the time folder_ goes away.
  void TearDown() override { std::filesystem::current_path(previous_directory_); }

  // Runs the trap; true when it returned, false when a dos_error came out
  // of it instead (its number in `escaped`).
  bool trap(int error_number, int* escaped = nullptr) {
    // Only a dos_error is turned into false; any other exception goes on to the test framework.
    // When the trap returns normally, `escaped` keeps the value the caller gave it.
    try {
      error_trap(context_, error_number);
      return true;
    } catch (const dos_error& error) {
      if (escaped != nullptr) *escaped = error.number();
    }
    return false;
  }

  std::string row_text(int row) const {
    std::string text;
    for (int column = 1; column <= screen_columns; ++column) {
      text.push_back(static_cast<char>(context_.display.cell(row, column).character));
    }
    // Trailing blanks are dropped. On an all-blank row find_last_not_of gives npos, and adding 1
    // wraps to 0, so the result is an empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  temporary_folder folder_;
  std::filesystem::path previous_directory_;
  machine context_;
};

// The rows are listed from row 1 down, and rows beyond the list must be blank. The log line is
// held without its line end.
struct screen_case {
  int error_number;
  std::vector<std::string> rows;
  std::string log_line;
};

// Screen and log differ in form: the screen has a blank on both sides of the number, "[ 53 ]", the
// log only before it, "[ 53]". Error 6 has a log text of its own, and numbers without a meaning
// take the single "Unknown error code" row.
TEST_F(ErrorTrap, ShowsTheErrorScreenAndLogsOneLine) {
  const std::vector<screen_case> cases = {
      {53, {"Error code [ 53 ]", "", "Meaning : File not found"}, "Error code [ 53]   07-04-1994 09:05:07"},
      {6,
       {"Error code [ 6 ]", "", "Meaning : Overflow - Send Haskerby a copy of your NET file"},
       "Error 6 - Send Haskerby a copy of your NET file :  07-04-1994 09:05:07"},
      {52, {"Error code [ 52 ]", "", "Meaning : Bad file name or number"}, "Error code [ 52]   07-04-1994 09:05:07"},
      {61, {"Error code [ 61 ]", "", "Meaning : Your disk is full"}, "Error code [ 61]   07-04-1994 09:05:07"},
      {62, {"Error code [ 62 ]", "", "Meaning : Input past end of file"}, "Error code [ 62]   07-04-1994 09:05:07"},
      {64, {"Error code [ 64 ]", "", "Meaning : Bad file name"}, "Error code [ 64]   07-04-1994 09:05:07"},
      {70, {"Error code [ 70 ]", "", "Meaning : Permission denied"}, "Error code [ 70]   07-04-1994 09:05:07"},
      {71, {"Error code [ 71 ]", "", "Meaning : DISK NOT READY"}, "Error code [ 71]   07-04-1994 09:05:07"},
      {72, {"Error code [ 72 ]", "", "Meaning : Disk or media error"}, "Error code [ 72]   07-04-1994 09:05:07"},
      {75, {"Error code [ 75 ]", "", "Meaning : Path / file access error"}, "Error code [ 75]   07-04-1994 09:05:07"},
      {76, {"Error code [ 76 ]", "", "Meaning : Path not found"}, "Error code [ 76]   07-04-1994 09:05:07"},
      {5,
       {"Unknown error code [ 5 ] please notify author"},
       "Unknown error code [ 5] please notify author 07-04-1994 09:05:07"},
      {55,
       {"Unknown error code [ 55 ] please notify author"},
       "Unknown error code [ 55] please notify author 07-04-1994 09:05:07"},
      {255,
       {"Unknown error code [ 255 ] please notify author"},
       "Unknown error code [ 255] please notify author 07-04-1994 09:05:07"},
  };
  for (const screen_case& c : cases) {
    SCOPED_TRACE(c.error_number);
    // The trap appends to the log and all cases share one folder, so the line of the previous case
    // has to go first.
    std::filesystem::remove(error_log_name);
    context_.display.place_cursor(20, 30);
    // Text far below the message rows shows that the trap clears the whole screen and does not
    // just write over the top.
    context_.display.show_text("left over", false);
    ASSERT_TRUE(trap(c.error_number));
    for (int row = 1; row <= 24; ++row) {
      EXPECT_EQ(row_text(row), row <= static_cast<int>(c.rows.size()) ? c.rows[row - 1] : "") << "row " << row;
    }
    // The cursor ends at the start of the row below the message: row 4 after three rows, row 2
    // after one.
    EXPECT_EQ(context_.display.cursor_row(), static_cast<int>(c.rows.size()) + 1);
    EXPECT_EQ(context_.display.cursor_column(), 1);
    EXPECT_EQ(read_file(error_log_name), c.log_line + "\r\n");
    // The 20 characters cut off are one blank and the 19 of the date and time. For error 53 this
    // leaves "Error code [ 53]  " with two blanks at its end.
    EXPECT_EQ(error_log_text(c.error_number), c.log_line.substr(0, c.log_line.size() - 20));
  }
}

// Every cell is checked, blank ones included, so clearing the screen must use the current colours
// too, not just the text.
TEST_F(ErrorTrap, DrawsInTheColoursInEffectAndLeavesThem) {
  context_.display.set_colours(0, 7);
  ASSERT_TRUE(trap(62));
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= screen_columns; ++column) {
      ASSERT_EQ(context_.display.cell(row, column).attribute, attribute_for(0, 7)) << row << "," << column;
    }
  }
  EXPECT_EQ(context_.display.foreground(), 0);
  EXPECT_EQ(context_.display.background(), 7);
}

// Channels 2 and 5 are open when the error strikes. The line written to REPORT must be complete on
// disk afterwards, and the older log line must still stand before the new one. Channel 1 was not
// opened here, so its check shows that the trap leaves nothing open on it.
TEST_F(ErrorTrap, ClosesEveryChannelFirstAndAppendsToTheLog) {
  testing::write_file(error_log_name, "older line\r\n");
  context_.files.open("REPORT", 2, open_mode::writing);
  context_.files.write_line(2, "written before the failure");
  context_.files.open("REPORT2", 5, open_mode::appending);
  ASSERT_TRUE(trap(53));
  EXPECT_FALSE(context_.files.is_open(1));
  EXPECT_FALSE(context_.files.is_open(2));
  EXPECT_FALSE(context_.files.is_open(5));
  EXPECT_EQ(read_file("REPORT"), "written before the failure\r\n");
  EXPECT_EQ(read_file(error_log_name), "older line\r\nError code [ 53]   07-04-1994 09:05:07\r\n");
}

TEST_F(ErrorTrap, ErrorInsideTheTrapEscapesBeforeTheScreenIsCleared) {
  // A directory with the log's name makes writing the log fail, which raises a second error inside
  // the trap.
  std::filesystem::create_directory(error_log_name);
  context_.display.show_text("the screen before", false);
  int escaped = 0;
  EXPECT_FALSE(trap(53, &escaped));
  EXPECT_EQ(escaped, path_file_access_error);
  EXPECT_EQ(row_text(1), "the screen before");

  // The cursor still stands behind the old text on row 1, so the message starts on row 2 and the
  // cursor ends on row 3.
  untrapped_error(context_, escaped);
  EXPECT_EQ(row_text(1), "the screen before");
  EXPECT_EQ(row_text(2), "Path/File access error");
  EXPECT_EQ(context_.display.cursor_row(), 3);
  EXPECT_EQ(context_.display.cursor_column(), 1);
}

// From column 1 the message goes on row 5 itself; from column 2, or with a full row behind it, it
// moves to row 6.
TEST_F(ErrorTrap, UntrappedErrorStartsANewLineOnlyWhenNeeded) {
  struct cursor_case {
    int column;
    int text_row;
  };
  // Column 81: a byte written in column 80 waits for the line to end.
  for (const cursor_case& c : {cursor_case{1, 5}, cursor_case{2, 6}, cursor_case{81, 6}}) {
    SCOPED_TRACE(c.column);
    machine context;
    // Column 81 cannot be set directly, so the cursor goes to column 80 and the "x" written there
    // brings about the waiting state.
    context.display.place_cursor(5, c.column == 81 ? 80 : c.column);
    if (c.column == 81) context.display.show_text("x", false);
    untrapped_error(context, 62);
    EXPECT_EQ(context.display.cell(c.text_row, 1).character, 'I');  // "Input past end of file"
    EXPECT_EQ(context.display.cursor_row(), c.text_row + 1);
    EXPECT_EQ(context.display.cursor_column(), 1);
  }
}

// Unlike error_trap, this path writes no log file. It still closes the channels, so the line
// written before reaches the disk, and 200, which has no message of its own, gets the general
// text.
TEST_F(ErrorTrap, UntrappedErrorClosesTheChannelsAndShowsUnprintableForUnknownNumbers) {
  context_.files.open("REPORT", 2, open_mode::writing);
  context_.files.write_line(2, "kept");
  untrapped_error(context_, 200);
  EXPECT_FALSE(context_.files.is_open(2));
  EXPECT_EQ(read_file("REPORT"), "kept\r\n");
  EXPECT_EQ(row_text(1), "Unprintable error");
  EXPECT_FALSE(file_exists(error_log_name));
}

}  // namespace
}  // namespace tervalis
