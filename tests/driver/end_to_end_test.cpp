// Whole runs of the real binary: the report byte for byte, the final screen
// and the exit status.
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "driver/run_fixture.h"
#include "support/input_builders.h"

namespace tervalis::testing {
namespace {

// A NET line of the gateway's layout with the given packet counts and the
// last nine characters `rate_tail`.
std::string net_line(const std::string& sent, const std::string& received, const std::string& rate_tail) {
  // The qualified call passes four arguments and goes to the builder in the enclosing namespace,
  // so this three-argument overload does not call itself. Packet counts sit in columns 10 and 9
  // wide, and a tail such as "  1650cps" fills its nine characters with leading blanks.
  return testing::net_line("04-Jul-94", "08:00-08:12", "uunet",
                           testing::padded(sent, 10) + testing::padded(received, 9) + "12229041 ", rate_tail);
}

// Both choices are kept as text because they go into the configuration exactly as written, which
// lets a case hold a word, a fraction or nothing at all.
struct entries_case {
  const char* entries_to_keep;
  const char* newsgroup_choice;
  const char* golden;
};

TEST(EndToEnd, ListsTheLastEntriesOfTheNetFile) {
  const std::vector<entries_case> cases = {
      {"12", "X", "twelve_of_twenty.txt"},   {"20", "X", "twenty_of_twenty.txt"},
      {"25", "X", "nineteen_of_twenty.txt"},  // more than there are: one line skipped
      {"0", "X", "none_of_twenty.txt"},      {"not a number", "X", "none_of_twenty.txt"},
      {"12.5", "X", "twelve_of_twenty.txt"},  // rounds to even
      {"12", "", "twelve_of_twenty.txt"},    {"12", "YES", "twelve_of_twenty.txt"},
      {"12", "Y ", "twelve_of_twenty.txt"},
  };
  // A new run_folder for each case keeps the report and error log of one case out of the next.
  for (const entries_case& c : cases) {
    SCOPED_TRACE(std::string("line 4 \"") + c.entries_to_keep + "\", line 8 \"" + c.newsgroup_choice + "\"");
    run_folder run;
    run.write_configuration({c.entries_to_keep, c.newsgroup_choice});
    run.write_net(fixture_lines("net_20.txt"));
    run.write_standard_post_log();
    const run_result result = run.run();
    EXPECT_EQ(result.exit_status, exit_completed) << result.output << result.errors;
    expect_report(run.report(), golden_report(c.golden));
    EXPECT_EQ(run.error_log(), "");
  }
}

// No configuration is written here, so the run uses the one that run_folder starts with. The
// golden screen shows twelve of twenty entries, so that default has to keep asking for 12.
TEST(EndToEnd, OpeningScreenAndMessagesAfterTheMailRunSection) {
  run_folder run;
  run.write_net(fixture_lines("net_20.txt"));
  run.write_standard_post_log();
  const run_result result = run.run();
  // A failed run would show another screen, so the test stops here instead of adding a long screen
  // difference to the real cause.
  ASSERT_EQ(result.exit_status, exit_completed);
  expect_screen(result.output, golden_screen("screen_twelve_of_twenty.txt"));
}

// The five summary values as the report shows them, in order.
std::vector<std::string> summary_values(const std::string& report) {
  // Each label ends in its colour code, so the value starts right after it and runs up to the next
  // "@X07". From "Total pkts sent :@X0C 120@X07" this takes " 120", leading blank included. A
  // missing label ends the search early, and the shorter list then fails the comparison with five
  // expected values.
  std::vector<std::string> values;
  for (const char* label : {"Total pkts sent :@X0C", "Total pkts rcvd :@X0C", "Lowest cps rate :@X0D",
                            "Highest cps rate :@X0A", "Average cps rate :@X0C"}) {
    const std::size_t start = report.find(label);
    if (start == std::string::npos) return values;
    const std::size_t value = start + std::string(label).size();
    values.push_back(report.substr(value, report.find("@X07", value) - value));
  }
  return values;
}

// The values keep the character in front of the digits: a blank for zero and above, the minus sign
// below zero.
struct summary_case {
  const char* name;
  std::vector<std::string> net;
  std::vector<std::string> values;  // sent, received, lowest, highest, average
};

// Halves round to even: 1650 and 1651 average 1650.5 and give 1650, while 1651 and 1652 average
// 1651.5 and give 1652. Twelve rates of 3120 add up to 37440, above the signed 16-bit limit of
// 32767, yet must still average 3120. A single rate of 32767 has to be reported as the lowest,
// whereas no rows at all give 0. For -120 and -40 the highest is -40, not 0.
TEST(EndToEnd, TransferRateSummary) {
  const std::vector<summary_case> cases = {
      {"an average of x.5 goes to the even neighbour below",
       {net_line("1", "2", "  1650cps"), net_line("1", "2", "  1651cps")},
       {" 2", " 4", " 1650", " 1651", " 1650"}},
      {"an average of x.5 goes to the even neighbour above",
       {net_line("1", "2", "  1651cps"), net_line("1", "2", "  1652cps")},
       {" 2", " 4", " 1651", " 1652", " 1652"}},
      {"a sum of rates beyond 16 bits",
       std::vector<std::string>(12, net_line("10", "20", "  3120cps")),
       {" 120", " 240", " 3120", " 3120", " 3120"}},
      {"more than 32767 packets sent",
       std::vector<std::string>(3, net_line("20000", "70000", "  2400cps")),
       {" 60000", " 210000", " 2400", " 2400", " 2400"}},
      {"a real rate of 32767 is the lowest",
       {net_line("1", "2", " 32767cps")},
       {" 1", " 2", " 32767", " 32767", " 32767"}},
      {"negative rates: the highest is negative too",
       {net_line("1", "2", "  -120cps"), net_line("1", "2", "   -40cps")},
       {" 2", " 4", "-120", "-40", "-80"}},
      {"no rows", {}, {" 0", " 0", " 0", " 0", " 0"}},
  };
  for (const summary_case& c : cases) {
    SCOPED_TRACE(c.name);
    run_folder run;
    // The number of entries equals the number of lines exactly, so that every row enters the
    // summary. A larger number would not do, because asking for more than there are skips one
    // line.
    run.write_configuration({std::to_string(c.net.size())});
    run.write_net(c.net);
    run.write_standard_post_log();
    const run_result result = run.run();
    EXPECT_EQ(result.exit_status, exit_completed) << result.output;
    EXPECT_EQ(summary_values(run.report()), c.values);
  }
}

// The lower-case "xy" must survive while "gw.Holo-net" becomes "GW.HOLO-NET", which shows that
// only the host is changed. The two times are joined by a dash and the rate loses its "cps". The
// line ends on both sides of the expected text make it match a whole report line.
TEST(EndToEnd, HostNameIsUpperCasedAndOtherFieldsCopied) {
  run_folder run;
  run.write_configuration({"1"});
  run.write_net({"7/4/94 xy  8:00a 9:15p  gw.Holo-net 17        4 xx     88       960 cps"});
  run.write_standard_post_log();
  ASSERT_EQ(run.run().exit_status, exit_completed);
  EXPECT_NE(run.report().find("\r\n@X0E    7/4/94 xy    8:00a-9:15p   GW.HOLO-NET     17          4           "
                              "960@X07\r\n"),
            std::string::npos);
}

struct progress_case {
  int listed_lines;
  int dots;
};

// The counts 49, 50 and 51 surround the limit, and 99 and 100 show that the dots neither grow
// again nor start over.
TEST(EndToEnd, ProgressLineStopsGrowingAtFortyNineDots) {
  const std::vector<progress_case> cases = {{1, 1}, {49, 49}, {50, 49}, {51, 49}, {99, 49}, {100, 49}};
  for (const progress_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.listed_lines) + " lines");
    run_folder run;
    run.write_configuration({std::to_string(c.listed_lines)});
    run.write_net(std::vector<std::string>(c.listed_lines, net_line("1", "2", "  2400cps")));
    run.write_standard_post_log();
    const run_result result = run.run();
    ASSERT_EQ(result.exit_status, exit_completed);
    const std::vector<std::string> rows = screen_rows(result.output);
    // The fourth row is read by index below, so the test stops here if the screen has fewer rows.
    ASSERT_GE(rows.size(), 4u);
    // Dots and blanks together always fill 51 columns, so the right border stays in place: 1 dot
    // is followed by 50 blanks, 49 dots by 2.
    EXPECT_EQ(rows[3], "│ │Chaining final output " + std::string(c.dots, '.') + std::string(51 - c.dots, ' ') + "│░│");
  }
}

