// tervalis --json FILE: the report's figures as JSON, valid against the
// schema the package installs, and a run that is otherwise byte for byte
// the run without the option.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "driver/failure_cases.h"
#include "driver/run_fixture.h"

namespace tervalis::testing {
namespace {

// Runs the tervalis program in scratch folders and checks what --json adds, mostly by comparing
// with a second run without the option or with the text of the report. Two outside programs do the
// reading: python3 with jsonschema judges the whole file, and jq picks out single values as text,
// so that figures are compared digit for digit. The tests cover a completed run, sections left
// out, failing runs, a JSON path that names one of the run's own files, a path that cannot be
// written, and peak memory. Each test builds its own folders, so no state passes from one to
// another.
const std::string schema_file() { return source_directory() + "/packaging/schema/report.schema.json"; }

// Why the JSON file is not valid against the schema; "" when it is.
std::string schema_problems(const run_folder& run, const std::string& json) {
  // With -c, sys.argv[0] is "-c" itself, so the schema is argv[1] and the JSON file argv[2]. The
  // program runs in the run's folder, which is why `json` may be a bare name such as "out.json".
  // The schema is checked first, so that a broken schema shows up as a problem too.
  const run_result result = run_program(find_program("python3"),
                                        {"-c",
                                         "import json, sys, jsonschema\n"
                                         "schema = json.load(open(sys.argv[1]))\n"
                                         "jsonschema.Draft7Validator.check_schema(schema)\n"
                                         "jsonschema.validate(json.load(open(sys.argv[2])), schema)\n",
                                         schema_file(), json},
                                        run.folder().path());
  // The status is appended so that a failure gives a non-empty text even when the interpreter
  // printed nothing; the callers compare with "".
  return result.exit_status == 0 ? "" : result.errors + " (status " + std::to_string(result.exit_status) + ")";
}

// Why any of the JSON files in `folder` is not valid against the schema,
// each named; "" when all are. One interpreter for all of them: starting
// one per file is most of a table test's time.
std::string schema_problems_of_every_file(const temporary_folder& folder) {
  // Each file has its own try, so one bad file does not hide the others. Every name in the folder
  // is taken as JSON, so nothing else may be put there. Names sort as text: 10.json is told before
  // 2.json.
  const run_result result = run_program(find_program("python3"),
                                        {"-c",
                                         "import json, os, sys, jsonschema\n"
                                         "schema = json.load(open(sys.argv[1]))\n"
                                         "jsonschema.Draft7Validator.check_schema(schema)\n"
                                         "for name in sorted(os.listdir('.')):\n"
                                         "    try:\n"
                                         "        jsonschema.validate(json.load(open(name)), schema)\n"
                                         "    except Exception as problem:\n"
                                         "        print(name + ': ' + str(problem).splitlines()[0])\n",
                                         schema_file()},
                                        folder.path());
  // An invalid file leaves the exit status at 0 and is told on standard output. Another status
  // means that the check itself broke down, for example on an invalid schema, and then standard
  // error holds the reason.
  return result.exit_status == 0 ? result.output
                                 : result.errors + " (status " + std::to_string(result.exit_status) + ")";
}

// A value of the JSON file, as jq prints it.
std::string jq(const run_folder& run, const std::string& filter, const std::string& json = "out.json") {
  // -r prints strings without their JSON quotes, so they compare directly with the report's text.
  // A filter with several results gives one line for each.
  const run_result result = run_program(find_program("jq"), {"-r", filter, json}, run.folder().path());
  // Does not end the test: the caller still gets whatever was printed, and its own comparison then
  // fails as well.
  EXPECT_EQ(result.exit_status, 0) << filter << ": " << result.errors;
  std::string out = result.output;
  while (out.ends_with('\n')) out.pop_back();
  return out;
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper and the test would go on. The order of the conditions matters: python3 is
// started only once it has been found.
#define SKIP_WITHOUT_JSON_TOOLS()                                                                      \
  if (find_program("jq").empty() || find_program("python3").empty() ||                                 \
      run_program(find_program("python3"), {"-c", "import jsonschema"}, "/").exit_status != 0) {       \
    GTEST_SKIP() << "jq, python3 or python3-jsonschema is not installed (tools/install-dependencies)"; \
  }

void copy_examples(const run_folder& run) {
  for (const auto& entry : std::filesystem::directory_iterator(source_directory() + "/examples")) {
    const std::string name = entry.path().filename();
    // A report or error log lying in the examples folder is output of a run, not input. Copied
    // along, it could be mistaken for what the run under test wrote.
    if (name == "Tervalis.PCB" || name == "Tervalis.err" || !entry.is_regular_file()) continue;
    std::filesystem::copy_file(entry.path(), run.file(name), std::filesystem::copy_options::overwrite_existing);
  }
}

// The number text of a summary line of the report ("Total pkts sent :@X0C 1250@X07" gives "1250").
std::string summary_number(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  // No figure in the JSON looks like this text, so a missing label fails the comparison and names
  // itself in the message.
  if (at == std::string::npos) return "(no " + label + ")";
  // The 4 steps over the whole colour code, whose own 0 would otherwise be taken for the number's
  // first digit. In "@X0C 1250@X07" the search starts at the blank and stops at the 1; the next
  // "@X07" ends the number.
  std::size_t start = report.find_first_of("-0123456789", report.find("@X0", at + label.size()) + 4);
  std::size_t end = report.find("@X07", start);
  return report.substr(start, end - start);
}

// Counts occurrences that do not overlap. `part` must not be empty: the search would then find it
// at the same place for ever.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(JsonFigures, TheBundledExampleMatchesItsReportAndTheSchema) {
  SKIP_WITHOUT_JSON_TOOLS();
  run_folder plain;
  run_folder with_json;
  copy_examples(plain);
  copy_examples(with_json);
  const run_result without = plain.run();
  const run_result with = with_json.run({"--json", "out.json", "tervalis.cfg"});
  // Fatal, since everything below reads out.json, which can be relied on only after a completed
  // run.
  ASSERT_EQ(with.exit_status, exit_completed) << with.errors;
  EXPECT_EQ(with.output, without.output) << "the screen";
  EXPECT_EQ(with.errors, without.errors);
  EXPECT_EQ(with_json.report(), plain.report());
  EXPECT_EQ(with_json.error_log(), plain.error_log());
  EXPECT_EQ(schema_problems(with_json, "out.json"), "");

  // The two reports were just compared, so the plain run's report can supply the expected figures
  // for the JSON of the other.
  const std::string report = plain.report();
  EXPECT_EQ(jq(with_json, ".completed"), "true");
  EXPECT_EQ(jq(with_json, ".run.date + \" \" + .run.time + \" \" + .run.iso"),
            std::string(pinned_date_text) + " " + pinned_time_text + " 2026-07-04T09:05:07");
  EXPECT_EQ(jq(with_json, ".totals.packets_sent"), summary_number(report, "Total pkts sent :"));
  EXPECT_EQ(jq(with_json, ".totals.packets_received_value"), summary_number(report, "Total pkts rcvd :"));
  EXPECT_EQ(jq(with_json, ".totals.lowest_rate"), summary_number(report, "Lowest cps rate :"));
  EXPECT_EQ(jq(with_json, ".totals.highest_rate"), summary_number(report, "Highest cps rate :"));
  EXPECT_EQ(jq(with_json, ".totals.average_rate_value"), summary_number(report, "Average cps rate :"));
  EXPECT_EQ(jq(with_json, ".postings.total"), summary_number(report, "Total messages imported on last mail run :"));
  // Mail-run rows start "@X0E    " and directory rows "  @X0E"; each posting row has one "@X0B" before its
  // count, as the summary labels and the posting title do.
  EXPECT_EQ(jq(with_json, ".mail_runs | length"), "12");
  EXPECT_EQ(jq(with_json, ".mail_runs | length"), std::to_string(count_of(report, "\r\n@X0E    ")));
  EXPECT_EQ(jq(with_json, ".newsgroup_directory | length"), std::to_string(count_of(report, "\r\n  @X0E")));
  // Takes the labels away from all "@X0B" codes, leaving the posting rows. A new label in that
  // colour with another first word would be counted as a row until it is subtracted here.
  EXPECT_EQ(
      jq(with_json, ".postings.rows | length"),
      std::to_string(count_of(report, "@X0B") - count_of(report, "@X0BTotal") - count_of(report, "@X0BLowest") -
                     count_of(report, "@X0BHighest") - count_of(report, "@X0BAverage") - count_of(report, "@X0BLAST")));
  // Ties the rows to the total inside the JSON itself: a row lost or written twice changes the
  // sum.
  EXPECT_EQ(jq(with_json, "[.mail_runs[].packets_sent_value] | add"), jq(with_json, ".totals.packets_sent"));
  EXPECT_EQ(jq(with_json, ".mail_runs[0] | [.date, .date_iso, .start, .end, .host, .rate_value] | join(\" \")"),
            "08-Jul-94 1994-07-08 01:04 01:23 UUNET 1650");
  EXPECT_EQ(jq(with_json, ".sections | [.mail_runs, .newsgroup_directory, .postings] | map(tostring) | join(\" \")"),
            "true true true");
  EXPECT_FALSE(file_exists(with_json.file("out.json.tmp")));
  // Counting the directory entries also finds a leftover under a name this test does not know,
  // which the check for out.json.tmp alone would not.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(with_json.folder().path()),
                    std::filesystem::directory_iterator()),
      std::distance(std::filesystem::directory_iterator(plain.folder().path()), std::filesystem::directory_iterator()) +
          1)
      << "only out.json is added";
}

