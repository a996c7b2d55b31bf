// The mail-run rows, their totals and the progress display.
#include "report/mail_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/run_context.h"
#include "errors/dos_error.h"
#include "support/test_support.h"
#include "textio/screen.h"

namespace tervalis {
namespace {

using testing::raised_error;
using testing::read_file;
using testing::temporary_folder;
using testing::write_file;

// Column ruler for the NET lines below:
//         1         2         3         4         5         6         7
// 234567890123456789012345678901234567890123456789012345678901234567890123
// 01-Jul-94  21:04-21:23  uunet       230       2455     5602310    1688cps

struct row_case {
  const char* name;
  std::string line;
  std::string row;
};

TEST(MailRunRow, CutsTheFieldsOutOfTheLine) {
  const std::vector<row_case> cases = {
      {"typical line",
       "01-Jul-94  21:04-21:23  uunet       230       2455     5602310    1688cps",
       "@X0E    01-Jul-94    21:04-21:23   UUNET           230         2455        1688@X07"},
      {"host upper-cased, other fields copied as they are",
       "07/01/94x  9:04a 9:23a  Psi.Net-gw  0         12       17788       960cps",
       "@X0E    07/01/94x    9:04a-9:23a   PSI.NET-GW      0           12          960@X07"},
      {"sent right-aligned, received filling its field",
       "01-Jul-94  21:04-21:23  uunet              12 1234567890 x     14400cps",
       "@X0E    01-Jul-94    21:04-21:23   UUNET           12          1234567890  14400@X07"},
      {"a twelve-digit sent count reaches into the received field",
       "01-Jul-94  21:04-21:23  uunet       000000012345 17 x         2400cps",
       "@X0E    01-Jul-94    21:04-21:23   UUNET           00000001234545          2400@X07"},
      {"blanks inside the rate are dropped from its display",
       "01-Jul-94  21:04-21:23  uunet       230       2455     5602310 2 400 cps",
       "@X0E    01-Jul-94    21:04-21:23   UUNET           230         2455        2400@X07"},
      {"the rate display is the text before the unit, as written",
       "01-Jul-94  21:04-21:23  uunet       230       2455     5602310  1.5e3cps",
       "@X0E    01-Jul-94    21:04-21:23   UUNET           230         2455        1.5e3@X07"},
  };
  for (const row_case& c : cases) {
    run_context context;
    mail_run_totals totals;
    EXPECT_EQ(mail_run_row(context, totals, c.line), c.row) << c.name;
  }
}

TEST(MailRunRow, AddsToTheTotals) {
  run_context context;
  mail_run_totals totals;
  mail_run_row(context, totals,
               "01-Jul-94  21:04-21:23  uunet       230       2455     5602310    1688cps");
  mail_run_row(context, totals,
               "02-Jul-94  09:04-09:13  psi.net     11        2759     5962199  1.5e3cps");
  mail_run_row(context, totals,
               "02-Jul-94  17:04-17:17  netcom.com  19        2823     5397576    3120cps");
  EXPECT_EQ(totals.sent_total, 260);
  EXPECT_EQ(totals.received_total, 8037);
  EXPECT_EQ(totals.rate_sum, 1688 + 1500 + 3120);
  EXPECT_EQ(totals.lowest_rate, 1500);
  EXPECT_EQ(totals.highest_rate, 3120);
  EXPECT_EQ(totals.row_count, 0) << "the section counts the rows it writes";
}

TEST(MailRunRow, TotalsAreThirtyTwoBitAndTheRateRangeIsTheRowsOwn) {
  run_context context;
  mail_run_totals totals;
  // Sums a 16-bit total could not hold.
  for (int line = 0; line < 3; ++line) {
    mail_run_row(context, totals,
                 "01-Jul-94  21:04-21:23  uunet       20000     2455     5602310   32767cps");
  }
  EXPECT_EQ(totals.sent_total, 60000);
  EXPECT_EQ(totals.rate_sum, 3 * 32767);
  EXPECT_EQ(totals.lowest_rate, 32767) << "a real rate of 32767 is the lowest";
  EXPECT_EQ(totals.highest_rate, 32767);

  mail_run_totals negative;
  mail_run_row(context, negative,
               "01-Jul-94  21:04-21:23  uunet       1         2        3          -120cps");
  mail_run_row(context, negative,
               "01-Jul-94  21:04-21:23  uunet       1         2        3           -40cps");
  EXPECT_EQ(negative.lowest_rate, -120);
  EXPECT_EQ(negative.highest_rate, -40) << "the highest of negative rates stays negative";
  EXPECT_EQ(negative.rate_sum, -160);
}

TEST(MailRunRow, AddsSentCountsAsRealsRoundedTiesToEven) {
  run_context context;
  mail_run_totals totals;
  mail_run_row(context, totals,
               "01-Jul-94  21:04-21:23  uunet       2.5       1        3          2400cps");
  EXPECT_EQ(totals.sent_total, 2);
  mail_run_row(context, totals,
               "01-Jul-94  21:04-21:23  uunet       1.5       1        3          2400cps");
  EXPECT_EQ(totals.sent_total, 4) << "2 + 1.5 = 3.5 rounds to 4";

  // The sum is taken in extended precision: a double would hold only
  // 2^30 + 2.5 and round that to even.
  totals.sent_total = 1 << 30;
  mail_run_row(context, totals,
               "01-Jul-94  21:04-21:23  uunet       2.5000000001 1        3    2400cps");
  EXPECT_EQ(totals.sent_total, (1 << 30) + 3);
}

struct failure_case {
  const char* name;
  std::string line;
  int error;
};

TEST(MailRunRow, RaisesForLinesItCannotTakeApart) {
  const std::vector<failure_case> cases = {
      {"empty line", "", illegal_function_call},
      {"shorter than 49 characters", "01-Jul-94  21:04-21:23  uunet       230     24",
       illegal_function_call},
      {"sent field without a blank",
       "01-Jul-94  21:04-21:23  uunet       23045678901234     5602310    1688cps",
       illegal_function_call},
      {"received field without a blank", "01-Jul-94  21:04-21:23  uunet       230       2455",
       illegal_function_call},
      {"rate under three characters once blanks go",
       "01-Jul-94  21:04-21:23  uunet       230       2455     5602310          12",
       illegal_function_call},
      {"sent total beyond 32 bits",
       "01-Jul-94  21:04-21:23  uunet       3E9       2455     5602310    1688cps", overflow},
      {"received value beyond 32 bits",
       "01-Jul-94  21:04-21:23  uunet       230       9999999999 x        1688cps", overflow},
      {"rate value beyond 32 bits",
       "01-Jul-94  21:04-21:23  uunet       230       2455     5602310   3.0E9cps", overflow},
  };
  for (const failure_case& c : cases) {
    run_context context;
    mail_run_totals totals;
    EXPECT_EQ(raised_error([&] { mail_run_row(context, totals, c.line); }), c.error) << c.name;
  }
}

// The progress display drawn step by step, one screen call at a time.
void reference_progress(screen& display, int& counter) {
  display.set_colours(14, 4);
  display.place_cursor(4, 4);
  display.show_text("Chaining final output ", false);
  display.set_colours(7, 0);
  counter = counter + 1 == 50 ? 0 : counter + 1;
  for (int dot = 0; dot < counter; ++dot) {
    display.set_colours(11, 4);
    display.show_text(".", false);
    display.set_colours(7, 0);
  }
  display.place_cursor(2, 1);
}

// Some unrelated content, row 4 included, in assorted colours.
void paint_background(screen& display) {
  for (int row = 1; row <= 25; ++row) {
    display.set_colours(row % 16, (row * 3) % 8);
    display.place_cursor(row, 1);
    std::string text;
    for (int column = 1; column < 80; ++column) text.push_back(static_cast<char>('A' + (row + column) % 26));
    display.show_text(text, false);
  }
  display.set_colours(11, 4);
  display.place_cursor(4, 60);
  display.show_text("....", false);
  display.set_colours(3, 1);
  display.place_cursor(17, 9);
}

void expect_same_screen(const screen& actual, const screen& expected, int line) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(actual.cell(row, column), expected.cell(row, column))
          << "after line " << line << ", row " << row << ", column " << column;
    }
  }
  ASSERT_EQ(actual.cursor_row(), expected.cursor_row()) << "after line " << line;
  ASSERT_EQ(actual.cursor_column(), expected.cursor_column()) << "after line " << line;
  ASSERT_EQ(actual.foreground(), expected.foreground()) << "after line " << line;
  ASSERT_EQ(actual.background(), expected.background()) << "after line " << line;
  ASSERT_EQ(actual.attribute(), expected.attribute()) << "after line " << line;
}

