// What a run says on standard error: one diagnostic line for every failed
// run, a warning for a run that completes but probably not as the operator
// meant. Each case also checks that the screen, the report, the error log
// and the exit status are exactly what they are without these lines.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "driver/run_fixture.h"
#include "support/tmux_terminal.h"

namespace tervalis::testing {
namespace {

// Splits at line feeds. A final line feed does not add an empty line, and a last line without one
// is still returned: "a\n\nb" gives "a", "" and "b", and an empty text gives no lines. The missing
// final line feed cannot be seen in the result, so check_cases tests for it separately.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // After a last line without a line feed this is one past the end of the text, which ends the
    // loop as well.
    start = end + 1;
  }
  return lines;
}

// "$DIR" in an expected line stands for the run's folder.
std::vector<std::string> in_folder(std::vector<std::string> lines, const std::string& folder) {
  for (std::string& line : lines) {
    // The search goes on after the inserted folder, not inside it, so a folder whose own path held
    // "$DIR" would not be replaced again without end. The 4 is the length of "$DIR".
    for (std::size_t at = line.find("$DIR"); at != std::string::npos; at = line.find("$DIR", at)) {
      line.replace(at, 4, folder);
      at += folder.size();
    }
  }
  return lines;
}

// Post-log data lines: conference number, conference name, newsgroup name
// from column 21, the message count in the last five columns.
const std::vector<std::string> post_log_with_rows = {
    "UUPCB post log",
    "Mail run of 07-04-2026 09:00",
    "",
    "Conf# Conference    Newsgroup                                     Count",
    "----- ------------- --------------------------------------------- -----",
    "  101 BOOK TALK     rec.arts.books                                    2",
    "  104 BBS CHAT      alt.bbs                                           3",
};

// One row of a table that check_cases runs. The rows are filled by position, and the last two
// fields may be left out: a row that does so is a failing run of tervalis.cfg. A row with other
// arguments must therefore spell out its exit status too.
struct diagnostic_case {
  const char* name;
  // Runs after the common setup and changes just what the case is about, so it may remove or
  // overwrite files that are already there.
  std::function<void(run_folder&)> setup;
  std::vector<std::string> standard_error;  // the lines, without their line feeds
  std::vector<std::string> screen;
  // Must be empty as well when the log cannot be written, as in the case where Tervalis.err is a
  // directory.
  std::string log_text;  // before the date and time; "" when no line is logged
  // Tells how far the run got: old_report means that it stopped before the report was emptied, and
  // a shortened report means that it stopped while writing.
  std::string report;    // what Tervalis.PCB holds afterwards
  int exit_status = exit_failed;
  std::vector<std::string> arguments = {"tervalis.cfg"};
};

// Each case starts from the twenty-line NET file, the five-line post log,
// line 4 at 12, line 8 at X and an old report.
void check_cases(const std::vector<diagnostic_case>& cases) {
  // Read once, since the cases share the starting file and each writes its own copy into its own
  // folder.
  const std::vector<std::string> net = fixture_lines("net_20.txt");
  for (const diagnostic_case& c : cases) {
    SCOPED_TRACE(c.name);
    run_folder run;
    write_failure_case_start(run, net);
    // Must follow the common setup, which would otherwise put back the files that a case removes
    // or changes.
    c.setup(run);
    const run_result result = run.run(c.arguments);
    // The folder differs from run to run, so "$DIR" is filled in here and not in the table. The
    // lines are compared as a whole list: an extra warning fails a case just as a missing one
    // does.
    EXPECT_EQ(lines_of(result.errors), in_folder(c.standard_error, run.folder().path()));
    // The splitting above hides whether the last line was ended. Without its line feed, the
    // shell's prompt would stand on the same row as the diagnostic.
    EXPECT_TRUE(result.errors.empty() || result.errors.ends_with("\n"));
    EXPECT_EQ(result.exit_status, c.exit_status);
    expect_screen(result.output, c.screen);
    EXPECT_EQ(run.error_log(), c.log_text.empty() ? "" : pinned_log_line(c.log_text));
    expect_report(run.report(), c.report);
  }
}

// These two errors have several causes, and the screen is the same for each of them; the line on
// standard error is what tells the causes apart.
const std::vector<std::string> screen_53 = known_error_screen("53", "Meaning : File not found");
const std::vector<std::string> screen_62 = known_error_screen("62", "Meaning : Input past end of file");