TEST(JsonFigures, SectionsLeftOutAndTextsAsJsonWantsThem) {
  SKIP_WITHOUT_JSON_TOOLS();
  struct shape_case {
    const char* name;
    std::function<void(run_folder&)> setup;
    std::vector<std::pair<std::string, std::string>> values;  // jq filter, what it prints
  };
  const std::vector<shape_case> cases = {
      {"mail runs alone",
       [](run_folder& run) {
         // This case and the next differ only in the last value: "X" makes .postings null, while
         // "N" keeps the section, with no rows and a null total. jq gives length 0 for null as
         // well as for an empty array.
         run.write_configuration({"12", "X"});
       },
       {{".sections.postings", "false"}, {".postings", "null"}, {".newsgroup_directory | length", "0"}}},
      {"postings without rows",
       [](run_folder& run) {
         run.write_configuration({"12", "N"});
       },
       {{".sections.postings", "true"}, {".postings.rows | length", "0"}, {".postings.total", "null"}}},
      {"a host with a quote, a control byte and code page 437",
       [](run_folder& run) {
         run.write_configuration({"1", "X"});
         // Byte 0x84 is "ä" in code page 437 and must come out as UTF-8, C3 A4. The expected host
         // also shows that a, b and x are put in capitals while the "ä" stays small.
         run.write_net({"01-Jan-00  10:00-10:05  a\"b\x01\x84\\x     133       5531     12229041   1180cps"});
       },
       {{".mail_runs[0].host", "A\"B\x01\xC3\xA4\\X"},
        {".mail_runs[0].date_iso", "2000-01-01"},
        {".mail_runs[0].packets_received_value", "5531"}}},
      {"a date that is no date, a rate that is no number",
       [](run_folder& run) {
         run.write_configuration({"1", "X"});
         // Text that cannot be converted must not fail the run: the rate stays as the text "x1",
         // and only the converted values become null.
         run.write_net({"31-Feb-94  10:00-10:05  uunet       133       5531     12229041    x1cps"});
       },
       {{".mail_runs[0].date_iso", "null"}, {".mail_runs[0].rate", "x1"}, {".mail_runs[0].rate_value", "null"}}},
  };
  for (const shape_case& c : cases) {
    SCOPED_TRACE(c.name);
    run_folder run;
    write_failure_case_start(run, failure_case_net());
    // Has to follow the common start, whose files it partly replaces.
    c.setup(run);
    const run_result result = run.run({"--json", "out.json", "tervalis.cfg"});
    ASSERT_EQ(result.exit_status, exit_completed) << result.errors;
    EXPECT_EQ(schema_problems(run, "out.json"), "");
    for (const auto& [filter, value] : c.values) EXPECT_EQ(jq(run, filter), value) << filter;
  }
}

