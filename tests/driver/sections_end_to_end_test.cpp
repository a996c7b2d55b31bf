// Whole runs of the real program with configuration line 8 at "Y" and "N":
// every byte of the report, the exit status and the error log.
#include <optional>
#include <regex>

#include <gtest/gtest.h>

#include "cp437/cp437.h"
#include "driver/exit_status.h"
#include "report/section_test_support.h"

namespace tervalis {
namespace {

using namespace std::string_literals;
using testing::database_of;
using testing::database_record;
using testing::file_exists;
using testing::line;
using testing::lines;
using testing::post_log_header;
using testing::read_file;
using testing::rule;
using testing::run_program;
using testing::run_result;
using testing::temporary_folder;
using testing::title;
using testing::write_file;

// Date and time of the title lines are the run's own; they are checked for
// their form and replaced by these.
constexpr std::string_view any_date = "<date>";
// Both placeholders also go into a std::regex_replace format, where a dollar sign has a special
// meaning, so keep them free of one.
constexpr std::string_view any_time = "<time>";

// The pattern covers date, time and the colour codes between them, so a stamp of another form
// stays unmasked and the comparison with the expected report fails. Digits are checked for their
// number, not their value: 99-99-0000 would pass.
std::string with_times_masked(const std::string& report) {
  static const std::regex stamp("[0-9]{2}-[0-9]{2}-[0-9]{4}@X0C at @X0E[0-9]{2}:[0-9]{2}:[0-9]{2}@X07");
  return std::regex_replace(report, stamp, std::string(any_date) + "@X0C at @X0E" + std::string(any_time) + "@X07");
}

// The mail-run section of an empty NET file with line 4 at 0: no rows, all
// five summary values 0.
std::string mail_run_section() {
  // The frame is written here in UTF-8 and converted, because the report is compared byte for byte
  // and code page 437 has one byte for each box character.
  return lines({
      "",
      title("@X0CInternet mail statistics - Last updated on @X0E", any_date, any_time),
      utf8_to_cp437("@X07@X3E╔═══════════════╦════════════╦════════════╦═══════════╦═══════════╦══════════╗@X07"),
      utf8_to_cp437("@X07@X3E║ Last mail run ║ Start / End║  Host name ║ Pkts sent ║ Pkts rcvd ║   CPS    ║@X07"),
      utf8_to_cp437("@X07@X3E╚═══════════════╩════════════╩════════════╩═══════════╩═══════════╩══════════╝@X07"),
      "",
      "",
      "     @X0CCPS rate information@X07",
      rule(),
      "                           @X0BTotal pkts sent :@X0C 0@X07",
      "                           @X0BTotal pkts rcvd :@X0C 0@X07",
      "                           @X0BLowest cps rate :@X0D 0@X07",
      "                          @X0BHighest cps rate :@X0A 0@X07",
      "                          @X0BAverage cps rate :@X0C 0@X07",
      rule(),
      "",
      "",
  });
}

// The placeholders stand where the masked report has them. The call has to be qualified: inside
// this function its own name hides the one in testing.
std::string directory_header() { return testing::directory_header(any_date, any_time); }
std::string posting_header() { return testing::posting_header(any_date, any_time); }
std::string blanks(std::size_t count) { return std::string(count, ' '); }

// The input files of one run; a missing optional means no such file.
struct inputs {
  // No value leaves the file out, while "" writes a file of 0 bytes; the scenarios tell these
  // apart.
  std::optional<std::string> database;
  std::optional<std::string> exclusions;
  std::string post_log;
};

struct outcome {
  run_result run;
  std::string report;     // with the title times masked
  std::string error_log;  // "" when there is none
};

// Each call has a folder of its own, so no report or error log of an earlier run can be taken for
// this one's. Whatever the tests compare is read into strings before the folder object ends.
outcome run_tervalis(const inputs& files, std::string_view choice) {
  temporary_folder folder;
  // The position in this list is the configuration line number: 1 to 3 name the input files, 7 the
  // report, 8 is the choice under test and 9 the post log.
  write_file(folder.file("TERVALIS.CFG"),
             lines({"NET", "UUPCB.DBF", "LEAVE.OUT", "0", "Test BBS", "", "REPORT.PCB", choice, "POSTLOG"}));
  write_file(folder.file("NET"), "");
  if (files.database) write_file(folder.file("UUPCB.DBF"), *files.database);
  if (files.exclusions) write_file(folder.file("LEAVE.OUT"), *files.exclusions);
  write_file(folder.file("POSTLOG"), files.post_log);

  outcome result;
  // The name is typed in lower case although the file is written in capitals, so on a
  // case-sensitive file system the run also depends on the program matching names without regard
  // to case.
  result.run = run_program(testing::tervalis_binary(), {"tervalis.cfg"}, folder.path());
  result.report = with_times_masked(read_file(folder.file("REPORT.PCB")));
  // A missing log and an empty one both give "", so a test that expects "" accepts either.
  if (file_exists(folder.file("Tervalis.err"))) result.error_log = read_file(folder.file("Tervalis.err"));
  return result;
}

// Three records: a NUL-padded conference name on the last.
const std::vector<std::string> three_records = {
    database_record("101", "rec.arts.books", "BOOK TALK"),
    database_record("108", "Junk", "JUNK"),
    database_record("104", "alt.bbs", "BBS CHAT\0\0\0\0\0\0"s),
};
// The s suffix on the last record keeps its NULs, which a plain literal would lose at the first
// one. The numbers run 101, 108, 104 and the rows are expected in that order, so sorting them
// would show.
const std::string three_record_database = database_of(three_records);

// Matched whole and without regard to a-z case; the blank before alt.bbs
// keeps it from matching, and rec.arts is only the start of a name.
const std::string exclusions = lines({"JUNK", " alt.bbs", "REC.ARTS"});

// The newsgroup column is 41 wide (14 + 27 here) and the conference column 23 (9 + 14), with the
// number right after. Changing a text means changing its blanks too.
const std::string rec_arts_books_row = "  @X0Erec.arts.books" + blanks(27) + "BOOK TALK" + blanks(14) + "101@X07";
const std::string junk_row = "  @X0EJunk" + blanks(37) + "JUNK" + blanks(19) + "108@X07";
// The conference is 8 characters and 15 blanks, again 23: the NULs of the record must not reach
// the report or count towards the width.
const std::string alt_bbs_row = "  @X0Ealt.bbs" + blanks(34) + "BBS CHAT" + blanks(15) + "104@X07";

// Data lines: counts 2.5, 7, 3.5, -3, and a line shorter than 22 characters.
const std::string post_log =
    post_log_header() + lines({
                            testing::post_log_line("  101", "BOOK TALK", "rec.arts.books", "2.5"),
                            testing::post_log_line("  108", "JUNK", "junk", "7"),
                            testing::post_log_line("  104", "BBS CHAT", "alt.bbs", "3.5"),
                            testing::post_log_line("  105", "C LANGUAGE", "comp.lang.c", "-3"),
                            "  106 SHORT",
                        });
// Conferences fill 16 columns and newsgroups 46. The short line has no newsgroup, so that column
// is all blanks, and its text SHORT is expected again in the count column, where it adds nothing
// to the total.
const std::vector<std::string> posting_rows_not_junk = {
    "@X0C  101   @X0EBOOK TALK" + blanks(7) + "rec.arts.books" + blanks(32) + "@X0B2.5",
    "@X0C  104   @X0EBBS CHAT" + blanks(8) + "alt.bbs" + blanks(39) + "@X0B3.5",
    "@X0C  105   @X0EC LANGUAGE" + blanks(6) + "comp.lang.c" + blanks(35) + "@X0B-3",
    "@X0C  106   @X0ESHORT" + blanks(11) + blanks(46) + "@X0BSHORT",
};
// Kept apart because the usual exclusions drop it; the scenario with an empty exclusion file puts
// it back.
const std::string posting_junk_row = "@X0C  108   @X0EJUNK" + blanks(12) + "junk" + blanks(42) + "@X0B7";

// An empty list gives "", which lets a scenario without rows expect a bare header.
std::string joined_lines(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += line(text);
  return joined;
}

// 250 or 251 records "group.NNN", conference "CONF NNN", number NNN from 101.
std::vector<std::string> numbered_records(int count) {
  // 250 records end at number 350 and 251 at 351. The numbers have three digits up to 899 records,
  // and the fixed blanks in numbered_rows rely on that.
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(101 + i);
    records.push_back(database_record(number, "group." + number, "CONF " + number));
  }
  return records;
}
// Row i belongs to record i of numbered_records, so numbering and texts must change in both
// together.
std::vector<std::string> numbered_rows(int count) {
  std::vector<std::string> rows;
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(101 + i);
    // "group.101" and 32 blanks make 41 columns, "CONF 101" and 15 make 23, the widths of the rows
    // above.
    rows.push_back("  @X0Egroup." + number + blanks(32) + "CONF " + number + blanks(15) + number + "@X07");
  }
  return rows;
}