TEST(Diagnostics, EveryFailedRunSaysWhatWentWrong) {
  std::vector<std::string> net_with_bad_line = fixture_lines("net_20.txt");
  // Line 15 of 20, the seventh listed: its packet counts have no blank between them.
  net_with_bad_line[14] = "05-Jul-94  00:00-00:20  netcom.com  7012345678901234 12604911   1702cps";
  std::vector<std::string> net_with_empty_line = fixture_lines("net_20.txt");
  net_with_empty_line.push_back("");

  const std::vector<diagnostic_case> cases = {
      {"configuration missing",
       [](run_folder&) {},
       {"tervalis: configuration file \"missing.cfg\" (looked for as $DIR/MISSING.CFG): No such file or directory "
        "(error 53, File not found)"},
       screen_53,
       "Error code [ 53]  ",
       old_report,
       exit_failed,
       {"missing.cfg"}},
      {"configuration a directory",
       [](run_folder& run) { std::filesystem::create_directory(run.file("sub")); },
       {"tervalis: configuration file \"sub\": Is a directory (error 75, Path/File access error)"},
       known_error_screen("75", "Meaning : Path / file access error"),
       "Error code [ 75]  ",
       old_report,
       exit_failed,
       {"sub"}},
      {"configuration of eight lines",
       [](run_folder& run) {
         run.write_lines("tervalis.cfg", {"NET", "UUPCB.DBF", "LEAVE.OUT", "12", "BBS", "", "Tervalis.PCB", "X"});
       },
       {"tervalis: configuration file \"tervalis.cfg\": the file ends before line 9 (error 62, Input past end of "
        "file)"},
       screen_62,
       "Error code [ 62]  ",
       old_report},
      {"configuration with Linux line ends",
       [](run_folder& run) {
         write_file(run.file("tervalis.cfg"), "NET\nUUPCB.DBF\nLEAVE.OUT\n12\nBBS\n\nTervalis.PCB\nX\nPOSTLOG\n");
       },
       {"tervalis: warning: configuration file \"tervalis.cfg\": it has Linux line ends, so it reads as one line; "
        "convert it with unix2dos",
        "tervalis: configuration file \"tervalis.cfg\": the file ends before line 2 (error 62, Input past end of "
        "file)"},
       screen_62,
       "Error code [ 62]  ",
       old_report},
      {"post log missing, before line 4 is converted",
       [](run_folder& run) {
         std::filesystem::remove(run.file("POSTLOG"));
         run.write_configuration({"99999"});
       },
       {"tervalis: post log \"POSTLOG\" (configuration line 9, looked for as $DIR/POSTLOG): No such file or "
        "directory (error 53, File not found)"},
       screen_53,
       "Error code [ 53]  ",
       old_report},
      {"NET file missing",
       [](run_folder& run) { std::filesystem::remove(run.file("NET")); },
       {"tervalis: NET file \"NET\" (configuration line 1, looked for as $DIR/NET): No such file or directory "
        "(error 53, File not found)"},
       screen_53,
       "Error code [ 53]  ",
       old_report},
      {"NET file with a wrong name",
       [](run_folder& run) {
         // A drive letter without a backslash is dropped and the rest is looked for in the run's
         // folder, so "O:NETT" becomes $DIR/NETT. The message keeps the name as it was written and
         // adds the path that was tried.
         run.write_lines("tervalis.cfg",
                         {"O:NETT", "UUPCB.DBF", "LEAVE.OUT", "12", "BBS", "", "Tervalis.PCB", "X", "POSTLOG"});
       },
       {"tervalis: NET file \"O:NETT\" (configuration line 1, looked for as $DIR/NETT): No such file or directory "
        "(error 53, File not found)"},
       screen_53,
       "Error code [ 53]  ",
       old_report},
      {"line 4 of 99999",
       [](run_folder& run) { run.write_configuration({"99999"}); },
       {"tervalis: configuration file \"tervalis.cfg\", line 4: \"99999\" is more than 32767, the most mail runs "
        "that can be listed (error 6, Overflow)"},
       known_error_screen("6", "Meaning : Overflow - Send Haskerby a copy of your NET file"),
       "Error 6 - Send Haskerby a copy of your NET file : ",
       old_report},
      {"line 4 just beyond 16 bits",
       [](run_folder& run) { run.write_configuration({"32767.5"}); },
       {"tervalis: configuration file \"tervalis.cfg\", line 4: \"32767.5\" is more than 32767, the most mail runs "
        "that can be listed (error 6, Overflow)"},
       known_error_screen("6", "Meaning : Overflow - Send Haskerby a copy of your NET file"),
       "Error 6 - Send Haskerby a copy of your NET file : ",
       old_report},
      {"line 4 with a C1 control, a right-to-left override and a byte that is not UTF-8",
       [](run_folder& run) {
         // The literal is split after \x9B because a hex escape takes every hex digit that
         // follows, and the 3 and 1 of "31m" would become part of it. The leading 99999 is what
         // overflows. The bytes after it must be told as \xC2, \x9B and so on: sent raw, the
         // control could start a terminal sequence and the override could turn the text round.
         run.write_configuration(
             {"99999\xC2\x9B"
              "31m\xE2\x80\xAE\xFF"});
       },
       {"tervalis: configuration file \"tervalis.cfg\", line 4: \"99999\\xC2\\x9B31m\\xE2\\x80\\xAE\\xFF\" is more "
        "than 32767, the most mail runs that can be listed (error 6, Overflow)"},
       known_error_screen("6", "Meaning : Overflow - Send Haskerby a copy of your NET file"),
       "Error 6 - Send Haskerby a copy of your NET file : ",
       old_report},
      {"line 4 with a type mark it cannot carry",
       [](run_folder& run) { run.write_configuration({"12.5%"}); },
       {"tervalis: configuration file \"tervalis.cfg\", line 4: \"12.5%\" is not a number that can carry a type "
        "mark (error 13, Type mismatch)"},
       {"Unknown error code [ 13 ] please notify author"},
       "Unknown error code [ 13] please notify author",
       old_report},
      {"line 7 naming the NET file",
       [](run_folder& run) {
         run.write_configuration({"12", "X", "net"});
       },
       {"tervalis: report file \"net\" (configuration line 7, found as $DIR/NET): it is the NET file "
        "(configuration line 1), which is open for reading (error 55, File already open)"},
       {"Unknown error code [ 55 ] please notify author"},
       "Unknown error code [ 55] please notify author",
       old_report},
      {"report folder missing",
       [](run_folder& run) {
         // The system gives the same reason for a missing folder as for a missing file, but the
         // number must be 76 and not 53, because it is the path that does not exist.
         run.write_configuration({"12", "X", "REPORTS\\NEW.PCB"});
       },
       {"tervalis: report file \"REPORTS\\NEW.PCB\" (configuration line 7, looked for as $DIR/REPORTS/NEW.PCB): No "
        "such file or directory (error 76, Path not found)"},
       known_error_screen("76", "Meaning : Path not found"),
       "Error code [ 76]  ",
       old_report},
      {"a listed line without a blank in its packet fields",
       [&](run_folder& run) { run.write_net(net_with_bad_line); },
       {"tervalis: NET file \"NET\" (configuration line 1), line 15: the line has no blank between its two packet "
        "counts (error 5, Illegal function call)"},
       {"Unknown error code [ 5 ] please notify author"},
       "Unknown error code [ 5] please notify author",
       golden_lines("twelve_of_twenty.txt", 6 + 6)},
      {"an empty line at the end of the NET file",
       [&](run_folder& run) { run.write_net(net_with_empty_line); },
       {"tervalis: NET file \"NET\" (configuration line 1), line 21: the line is empty (error 5, Illegal function "
        "call)"},
       {"Unknown error code [ 5 ] please notify author"},
       "Unknown error code [ 5] please notify author",
       golden_report("eleven_then_an_empty_line.txt")},
      {"line 4 negative",
       [](run_folder& run) { run.write_configuration({"-1"}); },
       {"tervalis: NET file \"NET\" (configuration line 1): line 4 is negative, so 21 lines are to be skipped, but "
        "the file ends before line 21 (error 62, Input past end of file)"},
       screen_62,
       "Error code [ 62]  ",
       golden_lines("twelve_of_twenty.txt", 6)},
      {"empty NET file with entries to keep",
       [](run_folder& run) { run.write_net({}); },
       {"tervalis: NET file \"NET\" (configuration line 1): the file is empty (error 62, Input past end of file)"},
       screen_62,
       "Error code [ 62]  ",
       golden_lines("twelve_of_twenty.txt", 6)},
      {"exclusion file missing",
       [](run_folder& run) {
         run.write_configuration({"12", "N"});
         run.write_lines("POSTLOG", post_log_with_rows);
       },
       {"tervalis: exclusion file \"LEAVE.OUT\" (configuration line 3, looked for as $DIR/LEAVE.OUT): No such "
        "file or directory (error 53, File not found)"},
       screen_53,
       "Error code [ 53]  ",
       golden_report("posting_heading_only.txt")},
      {"error log unwritable after a first error",
       [](run_folder& run) { std::filesystem::create_directory(run.file("Tervalis.err")); },
       {"tervalis: configuration file \"missing.cfg\" (looked for as $DIR/MISSING.CFG): No such file or directory "
        "(error 53, File not found)",
        "tervalis: error log \"Tervalis.err\": Is a directory (error 75, Path/File access error)"},
       {"Path/File access error"},
       "",
       old_report,
       exit_failed,
       {"missing.cfg"}},
  };
  check_cases(cases);
}