TEST(JsonFigures, AFailedRunWritesTheFailureWithItsLine) {
  SKIP_WITHOUT_JSON_TOOLS();
  const std::vector<std::string> net = failure_case_net();
  temporary_folder written;
  int case_number = 0;
  for (const failure_case& c : failure_table()) {
    SCOPED_TRACE(c.name);
    run_folder run;
    set_up_failure_case(run, c, net);
    // A stale success from an earlier run must not stay.
    write_file(run.file("out.json"), "{\"completed\": true}");
    const run_result result = run.run(with_options({"--json", "out.json"}, c.arguments));
    EXPECT_EQ(result.exit_status, exit_failed);
    EXPECT_EQ(run.report(), c.report);
    EXPECT_EQ(run.error_log(), pinned_log_line(c.log_text));
    // The three results come as three lines: false, the error number, and the message, which with
    // its prefix must equal standard error without the final newline. Were standard error empty,
    // size() - 1 would wrap round and substr would give "", so the comparison fails instead of
    // throwing.
    EXPECT_EQ(jq(run, ".completed, .error, \"tervalis: \" + .message"),
              "false\n" + std::to_string(failure_case_error_number(c)) + "\n" +
                  result.errors.substr(0, result.errors.size() - 1));
    EXPECT_TRUE(result.errors.ends_with('\n'));
    // Numbered from 1, so a problem told for 3.json belongs to the third row of the table. The
    // copy outlives the run's folder, which goes at the end of each pass.
    write_file(written.file(std::to_string(++case_number) + ".json"), read_file(run.file("out.json")));
  }
  // Named by their place in the failure table.
  EXPECT_EQ(schema_problems_of_every_file(written), "");
}

