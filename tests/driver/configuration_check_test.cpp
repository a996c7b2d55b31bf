// tervalis --check: what a run would do, told without running it; nothing
// in the folder changes.
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "driver/failure_cases.h"
#include "driver/run_fixture.h"

namespace tervalis::testing {
namespace {

// Every file of the folder with its bytes, and its modification time.
std::map<std::string, std::string> folder_contents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    // The time is kept beside the bytes so that a file rewritten with the same contents still
    // counts as a change. A folder's time also moves when an entry is made or removed inside it.
    const auto modified = std::filesystem::last_write_time(entry.path()).time_since_epoch().count();
    contents[name] = (entry.is_regular_file() ? read_file(entry.path().string()) : std::string("(folder)")) + " @" +
                     std::to_string(modified);
  }
  return contents;
}

// The number of the first failure told: "(error N, ".
int first_error_number(const std::string& output) {
  // The text after the seven characters of "(error " starts with the number, and the conversion
  // stops at the comma: "(error 53, File not found)" gives 53. Output that tells no failure gives
  // 0.
  const std::size_t at = output.find("(error ");
  return at == std::string::npos ? 0 : std::stoi(output.substr(at + 7));
}

TEST(ConfigurationCheck, FindsTheErrorOfEachFailingRunAndChangesNothing) {
  const std::vector<std::string> net = failure_case_net();
  for (const failure_case& c : failure_table()) {
    SCOPED_TRACE(c.name);
    run_folder run;
    set_up_failure_case(run, c, net);
    // Taken after the setup, which itself writes to the folder, so that a difference found
    // afterwards comes from the check.
    const std::map<std::string, std::string> before = folder_contents(run.folder().path());
    const run_result result = run.run(with_options({"--check"}, c.arguments));
    EXPECT_EQ(result.exit_status, exit_failed);
    EXPECT_EQ(first_error_number(result.output), failure_case_error_number(c)) << result.output;
    // Under --check the failure is part of the answer and goes to standard output; a real run
    // tells it on standard error.
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(folder_contents(run.folder().path()), before) << "no Tervalis.err, no report, no post-log line";
  }
}

TEST(ConfigurationCheck, NamesTheNineLinesOfTheBundledExample) {
  // The check runs in the source tree's own folder, not in a copy, so the comparison at the end
  // also guards the bundled files.
  const std::string examples = source_directory() + "/examples";
  const std::map<std::string, std::string> before = folder_contents(examples);
  const run_result result = run_program(tervalis_binary(), {"--check", "tervalis.cfg"}, examples);
  EXPECT_EQ(result.exit_status, exit_completed) << result.output;
  const std::vector<std::string> lines = screen_rows(result.output);
  ASSERT_EQ(lines.size(), 9u) << result.output;
  // Beginnings are compared here, because what follows, such as the rest of the report file's
  // line, is not the same for each kind of line. The counts that matter are looked for one by one
  // below.
  const std::vector<std::string> starts = {
      "line 1, NET file \"NET\": " + examples + "/NET, ",
      "line 2, gateway database \"UUPCB.DBF\": " + examples + "/UUPCB.DBF, ",
      "line 3, exclusion file \"LEAVE.OUT\": " + examples + "/LEAVE.OUT, ",
      "line 4, mail runs to list \"12\": the last 12 of the NET file's 30 lines are listed",
      "line 5, BBS name \"Quorvan Flagship BBS\": read, not used",
      "line 6, unused line \"\": read, not used",
      "line 7, report file \"Tervalis.PCB\": ",
      "line 8, sections \"Y\": the mail-run statistics, the newsgroup directory and the posting statistics",
      "line 9, post log \"POSTLOG\": " + examples + "/POSTLOG, ",
  };
  for (std::size_t index = 0; index < starts.size(); ++index) {
    EXPECT_TRUE(lines[index].starts_with(starts[index])) << lines[index];
  }
  EXPECT_NE(lines[1].find(", 12 records"), std::string::npos) << lines[1];
  EXPECT_TRUE(lines[0].ends_with(", 30 lines, DOS line ends")) << lines[0];
  EXPECT_NE(lines[8].find("16 lines (11 newsgroup lines after the header)"), std::string::npos) << lines[8];
  EXPECT_EQ(folder_contents(examples), before);
}