// These runs complete, so the screen, the report and the exit status are those of an ordinary run
// and no line is logged. The warning is the one sign that something was not as meant, and each row
// has to name exit_completed because the default is a failure.
TEST(Diagnostics, WarningsForRunsThatCompleteButProbablyNotAsMeant) {
  // Built by a function called on the spot, so that the text can be constant. It is the
  // twenty-line NET file with bare line feeds.
  const std::string twenty_lines_with_linux_ends = [] {
    std::string text;
    for (const std::string& line : fixture_lines("net_20.txt")) text += line + "\n";
    return text;
  }();
  // Shared by the database cases. Y asks for the newsgroup directory, and "junk" matches neither
  // newsgroup of the post log, so both postings stay in the report. No database is written: the
  // first case uses the setup as it is, and the others add their own kind of unusable one.
  const auto with_database_and_rows = [](run_folder& run) {
    run.write_configuration({"12", "Y"});
    run.write_lines("POSTLOG", post_log_with_rows);
    run.write_lines("LEAVE.OUT", {"junk"});
  };
  // One expected report for all the database cases: whatever makes the database unusable, the
  // directory is empty and the rest of the report is complete.
  const std::string empty_directory = golden_report("empty_directory_and_two_postings.txt");
  // The first row warns twice, the second warning following from the first. Read as one line, the
  // NET file is shorter than the 12 asked for, and a file that is too short loses its first line:
  // 20 lines list 19, and 1 line lists none.
  const std::vector<diagnostic_case> cases = {
      {"NET file with Linux line ends",
       [&](run_folder& run) { write_file(run.file("NET"), twenty_lines_with_linux_ends); },
       {"tervalis: warning: NET file \"NET\" (configuration line 1): it has Linux line ends, so it reads as one "
        "line; convert it with unix2dos",
        "tervalis: warning: NET file \"NET\" (configuration line 1): it has 1 line, fewer than the 12 that line 4 "
        "asks for, so its first line is not listed"},
       golden_screen("screen_none_listed.txt"),
       "",
       golden_report("none_of_twenty.txt"),
       exit_completed},
      {"exclusion file with Linux line ends",
       [](run_folder& run) {
         run.write_configuration({"12", "N"});
         run.write_lines("POSTLOG", post_log_with_rows);
         // The two names are exactly the newsgroups of the post log, yet both postings are
         // expected in the report: read as one line, the file matches neither of them.
         write_file(run.file("LEAVE.OUT"), "alt.bbs\nrec.arts.books\n");
       },
       {"tervalis: warning: exclusion file \"LEAVE.OUT\" (configuration line 3): it has Linux line ends, so it "
        "reads as one line; convert it with unix2dos"},
       golden_screen("screen_two_postings.txt"),
       "",
       golden_report("two_postings.txt"),
       exit_completed},
      {"NET file shorter than line 4 asks for",
       [](run_folder& run) { run.write_configuration({"25"}); },
       {"tervalis: warning: NET file \"NET\" (configuration line 1): it has 20 lines, fewer than the 25 that line 4 "
        "asks for, so its first line is not listed"},
       golden_screen("screen_nineteen_listed.txt"),
       "",
       golden_report("nineteen_of_twenty.txt"),
       exit_completed},
      {"post log of six lines",
       [](run_folder& run) {
         std::vector<std::string> six = standard_post_log;
         six.push_back("  101 BOOK TALK     rec.arts.books                                    2");
         run.write_lines("POSTLOG", six);
       },
       {"tervalis: warning: post log \"POSTLOG\" (configuration line 9): it had six lines, so an empty line was "
        "appended to it"},
       golden_screen("screen_twelve_of_twenty.txt"),
       "",
       golden_report("twelve_of_twenty.txt"),
       exit_completed},
      {"database missing",
       with_database_and_rows,
       {"tervalis: warning: gateway database \"UUPCB.DBF\" (configuration line 2, looked for as $DIR/UUPCB.DBF): "
        "No such file or directory, so the newsgroup directory is empty"},
       golden_screen("screen_two_postings.txt"),
       "",
       empty_directory,
       exit_completed},
      {"database a directory",
       [&](run_folder& run) {
         // The shared setup leaves the name UUPCB.DBF free, so the directory can be made under it.
         with_database_and_rows(run);
         std::filesystem::create_directory(run.file("UUPCB.DBF"));
       },
       {"tervalis: warning: gateway database \"UUPCB.DBF\" (configuration line 2): Is a directory, so the "
        "newsgroup directory is empty"},
       golden_screen("screen_two_postings.txt"),
       "",
       empty_directory,
       exit_completed},
      {"database longer than 2 GiB",
       [&](run_folder& run) {
         with_database_and_rows(run);
         // The file must exist first, because truncate does not create one. 3 << 30 is 3221225472
         // bytes, above the 2147483648 of 2 GiB; it is computed as off_t because it would not fit
         // in a 32-bit int. The assertion leaves just this setup function when it fails, and the
         // case then goes on to its run.
         write_file(run.file("UUPCB.DBF"), "");
         // Sparse: no disk space is taken.
         ASSERT_EQ(::truncate(run.file("UUPCB.DBF").c_str(), off_t{3} << 30), 0);
       },
       {"tervalis: warning: gateway database \"UUPCB.DBF\" (configuration line 2): it is longer than 2 GiB, so "
        "the newsgroup directory is empty"},
       golden_screen("screen_two_postings.txt"),
       "",
       empty_directory,
       exit_completed},
      {"database name longer than 78 characters",
       [&](run_folder& run) {
         with_database_and_rows(run);
         run.write_lines("tervalis.cfg", {"NET", std::string(75, 'D') + ".DBF", "LEAVE.OUT", "12", "BBS", "",
                                          "Tervalis.PCB", "Y", "POSTLOG"});
       },
       {"tervalis: warning: gateway database \"" + std::string(75, 'D') +
        ".DBF\" (configuration line 2): its name has more than 78 characters, so the newsgroup directory is empty"},
       golden_screen("screen_two_postings.txt"),
       "",
       empty_directory,
       exit_completed},
  };
  // The same checks as for the failures, so a warning that altered the screen, the report or the
  // log would fail here too.
  check_cases(cases);
}