TEST(JsonFigures, RefusedWhenItNamesOneOfTheRunsFiles) {
  struct refusal_case {
    const char* name;
    std::string json;
    std::string in_words;
  };
  const std::vector<refusal_case> cases = {
      {"the configuration file", "tervalis.cfg", "the configuration file"},
      {"the NET file", "./NET", "the NET file (configuration line 1)"},
      {"the report", "Tervalis.PCB", "the report file (configuration line 7)"},
      {"the post log", "POSTLOG", "the post log (configuration line 9)"},
      {"the error log, not there yet", "Tervalis.err", "the error log Tervalis.err"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.name);
    run_folder run;
    write_failure_case_start(run, failure_case_net());
    // Read before the run, to prove afterwards that the refusal left the file as it was; "" stands
    // for a file that does not exist yet.
    const std::string before = file_exists(run.file(c.json)) ? read_file(run.file(c.json)) : "";
    const run_result result = run.run({"--json", c.json, "tervalis.cfg"});
    EXPECT_EQ(result.exit_status, exit_failed);
    EXPECT_EQ(result.errors, "tervalis: JSON file \"" + c.json + "\": it is " + c.in_words +
                                 ", which writing the figures would replace (error 55, File already open)\n");
    EXPECT_EQ(run.report(), old_report);
    const std::string log_line = pinned_log_line("Unknown error code [ 55] please notify author");
    // Here the file named is the log the refusal itself is written to, so it cannot stay
    // unchanged; it must hold that one line and no JSON.
    if (c.json == "Tervalis.err") {
      EXPECT_EQ(run.error_log(), log_line) << "the error log gets its line, not the figures";
    } else {
      EXPECT_EQ(read_file(run.file(c.json)), before);
      EXPECT_EQ(run.error_log(), log_line);
    }
  }
}