struct scenario {
  const char* what;
  inputs files;
  std::vector<std::string> directory_rows;  // line 8 "Y" only
  std::string posting_body;                 // rows and ending
  // True where exclusions and post log equal those of the five-line case: the database does not
  // show in an "N" report, so that run would be the same again.
  bool newsgroup_directory_only;            // the "N" run would repeat another case
};

std::vector<scenario> scenarios() {
  // The header alone has no data lines, which calls for the no-messages ending. That differs from
  // a log whose lines are all excluded, which ends with a total of 0.
  const std::string five_lines = post_log_header();
  const std::string no_messages = testing::posting_no_messages_ending();
  std::vector<std::string> all_posting_rows = posting_rows_not_junk;
  // Second place, as in the post log, since rows keep the order of its lines.
  all_posting_rows.insert(all_posting_rows.begin() + 1, posting_junk_row);
  // Totals follow the rows left: 2.5 + 3.5 - 3 is 3 without junk, and 7 more is 10 with it. Where
  // every newsgroup is excluded, the empty last line of the exclusion file matches the short
  // line's empty newsgroup. Missing, empty and 600-byte databases all give a directory without
  // rows and still a completed run.
  return {
      {"exclusions matched whole and by a-z case",
       {three_record_database, exclusions, post_log},
       {rec_arts_books_row, alt_bbs_row},
       joined_lines(posting_rows_not_junk) + testing::posting_total_ending(" 3"),
       false},
      {"empty exclusion file",
       {three_record_database, "", post_log},
       {rec_arts_books_row, junk_row, alt_bbs_row},
       joined_lines(all_posting_rows) + testing::posting_total_ending(" 10"),
       false},
      {"every newsgroup excluded",
       {three_record_database, lines({"alt.bbs", "rec.arts.books", "junk", "comp.lang.c", ""}), post_log},
       {},
       testing::posting_total_ending(" 0"),
       false},
      {"five-line post log",
       {three_record_database, exclusions, five_lines},
       {rec_arts_books_row, alt_bbs_row},
       no_messages,
       false},
      {"database of 0 bytes", {"", exclusions, five_lines}, {}, no_messages, true},
      {"database of 600 bytes", {std::string(600, 'x'), exclusions, five_lines}, {}, no_messages, true},
      {"missing database", {std::nullopt, exclusions, five_lines}, {}, no_messages, true},
      {"251 records",
       {database_of(numbered_records(251)), exclusions, five_lines},
       numbered_rows(251),
       no_messages,
       true},
      {"250 records and an end-of-file byte",
       {database_of(numbered_records(250)) + "\x1A", exclusions, five_lines},
       numbered_rows(250),
       no_messages,
       true},
  };
}