TEST(MailRunRow, ProgressDisplayMatchesTheStepByStepDrawing) {
  run_context context;
  screen reference;
  paint_background(context.display);
  paint_background(reference);
  mail_run_totals totals;
  int counter = 0;
  for (int line = 1; line <= 120; ++line) {
    mail_run_row(context, totals,
                 "01-Jul-94  21:04-21:23  uunet       230       2455     5602310    1688cps");
    reference_progress(reference, counter);
    expect_same_screen(context.display, reference, line);
  }
}

TEST(MailRunRow, FiftiethLineAddsNoDotAndFiftyFirstRewritesTheFirst) {
  run_context context;
  mail_run_totals totals;
  auto dots_on_row_4 = [&] {
    int dots = 0;
    while (context.display.cell(4, 26 + dots).character == '.') ++dots;
    return dots;
  };
  const std::string line = "01-Jul-94  21:04-21:23  uunet       230       2455     5602310    1688cps";
  mail_run_row(context, totals, line);
  EXPECT_EQ(dots_on_row_4(), 1);
  EXPECT_EQ(context.display.cell(4, 26).attribute, attribute_for(11, 4));
  EXPECT_EQ(context.display.cell(4, 4).attribute, attribute_for(14, 4));
  for (int count = 2; count <= 49; ++count) mail_run_row(context, totals, line);
  EXPECT_EQ(dots_on_row_4(), 49);
  mail_run_row(context, totals, line);
  EXPECT_EQ(totals.progress_counter, 0);
  EXPECT_EQ(dots_on_row_4(), 49);
  mail_run_row(context, totals, line);
  EXPECT_EQ(totals.progress_counter, 1);
  EXPECT_EQ(dots_on_row_4(), 49);
  EXPECT_EQ(context.display.cursor_row(), 2);
  EXPECT_EQ(context.display.cursor_column(), 1);
  EXPECT_EQ(context.display.attribute(), attribute_for(7, 0));
}