// Needs neither jq nor python3, as no JSON file comes into being, so it runs without the skip.
TEST(JsonFigures, AFileThatCannotBeWrittenFailsTheRunAndNothingElse) {
  run_folder plain;
  run_folder with_json;
  // Pointers, because a braced list of the folders themselves would hold copies.
  for (run_folder* run : {&plain, &with_json}) write_failure_case_start(*run, failure_case_net());
  const run_result without = plain.run();
  const run_result with = with_json.run({"--json", "no/such/folder/out.json", "tervalis.cfg"});
  EXPECT_EQ(without.exit_status, exit_completed);
  EXPECT_EQ(with.exit_status, exit_failed);
  EXPECT_EQ(with.output, without.output);
  EXPECT_EQ(with.errors,
            "tervalis: JSON file \"no/such/folder/out.json\": it cannot be written: No such file or "
            "directory; the report itself is complete\n");
  EXPECT_EQ(with_json.report(), plain.report());
  // Unlike the refusals above, this failure is told on standard error and in the exit status but
  // adds no line to the error log.
  EXPECT_EQ(with_json.error_log(), "");
}

// The peak resident memory of a run in `folder` with `arguments`.
long peak_memory(const run_folder& run, const std::vector<std::string>& arguments) {
  const std::string program = tervalis_binary();
  // Holds pointers into `program` and `arguments`, which must therefore live until execv; the null
  // pointer at the end is the terminator execv requires.
  std::vector<const char*> words = {program.c_str()};
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  words.push_back(nullptr);
  // Made before the fork, so that the child has nothing to allocate and makes only plain system
  // calls before execv.
  const std::string folder = run.folder().path();
  const pid_t child = ::fork();
  if (child == 0) {
    // _exit, not exit: the child must not flush the output buffers or run the exit handlers it
    // shares with the test program. The 127 reaches the parent as a failed run, hence -1.
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    const int nowhere = ::open("/dev/null", O_RDWR);
    ::dup2(nowhere, 0);
    ::dup2(nowhere, 1);
    ::dup2(nowhere, 2);
    ::execv(program.c_str(), const_cast<char* const*>(words.data()));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 reports the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
  // largest of all children so far, and a second measurement could then never be lower than the
  // first.
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  // Linux gives ru_maxrss in units of 1024 bytes; the result is in bytes.
  return usage.ru_maxrss * 1024L;
}

TEST(JsonFigures, MemoryStaysFlatWithManyPostingRows) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer holds freed memory back; measured in the other builds";
#endif
  run_folder run;
  write_failure_case_start(run, failure_case_net());
  run.write_configuration({"12", "N"});
  write_file(run.file("LEAVE.OUT"), "");
  // 400,000 rows: about 30 MB of post log and 45 MB of JSON.
  std::string post_log;
  for (const std::string& line : standard_post_log) post_log += line + "\r\n";
  for (int row = 0; row < 400000; ++row) {
    // Numbers 100000 to 499999 all have six digits, so each name is different and every row
    // equally long.
    post_log +=
        "  101 BOOK TALK     rec.arts.books.number" + std::to_string(100000 + row) + "                          1\r\n";
  }
  write_file(run.file("POSTLOG"), post_log);
  const long without = peak_memory(run, {"tervalis.cfg"});
  const long with = peak_memory(run, {"--json", "out.json", "tervalis.cfg"});
  // A run that failed gives -1, which would make the difference below meaningless.
  ASSERT_GT(without, 0);
  ASSERT_GT(with, 0);
  // Proves that the rows really reached the JSON; with a nearly empty file the memory check would
  // pass without showing anything.
  EXPECT_GT(std::filesystem::file_size(run.file("out.json")), 40'000'000u);
  // 4 MiB is about a tenth of the smallest file accepted above, so a run that gathered the JSON in
  // memory before writing it would go over the limit.
  EXPECT_LT(with - without, 4L << 20) << "without " << without << ", with " << with;
}

}  // namespace
}  // namespace tervalis::testing