TEST(ConfigurationCheck, TellsWarningsAndLeavesASixLinePostLogAsItIs) {
  run_folder run;
  write_failure_case_start(run, failure_case_net());
  // One data row after the five header lines makes exactly six, the length at which a run would
  // append an empty line.
  std::vector<std::string> six = standard_post_log;
  six.push_back("  101 BOOK TALK     rec.arts.books                                    2");
  run.write_lines("POSTLOG", six);
  run.write_configuration({"25"});
  const std::string post_log = read_file(run.file("POSTLOG"));
  const run_result result = run.run({"--check", "tervalis.cfg"});
  EXPECT_EQ(result.exit_status, exit_completed);
  const std::vector<std::string> lines = screen_rows(result.output);
  // The nine configuration lines come first and the two warnings follow them, so indexes 9 and 10
  // are warnings.
  ASSERT_EQ(lines.size(), 11u) << result.output;
  // Asking for more lines than the file has loses the first one: 25 asked of 20 lists 19, not 20.
  EXPECT_EQ(lines[3], "line 4, mail runs to list \"25\": the last 19 of the NET file's 20 lines are listed");
  EXPECT_EQ(lines[9],
            "tervalis: warning: post log \"POSTLOG\" (configuration line 9): it has six lines, so a run appends an "
            "empty line to it");
  EXPECT_EQ(lines[10],
            "tervalis: warning: NET file \"NET\" (configuration line 1): it has 20 lines, fewer than the 25 that line "
            "4 asks for, so its first line is not listed");
  // The warning speaks of what a run would append; the check itself must leave the bytes alone.
  EXPECT_EQ(read_file(run.file("POSTLOG")), post_log);
}

TEST(ConfigurationCheck, TellsLinuxLineEndsOnTheLineOfTheFile) {
  run_folder run;
  write_failure_case_start(run, failure_case_net());
  std::string linux_lines;
  // The same twenty lines joined by bare line feeds. Without carriage returns there is no line end
  // that the program recognises, so it counts one line.
  for (const std::string& line : failure_case_net()) linux_lines += line + "\n";
  write_file(run.file("NET"), linux_lines);
  const run_result result = run.run({"--check", "tervalis.cfg"});
  const std::vector<std::string> lines = screen_rows(result.output);
  // At least nine, not exactly nine, because warnings may follow the configuration's lines.
  ASSERT_GE(lines.size(), 9u) << result.output;
  EXPECT_TRUE(lines[0].ends_with(", 1 line, Linux line ends, so it reads as one line")) << lines[0];
  // Line ends are judged file by file: the post log from the common setup still has DOS ones.
  EXPECT_TRUE(lines[8].ends_with(", DOS line ends")) << lines[8];
}