// The section with its summary, on real files.
std::string summary_of(const std::vector<std::string>& net_lines, std::int32_t lines_to_skip) {
  temporary_folder folder;
  std::string net;
  for (const std::string& line : net_lines) net += line + "\r\n";
  write_file(folder.file("NET"), net);
  run_context context;
  context.clock = [] { return clock_reading{2026, 7, 4, 9, 5, 7, 0}; };
  context.files.open(folder.file("NET"), net_channel, open_mode::reading);
  context.files.open(folder.file("REPORT"), mail_run_report_channel, open_mode::writing);
  mail_run_section(context, lines_to_skip);
  context.files.close_all();
  const std::string report = read_file(folder.file("REPORT"));
  // From the empty line before "CPS rate information" on.
  return report.substr(report.find("\r\n\r\n     @X0CCPS") + 2);
}

std::string summary_text(const char* sent, const char* received, const char* lowest,
                         const char* highest, const char* average) {
  const std::string rule = "     @X0A" + std::string(67, '\xC4') + "@X07\r\n";
  return std::string("\r\n") + "     @X0CCPS rate information@X07\r\n" + rule +
         "                           @X0BTotal pkts sent :@X0C" + sent + "@X07\r\n" +
         "                           @X0BTotal pkts rcvd :@X0C" + received + "@X07\r\n" +
         "                           @X0BLowest cps rate :@X0D" + lowest + "@X07\r\n" +
         "                          @X0BHighest cps rate :@X0A" + highest + "@X07\r\n" +
         "                          @X0BAverage cps rate :@X0C" + average + "@X07\r\n" + rule +
         "\r\n\r\n";
}

std::string line_with_rate(const char* rate_tail) {
  return std::string("01-Jul-94  21:04-21:23  uunet       1         2        3       ") + rate_tail;
}

TEST(MailRunSection, AveragesWithTiesToEven) {
  EXPECT_EQ(summary_of({line_with_rate("     2cps"), line_with_rate("     3cps")}, 0),
            summary_text(" 2", " 4", " 2", " 3", " 2"));
  EXPECT_EQ(summary_of({line_with_rate("     3cps"), line_with_rate("     4cps")}, 0),
            summary_text(" 2", " 4", " 3", " 4", " 4"));
}

TEST(MailRunSection, WithoutRowsEveryValueIsZero) {
  EXPECT_EQ(summary_of({line_with_rate("  2400cps")}, 1), summary_text(" 0", " 0", " 0", " 0", " 0"));
}

TEST(MailRunSection, RatesWorthZeroDoNotDivide) {
  EXPECT_EQ(summary_of({line_with_rate("     0cps"), line_with_rate("    -0cps")}, 0),
            summary_text(" 2", " 4", " 0", " 0", " 0"));
}

TEST(MailRunSection, ReadingPastTheEndWhileSkippingRaises62) {
  run_context context;
  temporary_folder folder;
  write_file(folder.file("NET"), line_with_rate("  2400cps") + "\r\n");
  context.files.open(folder.file("NET"), net_channel, open_mode::reading);
  context.files.open(folder.file("REPORT"), mail_run_report_channel, open_mode::writing);
  EXPECT_EQ(raised_error([&] { mail_run_section(context, 2); }), input_past_end_of_file);
}

}  // namespace
}  // namespace tervalis