// Either case of the single letter is accepted: y adds the newsgroup section right after the
// mail-run section, n goes straight to the posting statistics.
TEST(EndToEnd, LineEightChoosesTheSections) {
  for (const char* choice : {"y", "Y", "n", "N"}) {
    SCOPED_TRACE(std::string("line 8 \"") + choice + "\"");
    run_folder run;
    run.write_configuration({"12", choice});
    run.write_net(fixture_lines("net_20.txt"));
    run.write_standard_post_log();
    run.write_lines("LEAVE.OUT", {"junk"});
    const run_result result = run.run();
    ASSERT_EQ(result.exit_status, exit_completed) << result.output;
    const std::string report = run.report();
    // The mail-run section, then the chosen sections and their own footer.
    std::string mail_run_section = golden_report("twelve_of_twenty.txt");
    // The golden report ends with its own footer, which here comes only after the added sections,
    // so it is cut off. Its length is measured after as_report_bytes, in the same form as the
    // golden bytes.
    mail_run_section.resize(mail_run_section.size() - as_report_bytes("\n" + footer_line() + "\n").size());
    EXPECT_EQ(report.substr(0, mail_run_section.size()), mail_run_section);
    const std::string rest = report.substr(mail_run_section.size());
    const bool directory = std::toupper(choice[0]) == 'Y';
    // The two checks exclude each other, so each choice is tested both for the section it starts
    // with and against the other one.
    EXPECT_EQ(rest.starts_with("@X0CNewsgroup mail statistics"), directory);
    EXPECT_EQ(rest.starts_with("\r\n\r\n@X0CPosting statistics"), !directory);
    EXPECT_TRUE(rest.ends_with("\r\n\r\n" + footer_line() + "\r\n"));
  }
}