TEST(Diagnostics, AnUnreadableDatabaseIsNamedWithItsReason) {
  // A root user reads every file whatever its mode.
  if (::geteuid() == 0) GTEST_SKIP() << "running as root";
  // Not a row of the table above, because this test alone has to be skipped for root. The files
  // are the ones that the shared database setup writes.
  run_folder run;
  run.write_net(fixture_lines("net_20.txt"));
  run.write_configuration({"12", "Y"});
  run.write_lines("POSTLOG", post_log_with_rows);
  run.write_lines("LEAVE.OUT", {"junk"});
  // Written before the mode is taken away, since afterwards this user could not open it for
  // writing. The blanks are never read: opening the file is what fails.
  write_file(run.file("UUPCB.DBF"), std::string(702, ' '));
  ::chmod(run.file("UUPCB.DBF").c_str(), 0);
  const run_result result = run.run();
  EXPECT_EQ(result.errors,
            "tervalis: warning: gateway database \"UUPCB.DBF\" (configuration line 2): Permission denied, so the "
            "newsgroup directory is empty\n");
  EXPECT_EQ(result.exit_status, exit_completed);
  expect_report(run.report(), golden_report("empty_directory_and_two_postings.txt"));
}

// The counterpart of the warnings: each file here avoids one of them. The NET file has more than
// the 12 lines asked for, the database can be read, the post log has seven lines and not six, and
// the exclusion file exists. Having no records in the database is not worth a warning.
TEST(Diagnostics, ACompleteRunWithoutSurprisesSaysNothing) {
  run_folder run;
  run.write_net(fixture_lines("net_20.txt"));
  run.write_configuration({"12", "Y"});
  write_file(run.file("UUPCB.DBF"), std::string(450, ' '));  // no records
  run.write_lines("POSTLOG", post_log_with_rows);
  run.write_lines("LEAVE.OUT", {"junk"});
  const run_result result = run.run();
  EXPECT_EQ(result.exit_status, exit_completed);
  EXPECT_EQ(result.errors, "");
}

