// The mail-run rows, their totals and the section on real files.
#include "report/mail_run.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/dos_error.h"
#include "report/machine.h"
#include "support/test_support.h"

namespace tervalis {
namespace {

using testing::raised_error;
using testing::read_file;
using testing::temporary_folder;
using testing::write_file;

constexpr int net_channel = 1;
constexpr int report_channel = 2;

// Column ruler for the NET lines below:
//         1         2         3         4         5         6         7
// 234567890123456789012345678901234567890123456789012345678901234567890123
// 01-Jul-94  21:04-21:23  uunet       230       2455     5602310    1688cps

// What the section does with one line: takes it apart, adds it to the
// totals and forms the row.
std::string row_of(mail_run_totals& totals, std::string_view line) {
  const mail_run_line fields = parse_mail_run_line(line);
  add_to_totals(totals, fields);
  return mail_run_row(fields);
}

struct row_case {
  const char* name;
  std::string line;
  std::string row;
};

TEST(MailRunRow, CutsTheFieldsOutOfTheLine) {
  // By the ruler above, the sent count is cut from column 37 and the received count from column
  // 47, each up to the blank after it. The two can overlap: 000000012345 fills columns 37 to 48,
  // so the received field opens on its last two digits, 45, and the 17 further on is not used.
  const std::vector<row_case> cases = {
      {"typical line", "01-Jul-94  21:04-21:23  uunet       230       2455     5602310    1688cps",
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
    mail_run_totals totals;
    EXPECT_EQ(row_of(totals, c.line), c.row) << c.name;
  }
}

// The sent counts give 230 + 11 + 19 = 260 and the received ones 2455 + 2759 + 2823 = 8037. The
// middle rate is written 1.5e3: a row shows it as written, but it counts as 1500 here, which makes
// it the lowest of the three.
TEST(MailRunRow, AddsToTheTotals) {
  mail_run_totals totals;
  row_of(totals, "01-Jul-94  21:04-21:23  uunet       230       2455     5602310    1688cps");
  row_of(totals, "02-Jul-94  09:04-09:13  psi.net     11        2759     5962199  1.5e3cps");
  row_of(totals, "02-Jul-94  17:04-17:17  netcom.com  19        2823     5397576    3120cps");
  EXPECT_EQ(totals.sent_total, 260);
  EXPECT_EQ(totals.received_total, 8037);
  EXPECT_EQ(totals.rate_sum, 1688 + 1500 + 3120);
  EXPECT_EQ(totals.lowest_rate, 1500);
  EXPECT_EQ(totals.highest_rate, 3120);
  EXPECT_EQ(totals.row_count, 0) << "the section counts the rows it writes";
  EXPECT_EQ(totals.progress_counter, 0) << "the section counts the progress dots";
}

TEST(MailRunRow, TotalsAreThirtyTwoBitAndTheRateRangeIsTheRowsOwn) {
  mail_run_totals totals;
  // Sums a 16-bit total could not hold.
  for (int line = 0; line < 3; ++line) {
    row_of(totals, "01-Jul-94  21:04-21:23  uunet       20000     2455     5602310   32767cps");
  }
  EXPECT_EQ(totals.sent_total, 60000);
  EXPECT_EQ(totals.rate_sum, 3 * 32767);
  EXPECT_EQ(totals.lowest_rate, 32767) << "a real rate of 32767 is the lowest";
  EXPECT_EQ(totals.highest_rate, 32767);

  // New totals, since the 32767 above would stay the highest rate. With -120 first, a highest rate
  // that started from 0 and was only raised would stay 0, so the first row has to set both ends of
  // the range.
  mail_run_totals negative;
  row_of(negative, "01-Jul-94  21:04-21:23  uunet       1         2        3          -120cps");
  row_of(negative, "01-Jul-94  21:04-21:23  uunet       1         2        3           -40cps");
  EXPECT_EQ(negative.lowest_rate, -120);
  EXPECT_EQ(negative.highest_rate, -40) << "the highest of negative rates stays negative";
  EXPECT_EQ(negative.rate_sum, -160);
}

TEST(MailRunRow, AddsSentCountsAsRealsRoundedTiesToEven) {
  mail_run_totals totals;
  row_of(totals, "01-Jul-94  21:04-21:23  uunet       2.5       1        3          2400cps");
  EXPECT_EQ(totals.sent_total, 2);
  row_of(totals, "01-Jul-94  21:04-21:23  uunet       1.5       1        3          2400cps");
  EXPECT_EQ(totals.sent_total, 4) << "2 + 1.5 = 3.5 rounds to 4";

  // The sum is taken in extended precision: a double would hold only
  // 2^30 + 2.5 and round that to even.
  totals.sent_total = 1 << 30;
  // Near 2^30 a double steps by 2^-22, far more than the 0.0000000001 above the tie, so the sum
  // would become 2^30 + 2.5 and round to 2^30 + 2. Extended precision steps by 2^-33 there and
  // keeps the sum above the tie, which gives 2^30 + 3. The count fills all twelve bytes of its
  // field, so the received field opens on its last digits, 01.
  row_of(totals, "01-Jul-94  21:04-21:23  uunet       2.5000000001 1        3    2400cps");
  EXPECT_EQ(totals.sent_total, (1 << 30) + 3);
}

struct failure_case {
  const char* name;
  std::string line;
  int error;
};

// A field that cannot be cut out gives illegal_function_call; a value or sum past 2147483647 gives
// overflow. Exponents are read, so three characters such as 3E9 are enough to pass that limit.
TEST(MailRunRow, RaisesForLinesItCannotTakeApart) {
  const std::vector<failure_case> cases = {
      {"empty line", "", illegal_function_call},
      {"shorter than 49 characters", "01-Jul-94  21:04-21:23  uunet       230     24", illegal_function_call},
      {"sent field without a blank", "01-Jul-94  21:04-21:23  uunet       23045678901234     5602310    1688cps",
       illegal_function_call},
      {"received field without a blank", "01-Jul-94  21:04-21:23  uunet       230       2455", illegal_function_call},
      {"rate under three characters once blanks go",
       "01-Jul-94  21:04-21:23  uunet       230       2455     5602310          12", illegal_function_call},
      {"sent total beyond 32 bits", "01-Jul-94  21:04-21:23  uunet       3E9       2455     5602310    1688cps",
       overflow},
      {"received value beyond 32 bits", "01-Jul-94  21:04-21:23  uunet       230       9999999999 x        1688cps",
       overflow},
      {"rate value beyond 32 bits", "01-Jul-94  21:04-21:23  uunet       230       2455     5602310   3.0E9cps",
       overflow},
  };
  for (const failure_case& c : cases) {
    mail_run_totals totals;
    EXPECT_EQ(raised_error([&] { row_of(totals, c.line); }), c.error) << c.name;
  }
}

struct simple_case {
  const char* name;
  std::string line;
  bool taken;                   // by simple_mail_run_row
  mail_run_totals before = {};  // the totals the line is added to
};

// The common line taken at once must give the row and the totals the steps
// give; any other line is left to the steps, the totals untouched.
TEST(MailRunRow, TheCommonLineIsTakenAtOnceAsTheStepsTakeIt) {
  const std::string fields = "01-Jul-94  21:04-21:23  uunet       230       2455     5602310";
  const std::string front = fields.substr(0, 36);  // up to the sent field
  mail_run_totals near_the_top;
  // Adding the typical line's 230 and 1688 brings both sums to exactly 2147483647, the largest
  // that fits. Its rate is also below the lowest, 1700, and above the highest, 1600, so an update
  // that stops after replacing one of them fails.
  near_the_top.sent_total = 2147483647 - 230;
  near_the_top.rate_sum = 2147483647 - 1688;
  near_the_top.lowest_rate = 1700;
  near_the_top.highest_rate = 1600;
  // One more in a single sum takes it to 2147483648, while the other sum still fits. Each of the
  // two copies thus tests one limit alone.
  mail_run_totals sent_at_the_top = near_the_top;
  ++sent_at_the_top.sent_total;
  mail_run_totals rates_at_the_top = near_the_top;
  ++rates_at_the_top.rate_sum;
  // A refused line need not be a bad one: 2 400 cps and 1.5e3cps are refused here, yet the steps
  // take both in the row table above. Where digits run into the last three bytes, the row shows
  // only the text before those bytes but the total takes the whole number: 24001ps shows 2400 and
  // adds 24001. The bytes B0 and B9 are the digits 0 and 9 with the top bit set, and E1 and FA the
  // letters a and z, so a check that ignores that bit would misread them.
  const std::vector<simple_case> cases = {
      {"typical line", fields + "    1688cps", true},
      {"host in mixed case", "05-Jul-94  02:12-02:25  Psi.Net-gw  396       3958     8729028    2400cps", true},
      {"sums that just fit, lowest and highest replaced", fields + "    1688cps", true, near_the_top},
      {"a sent total past 32 bits", fields + "    1688cps", false, sent_at_the_top},
      {"a rate sum past 32 bits", fields + "    1688cps", false, rates_at_the_top},
      {"a one-digit rate", fields + "       2cps", true},
      {"a unit that is no letters", fields + "  1688c-s", true},
      {"digits reaching into the unit count for the value", fields + "   24001ps", true},
      {"the unit alone", fields + "      cps", false},
      {"blanks inside the rate", fields + " 2 400 cps", false},
      {"a rate with a point", fields + "  1.5e3cps", false},
      {"an exponent after the rate's digits", fields + "   24e2ps", false},
      {"a type mark after the rate's digits", fields + "  2400%ps", false},
      {"a negative rate", fields + "   -120cps", false},
      {"a tab in the rate", fields + "  24\t00cps", false},
      {"twelve-digit sent count", "01-Jul-94  21:04-21:23  uunet       000000012345 17 x         2400cps", true},
      {"received count reaching ten digits", "01-Jul-94  21:04-21:23  uunet       12 1234567890 x       14400cps",
       true},
      {"received value past 32 bits", "01-Jul-94  21:04-21:23  uunet       230       9999999999 x        1688cps",
       false},
      {"sent count with a letter", "01-Jul-94  21:04-21:23  uunet       23a       2455     5602310    1688cps", false},
      {"sent count with a point", "01-Jul-94  21:04-21:23  uunet       2.5       2455     5602310    1688cps", false},
      {"sent field without a blank", "01-Jul-94  21:04-21:23  uunet       23045678901234     5602310    1688cps",
       false},
      {"received field with only blanks after its count",
       "01-Jul-94  21:04-21:23  uunet       230       2455            1688cps", false},
      {"the shortest line taken, 58 bytes", fields.substr(0, 46) + "1 x    24cps", true},
      {"a line one byte short of every field", fields.substr(0, 46) + "1 x   24cps", false},
      // The fields' edges, where the counts overlap, and every length of the
      // rate's digits (the row's end is made in one word).
      {"sent count from its field's first byte", front + "1234      5678 x        1688cps", true},
      {"received count from its field's first byte", front + "12345678  9 x            1688cps", true},
      {"ten-digit received count before a one-digit rate", front + "1         1234567890 x      7cps", true},
      {"nine-digit received count before a two-digit rate", front + "1         123456789 x       42cps", true},
      {"nine-digit received count before a three-digit rate", front + "1         123456789 x      960cps", true},
      {"twelve-digit sent count before a six-digit rate", front + "000001234567 x          123456cps", true},
      {"a five-digit rate", front + "230       2455     5602310   14400cps", true},
      {"a rate of nine digits, three in the unit's place", front + "230       2455     5602310  123456789", true},
      {"a byte above 127 among the sent digits",
       front + "12\xB0"
               "4      5678 x        1688cps",
       false},
      {"a byte above 127 among the rate's digits",
       front + "230       2455     5602310    16\xB9"
               "8cps",
       false},
      {"a host with the bytes around the letters",
       "01-Jul-94  21:04-21:23  `az{AZ@\xE1\xFA"
       "q  230       2455     5602310    1688cps",
       true},
  };
  for (const simple_case& c : cases) {
    mail_run_totals simple = c.before;
    std::array<char, simple_mail_run_row_room> row{};
    // The marker byte shows later how far the call wrote. For a refused line the length is 0, so
    // the check covers the whole buffer and a half-made row would be seen too.
    row.fill('\x55');
    const std::size_t length = simple_mail_run_row(c.line, simple, row);
    EXPECT_EQ(length != 0, c.taken) << c.name;
    // The row is made straight in the report's buffer: nothing past it.
    EXPECT_EQ(std::string_view(row.data() + length, row.size() - length), std::string(row.size() - length, '\x55'))
        << c.name;
    if (length == 0) {
      EXPECT_EQ(simple, c.before) << c.name << ": the totals are left as they were";
      continue;
    }
    // The steps start from the same totals, so their row and sums serve as the expected values and
    // the table need not spell them out.
    mail_run_totals stepped = c.before;
    EXPECT_EQ(std::string_view(row.data(), length), row_of(stepped, c.line)) << c.name;
    EXPECT_EQ(simple, stepped) << c.name;
  }
}

// The section with its summary, on real files.
std::string summary_of(const std::vector<std::string>& net_lines, std::int32_t lines_to_skip) {
  temporary_folder folder;
  std::string net;
  for (const std::string& line : net_lines) net += line + "\r\n";
  write_file(folder.file("NET"), net);
  machine context;
  context.clock = [] { return clock_reading{2026, 7, 4, 9, 5, 7, 0}; };
  context.files.open(folder.file("NET"), net_channel, open_mode::reading);
  context.files.open(folder.file("REPORT"), report_channel, open_mode::writing);
  mail_run_section(context, net_channel, report_channel, lines_to_skip);
  context.files.close_all();
  // The search text opens with the CR LF that ends the line before the empty one. The + 2 drops
  // it, so the result begins with the empty line's own CR LF, as summary_text does.
  const std::string report = read_file(folder.file("REPORT"));
  // From the empty line before "CPS rate information" on.
  return report.substr(report.find("\r\n\r\n     @X0CCPS") + 2);
}

// Each value is passed with the blank that stands before it in the report. The expected text runs
// to the end of the file, so anything written after the two closing empty lines fails the
// comparison too.
std::string summary_text(const char* sent, const char* received, const char* lowest, const char* highest,
                         const char* average) {
  const std::string rule = "     @X0A" + std::string(67, '\xC4') + "@X07\r\n";
  return std::string("\r\n") + "     @X0CCPS rate information@X07\r\n" + rule +
         "                           @X0BTotal pkts sent :@X0C" + sent + "@X07\r\n" +
         "                           @X0BTotal pkts rcvd :@X0C" + received + "@X07\r\n" +
         "                           @X0BLowest cps rate :@X0D" + lowest + "@X07\r\n" +
         "                          @X0BHighest cps rate :@X0A" + highest + "@X07\r\n" +
         "                          @X0BAverage cps rate :@X0C" + average + "@X07\r\n" + rule + "\r\n\r\n";
}

// Each line made here has a sent count of 1 and a received count of 2, so two rows give 2 and 4 in
// the summary. The tails are padded to nine bytes, which keeps the lines one length whatever the
// rate.
std::string line_with_rate(const char* rate_tail) {
  return std::string("01-Jul-94  21:04-21:23  uunet       1         2        3       ") + rate_tail;
}

TEST(MailRunSection, AveragesWithTiesToEven) {
  // 2 and 3 average 2.5, which goes to 2; 3 and 4 average 3.5, which goes to 4. Both are needed:
  // rounding halves up would give 3 for the first, and cutting off the fraction would give 3 for
  // the second.
  EXPECT_EQ(summary_of({line_with_rate("     2cps"), line_with_rate("     3cps")}, 0),
            summary_text(" 2", " 4", " 2", " 3", " 2"));
  EXPECT_EQ(summary_of({line_with_rate("     3cps"), line_with_rate("     4cps")}, 0),
            summary_text(" 2", " 4", " 3", " 4", " 4"));
}

// The one line in the file is skipped, so no row is written. The average must not divide by a row
// count of 0, and the lowest and highest rates must show 0 rather than whatever they start from.
TEST(MailRunSection, WithoutRowsEveryValueIsZero) {
  EXPECT_EQ(summary_of({line_with_rate("  2400cps")}, 1), summary_text(" 0", " 0", " 0", " 0", " 0"));
}

// Two rows are counted here, as the 2 and 4 show, but their rates add up to 0 and the average must
// come out as 0. The rate written -0 counts as plain 0, with no minus sign in the lowest value.
TEST(MailRunSection, RatesWorthZeroDoNotDivide) {
  EXPECT_EQ(summary_of({line_with_rate("     0cps"), line_with_rate("    -0cps")}, 0),
            summary_text(" 2", " 4", " 0", " 0", " 0"));
}

TEST(MailRunSection, ReadingPastTheEndWhileSkippingRaises62) {
  machine context;
  temporary_folder folder;
  write_file(folder.file("NET"), line_with_rate("  2400cps") + "\r\n");
  context.files.open(folder.file("NET"), net_channel, open_mode::reading);
  context.files.open(folder.file("REPORT"), report_channel, open_mode::writing);
  // The file has one line and two are to be skipped, so the second skip meets the end of the file.
  // Skipping exactly as many lines as there are is no error, as the test without rows shows.
  EXPECT_EQ(raised_error([&] { mail_run_section(context, net_channel, report_channel, 2); }), input_past_end_of_file);
}

}  // namespace
}  // namespace tervalis