TEST(EndToEnd, ExampleFolderRunsToTheEnd) {
  run_folder run;
  for (const auto& entry : std::filesystem::directory_iterator(source_directory() + "/examples")) {
    const std::string name = entry.path().filename();
    // These two are what a run writes. A copied error log would make the final check for an empty
    // log fail even after a clean run.
    if (name == "Tervalis.PCB" || name == "Tervalis.err") continue;
    // Overwriting is needed because run_folder already holds files of its own, such as
    // tervalis.cfg.
    std::filesystem::copy_file(entry.path(), run.file(name), std::filesystem::copy_options::overwrite_existing);
  }
  const run_result result = run.run();
  EXPECT_EQ(result.exit_status, exit_completed) << result.output;
  const std::string report = run.report();
  for (const char* title : {"Internet mail statistics", "Newsgroup mail statistics", "Posting statistics"}) {
    EXPECT_NE(report.find(title), std::string::npos) << title;
  }
  EXPECT_TRUE(report.ends_with(footer_line() + "\r\n"));
  EXPECT_EQ(run.error_log(), "");
}

struct post_log_case {
  const char* name;
  std::string before;
  std::string after;
};

TEST(EndToEnd, PostLogOfSixLinesGainsOneEmptyLine) {
  const std::vector<post_log_case> cases = {
      {"five lines", crlf_lines({"1", "2", "3", "4", "5"}), crlf_lines({"1", "2", "3", "4", "5"})},
      {"six lines", crlf_lines({"1", "2", "3", "4", "5", "6"}), crlf_lines({"1", "2", "3", "4", "5", "6", ""})},
      {"six lines, the last without line end", "1\r\n2\r\n3\r\n4\r\n5\r\n6", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"},
      {"seven lines", crlf_lines({"1", "2", "3", "4", "5", "6", "7"}), crlf_lines({"1", "2", "3", "4", "5", "6", "7"})},
      // Seven lines decide it: a line past them too long to read is not read.
      {"seven lines, then one too long", crlf_lines({"1", "2", "3", "4", "5", "6", "7", std::string(40000, 'x')}),
       crlf_lines({"1", "2", "3", "4", "5", "6", "7", std::string(40000, 'x')})},
      {"empty", "", ""},
  };
  for (const post_log_case& c : cases) {
    SCOPED_TRACE(c.name);
    run_folder run;
    write_file(run.file("POSTLOG"), c.before);
    // The rule comes before the NET file is opened: it holds even when that fails.
    const run_result result = run.run();
    EXPECT_EQ(result.exit_status, exit_failed);
    EXPECT_EQ(read_file(run.file("POSTLOG")), c.after);
    // No NET file is written, so error 53 is the expected end of every case. Any other error, for
    // instance from reading the 40000-character line, would change this log line.
    EXPECT_EQ(run.error_log(), pinned_log_line("Error code [ 53]  "));
  }
}

// An argument of blanks only counts as no argument. The usage screen is recognised by its mention
// of the configuration name, and such a run must leave neither a report nor an error log.
TEST(EndToEnd, UsageScreenWithoutAPath) {
  struct usage_case {
    std::vector<std::string> arguments;
    int exit_status;
  };
  const std::vector<usage_case> cases = {{{}, exit_usage}, {{"   "}, exit_usage}};
  for (const usage_case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "no argument" : "\"" + c.arguments[0] + "\"");
    run_folder run;
    const run_result result = run.run(c.arguments);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_NE(result.output.find("Tervalis.CFG"), std::string::npos) << result.output;
    EXPECT_FALSE(file_exists(run.file("Tervalis.PCB")));
    EXPECT_FALSE(file_exists(run.file("Tervalis.err")));
  }
}

TEST(EndToEnd, ArgumentIsTakenUpperCased) {
  run_folder run;
  // With the file renamed to capitals and the argument given in small letters, a case-sensitive
  // file system finds it only if the program converts the argument.
  std::filesystem::rename(run.file("tervalis.cfg"), run.file("TERVALIS.CFG"));
  run.write_net(fixture_lines("net_20.txt"));
  run.write_standard_post_log();
  EXPECT_EQ(run.run({"tervalis.cfg"}).exit_status, exit_completed);
  expect_report(run.report(), golden_report("twelve_of_twenty.txt"));
}

TEST(EndToEnd, SecondRunReplacesTheReport) {
  run_folder run;
  run.write_net(fixture_lines("net_20.txt"));
  run.write_standard_post_log();
  // Old content that is not cut off would leave x characters in the report, and the second run
  // would double the report if it appended.
  write_file(run.file("Tervalis.PCB"), std::string(20000, 'x'));
  ASSERT_EQ(run.run().exit_status, exit_completed);
  ASSERT_EQ(run.run().exit_status, exit_completed);
  expect_report(run.report(), golden_report("twelve_of_twenty.txt"));
}

}  // namespace
}  // namespace tervalis::testing