// The same run in tmux, standard error on the screen's terminal: at 80x25
// the screen is cell for cell what it is with standard error sent away, the
// cursor included; at 80x30 the diagnostic stands from row 26 on.
// The last row of a terminal screen that shows a character; 0 when none does.
int last_row_with_text(const terminal_screen& shown) {
  // Searched from the bottom up. Screen rows count from 1 and the cells from 0, hence the row - 1.
  for (int row = static_cast<int>(shown.cells.size()); row >= 1; --row) {
    for (const terminal_cell& cell : shown.cells[static_cast<std::size_t>(row - 1)]) {
      // Only the character counts, not the colours: a blank on a grey background is no text, so a
      // diagnostic may stand over it.
      if (cell.glyph != " ") return row;
    }
  }
  return 0;
}

// Colours and blinking are compared with the character, because a diagnostic that left its own
// colours behind would change the screen without changing any text.
bool same_cell(const terminal_cell& first, const terminal_cell& second) {
  return first.glyph == second.glyph && first.foreground == second.foreground &&
         first.background == second.background && first.blink == second.blink;
}

// Each case runs twice at each height, once with standard error sent away and once with it on the
// terminal. The first run shows where the final screen ends, and from that the test works out
// where the diagnostic, the rows above it and the cursor must be in the second.
TEST(Diagnostics, OnTheScreensTerminalTheyStandBelowTheFinalScreen) {
  if (find_program("tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  struct terminal_case {
    const char* name;
    std::function<void(run_folder&)> setup;
    std::string line;  // the one line on standard error
    int exit_status;
  };
  const std::vector<terminal_case> cases = {
      {"a failure: below its error screen's rows 1 and 3",
       [](run_folder& run) { std::filesystem::remove(run.file("NET")); },
       "tervalis: NET file \"NET\" (configuration line 1, looked for as $DIR/NET): No such file or directory "
       "(error 53, File not found)",
       exit_failed},
      {"a failure while the colours are 0 on 7: below row 1, over the grey",
       [](run_folder& run) {
         // One line is asked for and one is there, so the run gets past the opening of its files
         // and fails on the contents, after the colours have been set.
         run.write_configuration({"1"});
         // Too short for its packet fields: error 5.
         run.write_net({"garbage"});
       },
       "tervalis: NET file \"NET\" (configuration line 1), line 1: the line has no packets-sent count in columns "
       "37 to 50 (error 5, Illegal function call)",
       exit_failed},
      {"a completed run's warning: below the completed screen",
       [](run_folder& run) {
         std::vector<std::string> six = standard_post_log;
         six.push_back("  101 BOOK TALK     rec.arts.books                                    2");
         run.write_lines("POSTLOG", six);
       },
       "tervalis: warning: post log \"POSTLOG\" (configuration line 9): it had six lines, so an empty line was "
       "appended to it",
       exit_completed},
  };
  for (const terminal_case& c : cases) {
    // One row fewer than the 25-row screen, exactly as many, and five more, so that the diagnostic
    // is seen both with and without room below.
    for (const int rows : {24, 25, 30}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(rows) + " rows");
      // Each run has a fresh folder, so that neither finds the log or report left by the other.
      // The folder is gone when the function returns; its path is returned because the expected
      // line contains it.
      const auto in_terminal = [&](bool errors_sent_away) {
        run_folder run;
        write_failure_case_start(run, fixture_lines("net_20.txt"));
        c.setup(run);
        // The shell takes the word after its command text as $0, which is the program's path here,
        // so the path needs no quoting of its own. Through exec the program replaces the shell,
        // and the exit status is its own.
        const std::string command =
            errors_sent_away ? "exec \"$0\" tervalis.cfg 2>/dev/null" : "exec \"$0\" tervalis.cfg";
        terminal_run result =
            run_in_terminal("/bin/sh", {"-c", command, tervalis_binary()}, run.folder().path(), {}, rows);
        return std::make_pair(result, run.folder().path());
      };
      const auto [unseen, unseen_folder] = in_terminal(true);
      const auto [seen, folder] = in_terminal(false);
      EXPECT_EQ(seen.exit_status, c.exit_status);
      EXPECT_EQ(unseen.exit_status, c.exit_status);
      // The path comes from the run whose diagnostic is shown, as the other run had a different
      // folder. Its length also decides how many rows the line takes: 150 characters give (150 +
      // 79) / 80 = 2 rows, 160 still give 2, and 161 give 3.
      const std::string line = in_folder({c.line}, folder).front();
      // The rows the line takes, wrapped at 80 columns.
      const int line_rows = static_cast<int>((line.size() + 79) / 80);
      // The diagnostic must start right below the last text of the undisturbed screen. It needs
      // its own rows and one more for the cursor: with 25 rows, a first row of 24 and a line of
      // two rows, 24 + 2 - 25 = 1 row scrolls off the top.
      const int first_row = last_row_with_text(unseen.screen) + 1;
      // Where the terminal has no room, it scrolls as for the shell's prompt.
      const int scrolled = std::max(0, first_row + line_rows - rows);
      // The rows that scrolled off can no longer be compared, so the loop starts after them; what
      // was on row r is now on row r - scrolled. The assertion stops at the first difference,
      // because a shifted screen would otherwise report nearly every cell.
      for (int row = 1 + scrolled; row < first_row; ++row) {
        for (int column = 1; column <= 80; ++column) {
          ASSERT_TRUE(same_cell(seen.screen.cell(row - scrolled, column), unseen.screen.cell(row, column)))
              << "row " << row << " column " << column;
        }
      }
      for (int part = 0; part < line_rows; ++part) {
        // The terminal wraps at the 80th column and not between words, so the line is cut the same
        // way. The last part may be shorter, and only as many columns as it has are read.
        const std::string expected = line.substr(static_cast<std::size_t>(part) * 80, 80);
        EXPECT_EQ(seen.screen.text(first_row - scrolled + part, 1, static_cast<int>(expected.size())), expected);
      }
      // The line feed that ends the diagnostic puts the cursor at the start of the row below it,
      // or on the bottom row when the terminal has scrolled. In the example of 25 rows above, that
      // is the smaller of 25 and 26.
      EXPECT_EQ(seen.screen.cursor_row, std::min(rows, first_row + line_rows));
      EXPECT_EQ(seen.screen.cursor_column, 1);
    }
  }
}