TEST(SectionsEndToEnd, WholeReportsForLine8YAndN) {
  for (const scenario& example : scenarios()) {
    for (std::string_view choice : {"Y", "n"}) {
      const bool with_directory = choice == "Y";
      if (!with_directory && example.newsgroup_directory_only) continue;
      const outcome result = run_tervalis(example.files, choice);
      std::string expected = mail_run_section();
      // The directory stands between the mail-run and posting sections; with "N" its header goes
      // as well as its rows.
      if (with_directory) expected += directory_header() + joined_lines(example.directory_rows);
      expected += posting_header() + example.posting_body;
      EXPECT_EQ(result.run.exit_status, exit_completed) << example.what << ", line 8 " << choice;
      EXPECT_EQ(result.report, expected) << example.what << ", line 8 " << choice;
      EXPECT_EQ(result.error_log, "") << example.what << ", line 8 " << choice;
    }
  }
}

// The exclusion file is needed first when there is a newsgroup to check. By then the section's
// header is written, and it stays in the report of the failed run.
TEST(SectionsEndToEnd, AMissingExclusionFileStopsTheRunAtTheFirstCandidate) {
  // The whole log has to match, so a second entry or a missing CR LF fails. The number is padded
  // to three places.
  const std::regex error_53("Error code \\[ 53\\]   [0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n");
  const struct {
    const char* what;
    std::string_view choice;
    inputs files;
    // Shows how far the run came: with an empty database the directory passes without a candidate,
    // so both headers appear before the first data line stops it.
    std::string report_after_mail_run;
  } cases[] = {
      {"first database record", "Y", {three_record_database, std::nullopt, post_log}, directory_header()},
      {"first post-log data line", "N", {three_record_database, std::nullopt, post_log}, posting_header()},
      {"first data line after an empty table",
       "Y",
       {"", std::nullopt, post_log},
       directory_header() + posting_header()},
  };
  for (const auto& example : cases) {
    const outcome result = run_tervalis(example.files, example.choice);
    EXPECT_EQ(result.run.exit_status, exit_failed) << example.what;
    EXPECT_EQ(result.report, mail_run_section() + example.report_after_mail_run) << example.what;
    EXPECT_TRUE(std::regex_match(result.error_log, error_53)) << example.what << ": " << result.error_log;
  }
}

// Neither a database record nor a data line asks for the exclusion file here, so its absence must
// not change exit status, report or error log.
TEST(SectionsEndToEnd, AMissingExclusionFileGoesUnnoticedWithoutCandidates) {
  const outcome result = run_tervalis({"", std::nullopt, post_log_header()}, "Y");
  EXPECT_EQ(result.run.exit_status, exit_completed);
  EXPECT_EQ(result.report,
            mail_run_section() + directory_header() + posting_header() + testing::posting_no_messages_ending());
  EXPECT_EQ(result.error_log, "");
}

}  // namespace
}  // namespace tervalis