TEST(ConfigurationCheck, TellsALockHeldByAnotherRunWithoutWaiting) {
  run_folder run;
  write_failure_case_start(run, failure_case_net());
  // Opening for reading is enough, since flock does not depend on the open mode. Close-on-exec
  // keeps the descriptor, and the lock with it, out of the program started below.
  const int held = ::open(run.file("Tervalis.PCB").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // The lock stays held until this call returns, so a check that waited for it would be waiting
  // for its own caller. The process number expected in the warning is therefore this test's.
  const run_result result = run.run({"--check", "tervalis.cfg"});
  ::close(held);
  EXPECT_EQ(result.exit_status, exit_completed);
  const std::string told =
      "tervalis: warning: report file \"Tervalis.PCB\" (configuration line 7): another run "
      "(process " +
      std::to_string(::getpid()) + ") holds it now; a run would wait for it up to 60 seconds";
  EXPECT_NE(result.output.find(told), std::string::npos) << result.output;
}

TEST(ConfigurationCheck, PathsAreTheFoldersARunWritesTo) {
  run_folder run;
  write_failure_case_start(run, failure_case_net());
  std::filesystem::create_directories(run.file("reports"));
  std::filesystem::create_directories(run.file("logs"));
  run.write_lines("tervalis.cfg",
                  {"NET", "UUPCB.DBF", "LEAVE.OUT", "12", "BBS", "", "REPORTS\\MAIL.PCB", "N", "O:\\LOGS\\POSTLOG"});
  const std::string folder = run.folder().path();
  struct paths_case {
    const char* name;
    std::vector<std::string> arguments;
    std::string output;
  };
  // The expected text is the whole output, in a fixed order: report, post log, current folder,
  // then the JSON file's folder when one is given. The second case also puts --paths before
  // --check, as the order of the two must not matter.
  const std::vector<paths_case> cases = {
      {"the report's, the post log's and the current folder",
       {"--check", "--paths", "tervalis.cfg"},
       folder + "/reports\n/LOGS\n" + folder + "\n"},
      {"and the JSON file's",
       {"--paths", "--check", "--json", "/var/www/mail.json", "tervalis.cfg"},
       folder + "/reports\n/LOGS\n" + folder + "\n/var/www\n"},
  };
  for (const paths_case& c : cases) {
    SCOPED_TRACE(c.name);
    const run_result result = run.run(c.arguments);
    EXPECT_EQ(result.exit_status, exit_completed) << result.errors;
    EXPECT_EQ(result.output, c.output);
  }
}

TEST(ConfigurationCheck, UsageErrors) {
  // The folder has no configuration file, so a usage error must be found from the arguments alone.
  // One folder serves all cases because none of them may write to it.
  run_folder run;
  struct usage_case {
    std::vector<std::string> arguments;
    std::string first_line;
  };
  // A name of blanks counts as no name, and "--json=b.json" counts as a second --json although it
  // is spelt differently from the first.
  const std::vector<usage_case> cases = {
      {{"--check"}, "tervalis: --check needs a configuration file"},
      {{"--check", "  "}, "tervalis: --check needs a configuration file"},
      {{"--check", "--check", "tervalis.cfg"}, "tervalis: --check is given twice"},
      {{"--paths", "tervalis.cfg"}, "tervalis: --paths goes with --check"},
      {{"--json"}, "tervalis: --json needs a file name"},
      {{"--json", "a.json", "--json=b.json", "tervalis.cfg"}, "tervalis: --json is given twice"},
  };
  for (const usage_case& c : cases) {
    SCOPED_TRACE(c.first_line);
    const run_result result = run.run(c.arguments);
    EXPECT_EQ(result.exit_status, exit_usage);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, c.first_line + "\nTry 'tervalis --help'.\n");
  }
  // Checked once after the loop: a usage error is not logged.
  EXPECT_FALSE(file_exists(run.file("Tervalis.err")));
}

// The words after --check are joined with a blank into one file name, "--quiet tervalis.cfg",
// which is looked for in capitals. The result is a missing file, error 53, with the exit status of
// a failure and not of a usage error.
TEST(ConfigurationCheck, AnUnknownOptionStaysPartOfTheCommandText) {
  run_folder run;
  const run_result result = run.run({"--check", "--quiet", "tervalis.cfg"});
  EXPECT_EQ(result.exit_status, exit_failed);
  EXPECT_EQ(result.output, "tervalis: configuration file \"--quiet tervalis.cfg\" (looked for as " +
                               run.folder().path() +
                               "/--QUIET TERVALIS.CFG): No such file or directory (error 53, File not found)\n");
}

}  // namespace
}  // namespace tervalis::testing