// With the screen sent to a file there is no final screen on the terminal to stay below. The
// diagnostic must then start on the first row, with no empty rows or cursor movement before it.
TEST(Diagnostics, WithTheScreenElsewhereTheTerminalGetsTheLineAsItIs) {
  if (find_program("tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  run_folder run;
  run.write_configuration({"1"});
  run.write_net({"garbage"});
  run.write_standard_post_log();
  const std::string diagnostic =
      "tervalis: NET file \"NET\" (configuration line 1), line 1: the line has no packets-sent count in columns "
      "37 to 50 (error 5, Illegal function call)";
  // Only standard output is redirected, and the name is relative to the run's folder, where the
  // file is read back below.
  const terminal_run screen_elsewhere = run_in_terminal(
      "/bin/sh", {"-c", "exec \"$0\" tervalis.cfg > screen.txt", tervalis_binary()}, run.folder().path(), {}, 25);
  EXPECT_EQ(screen_elsewhere.screen.text(1), diagnostic.substr(0, 80));
  // The diagnostic has 144 characters and wraps onto a second row, so its line feed leaves the
  // cursor on row 3.
  EXPECT_EQ(screen_elsewhere.screen.cursor_row, 3);
  // The error screen went to the file and the diagnostic is not in it: the two streams stay apart.
  EXPECT_EQ(screen_rows(read_file(run.file("screen.txt"))),
            std::vector<std::string>{"Unknown error code [ 5 ] please notify author"});
}

}  // namespace
}  // namespace tervalis::testing
