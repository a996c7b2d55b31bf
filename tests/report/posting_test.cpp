#include "report/posting.h"

#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/dos_error.h"
#include "report/section_test_support.h"
#include "screen/text_screen.h"

namespace tervalis {
namespace {

// Holds the process's file-size limit at `bytes` while it lives; a write
// beyond it fails (SIGXFSZ ignored, as the program's entry does).
class file_size_limit {
 public:
  explicit file_size_limit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    signal_before_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~file_size_limit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, signal_before_);
  }
  file_size_limit(const file_size_limit&) = delete;
  file_size_limit& operator=(const file_size_limit&) = delete;

 private:
  rlimit before_{};
  void (*signal_before_)(int) = SIG_DFL;
};

using testing::line;
using testing::lines;
using testing::pinned_date;
using testing::pinned_time;
using testing::post_log_header;
using testing::post_log_line;
using testing::raised_error;
using testing::section_result;
using testing::section_run;
using testing::write_file;

std::string header() { return testing::posting_header(pinned_date, pinned_time); }

TEST(PostingNewsgroupName, RunsFromColumn21ToTheFirstBlankFromColumn22) {
  const struct {
    std::string line, name;
  } cases[] = {
      {post_log_line("  101", "BOOK TALK", "rec.arts.books", "12"), "rec.arts.books"},
      {std::string(20, '.') + "a b", "a"},      // blank in column 22 ends a one-letter name
      {std::string(20, '.') + " ab cd", "ab"},  // blank in column 21 is trimmed away
      {std::string(20, '.') + "abcdef", ""},    // no blank from column 22 on
      {std::string(21, '.'), ""},               // shorter than 22
      {"  101 BOOK TALK", ""},
      {"", ""},
      {std::string(20, '.') + "x\t y", "x\t"},  // only blanks end or trim it
  };
  for (const auto& example : cases) {
    EXPECT_EQ(posting_newsgroup_name(example.line), example.name) << '"' << example.line << '"';
  }
}

TEST(PostingRow, FieldsAtTheirColumnsAndTheCountFromTheLineEnd) {
  const std::string name_46(46, 'n');
  const std::string name_47(47, 'n');
  const struct {
    std::string line;
    std::string row;
    std::int32_t count;
  } cases[] = {
      // The worked example.
      {post_log_line("  101", "BOOK TALK", "rec.arts.books", "12"),
       "@X0C  101   @X0EBOOK TALK" + std::string(7, ' ') + "rec.arts.books" + std::string(32, ' ') + "@X0B12", 12},
      // Leading blanks of the conference name stay; ties go to the even count.
      {post_log_line("101", "  HUMOR", "rec.humor", "2.5"),
       "@X0C101     @X0E  HUMOR" + std::string(9, ' ') + "rec.humor" + std::string(37, ' ') + "@X0B2.5", 2},
      {post_log_line("101", "HUMOR", "rec.humor", "3.5"),
       "@X0C101     @X0EHUMOR" + std::string(11, ' ') + "rec.humor" + std::string(37, ' ') + "@X0B3.5", 4},
      {post_log_line("  7", "X", "alt.x", "-3"),
       "@X0C  7     @X0EX" + std::string(15, ' ') + "alt.x" + std::string(41, ' ') + "@X0B-3", -3},
      // A 46-character name fills its field; a longer one gets one blank.
      {post_log_line("  1", "", name_46, "5"), "@X0C  1     @X0E" + std::string(16, ' ') + name_46 + "@X0B5", 5},
      {post_log_line("  1", "", name_47, "5"), "@X0C  1     @X0E" + std::string(16, ' ') + name_47 + " @X0B5", 5},
      // Counts are 32-bit.
      {post_log_line("  1", "", "big", "99999"),
       "@X0C  1     @X0E" + std::string(16, ' ') + "big" + std::string(43, ' ') + "@X0B99999", 99999},
      // Short lines: the fields overlap, the count is the last five characters.
      {"  101 BOOK", "@X0C  101   @X0EBOOK" + std::string(12, ' ') + std::string(46, ' ') + "@X0BBOOK", 0},
      {"12", "@X0C12   @X0E" + std::string(16, ' ') + std::string(46, ' ') + "@X0B12", 12},
      {"", "@X0C   @X0E" + std::string(62, ' ') + "@X0B", 0},
  };
  for (const auto& example : cases) {
    const posting_row_result result = posting_row(example.line, posting_newsgroup_name(example.line));
    EXPECT_EQ(result.row, example.row) << '"' << example.line << '"';
    EXPECT_EQ(result.message_count, example.count) << '"' << example.line << '"';
    // The row the section makes from the fields, in place.
    const posting_row_fields fields = posting_row_fields_of(example.line, posting_newsgroup_name_view(example.line));
    std::string made(fields.size, '?');
    EXPECT_EQ(put_posting_row(fields, made.data()), made.data() + made.size());
    EXPECT_EQ(made, example.row) << '"' << example.line << '"';
    EXPECT_EQ(fields.message_count, example.count) << '"' << example.line << '"';
  }
}

// The row made in place takes short cuts for the usual line (fields at
// their places, a name that fits, a count of digits set to the right, the
// name's end found many bytes a step): at and about the edges of each, it
// equals the row built piece by piece, failures included.
TEST(PostingRow, TheMadeRowIsTheRowAtTheEdgesOfItsShortCuts) {
  std::vector<std::string> lines = {"", "1", "1234", "12345", "1234567", "12345678", std::string(21, 'x') + " "};
  const std::string counts[] = {"5",       "    5", "5    ", "12345", "99999", "00000", " 1 2 ",
                                "-3",      "1.5",   "     ", "3E2",   "+5",    "5%",    "1234\xff",
                                "\377123", "\t12",  "  1/2", "   :1", "  12:"};
  const std::size_t name_lengths[] = {1, 15, 16, 17, 31, 32, 33, 45, 46, 47, 60};
  const std::size_t cut_sizes[] = {19, 20, 21, 22, 52, 53, 54, 55};
  const std::size_t blank_places[] = {20, 21, 22, 36, 37, 52, 53, 54, 61, 62, 84, 85};
  for (const std::size_t name_length : name_lengths) {
    for (const std::string& count : counts) {
      const std::string line = post_log_line("  101", "BOOK TALK", std::string(name_length, 'n'), count);
      lines.push_back(line);
      // Cut about the conference name's end, and about where the name's
      // ending blank is looked for 32 bytes at a time.
      for (const std::size_t size : cut_sizes) lines.push_back(line.substr(0, size));
    }
  }
  for (const std::size_t blank_at : blank_places) {
    std::string line = std::string(100, 'z') + "   42";
    line[blank_at] = ' ';
    lines.push_back(line);
  }
  for (const std::string& line : lines) {
    const std::string name = posting_newsgroup_name(line);
    EXPECT_EQ(posting_newsgroup_name_view(line), name) << '"' << line << '"';
    int general_error = 0;
    posting_row_result general{};
    try {
      general = posting_row(line, name);
    } catch (const dos_error& error) {
      general_error = error.number();
    }
    int made_error = 0;
    std::string made;
    std::int32_t made_count = 0;
    try {
      const posting_row_fields fields = posting_row_fields_of(line, posting_newsgroup_name_view(line));
      made.assign(fields.size + 8, '?');
      EXPECT_EQ(put_posting_row(fields, made.data()), made.data() + fields.size) << '"' << line << '"';
      EXPECT_EQ(made.substr(fields.size), std::string(8, '?')) << '"' << line << '"';
      made.resize(fields.size);
      made_count = fields.message_count;
    } catch (const dos_error& error) {
      made_error = error.number();
    }
    EXPECT_EQ(made_error, general_error) << '"' << line << '"';
    if (general_error == 0) {
      EXPECT_EQ(made, general.row) << '"' << line << '"';
      EXPECT_EQ(made_count, general.message_count) << '"' << line << '"';
    }
  }
}

TEST(PostingRow, ACountBeyond32BitsRaises6) {
  const std::string count_line = std::string(70, ' ') + "3E+10";
  EXPECT_EQ(raised_error([&] { posting_row(count_line, ""); }), overflow);
  EXPECT_EQ(raised_error([&] { posting_row_fields_of(count_line, ""); }), overflow);
}

// A post-log line of 32767 bytes, most of them its newsgroup name, followed
// by a count of `count`.
std::string longest_line_with_count(std::string_view count) {
  std::string line = "    1 CONF" + std::string(10, ' ');
  line += std::string(32767 - line.size() - 5, 'n');
  line += std::string(5 - count.size(), ' ');
  return line + std::string(count);
}

// The longest line makes a row past the longest text (5); a bad count
// fails first (6, 13), as joining the row's pieces comes after it.
TEST(PostingRow, ARowPastTheLongestTextRaises5AfterTheCount) {
  const struct {
    std::string count;
    int error;
  } cases[] = {
      {"5", illegal_function_call}, {"3E+10", overflow}, {"5%", illegal_function_call}, {"1.5%", type_mismatch}};
  for (const auto& example : cases) {
    const std::string line = longest_line_with_count(example.count);
    ASSERT_EQ(line.size(), 32767u);
    const std::string name = posting_newsgroup_name(line);
    EXPECT_EQ(raised_error([&] { posting_row(line, name); }), example.error) << example.count;
    EXPECT_EQ(raised_error([&] { posting_row_fields_of(line, posting_newsgroup_name_view(line)); }), example.error)
        << example.count;
  }
}

class PostingSection : public ::testing::Test {
 protected:
  section_result run() {
    return run_.run([](section_run& run) { run.posting(); });
  }
  void write_post_log(const std::string& bytes) { write_file(run_.post_log_path(), bytes); }
  void write_exclusions(const std::string& bytes) { write_file(run_.exclusion_path(), bytes); }
  bool screen_shows(int row, std::string_view text, int foreground, int background) {
    bool same_colours = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      same_colours &=
          run_.context.display.cell(row, 4 + static_cast<int>(i)).attribute == attribute_for(foreground, background);
    }
    return run_.screen_text(row, 4, text.size()) == text && same_colours;
  }
  void expect_completed_screen(std::string_view message) {
    EXPECT_TRUE(screen_shows(7, "Busy with posting entry", 14, 4));
    EXPECT_TRUE(screen_shows(8, message, 14, 4));
    EXPECT_EQ(run_.context.display.cursor_row(), 22);
    EXPECT_EQ(run_.context.display.cursor_column(), 1);
    EXPECT_EQ(run_.context.display.foreground(), 7);
    EXPECT_EQ(run_.context.display.background(), 0);
  }

  section_run run_;
};

TEST_F(PostingSection, RowsForLinesNotExcludedAndTheirTotal) {
  write_exclusions(lines({"JUNK"}));
  write_post_log(post_log_header() + lines({
                                         post_log_line("  101", "BOOK TALK", "rec.arts.books", "12"),
                                         post_log_line("  108", "JUNK", "junk", "1E+99"),
                                         post_log_line("  102", "HUMOR", "rec.humor.funny", "-30"),
                                     }));
  const section_result result = run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(
      result.report,
      header() +
          lines({
              posting_row(post_log_line("  101", "BOOK TALK", "rec.arts.books", "12"), "rec.arts.books").row,
              "@X0C  102   @X0EHUMOR" + std::string(11, ' ') + "rec.humor.funny" + std::string(31, ' ') + "@X0B-30",
          }) +
          testing::posting_total_ending("-18"));
  expect_completed_screen("Posting entries complete");
  for (int channel = first_channel; channel <= last_channel; ++channel) {
    EXPECT_FALSE(run_.context.files.is_open(channel)) << channel;
  }
}

// A report that reaches the post log through an alias no check sees (a
// network or FUSE file system) gets the rows of the lines the post log had,
// once each: the section never reads back what it appends. (Reading them
// back would go on until the disk is full; a file-size limit stops it here.)
TEST_F(PostingSection, ReadsThePostLogOnlyUpToItsLengthWhenTheSectionOpenedIt) {
  const std::string data = post_log_line("  101", "BOOK TALK", "rec.arts.books", "1");
  constexpr std::size_t data_lines = 300;
  std::string body;
  for (std::size_t line = 0; line < data_lines; ++line) body += data + "\r\n";
  write_post_log(post_log_header() + body);
  write_exclusions("");
  const file_size_limit limit(4 * 1024 * 1024);
  const section_result result = run_.run([](section_run& run) {
    run.context.files.close(testing::report_channel);
    run.context.files.open(run.post_log_path(), testing::report_channel, open_mode::appending);
    run.posting();
  });
  EXPECT_EQ(result.exit_status, 0) << "error " << result.error;
  const std::string grown = testing::read_file(run_.post_log_path());
  const std::string row = posting_row(data, "rec.arts.books").row + "\r\n";
  std::size_t rows = 0;
  for (std::size_t at = grown.find(row); at != std::string::npos; at = grown.find(row, at + 1)) ++rows;
  EXPECT_EQ(rows, data_lines);
  EXPECT_TRUE(grown.ends_with(testing::posting_total_ending(" 300")));
}

TEST_F(PostingSection, FiveLinesGiveTheNoMessagesEndingWithoutOpeningTheExclusions) {
  write_post_log(post_log_header());  // and no exclusion file at all
  const section_result result = run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.report, header() + testing::posting_no_messages_ending());
  expect_completed_screen("No messages imported on last mail run");
}

TEST_F(PostingSection, EveryLineExcludedGivesATotalOfZero) {
  write_exclusions(lines({"junk", ""}));
  write_post_log(post_log_header() + lines({post_log_line("  108", "JUNK", "junk", "4"), ""}));
  const section_result result = run();
  EXPECT_EQ(result.report, header() + testing::posting_total_ending(" 0"));
}

TEST_F(PostingSection, TotalsAre32Bit) {
  write_exclusions("");
  write_post_log(post_log_header() +
                 lines({post_log_line("  1", "", "a", "30000"), post_log_line("  2", "", "b", "30000")}));
  const section_result result = run();
  EXPECT_EQ(result.error, 0);
  EXPECT_TRUE(result.report.ends_with(testing::posting_total_ending(" 60000")));
}

TEST_F(PostingSection, FailuresKeepTheLinesWrittenBeforeThem) {
  const std::string first_row_line = post_log_line("  101", "BOOK TALK", "rec.arts.books", "12");
  const std::string first_row = posting_row(first_row_line, "rec.arts.books").row;
  const struct {
    const char* what;
    bool exclusion_file;
    std::string post_log;
    int error;
    std::string report;
  } cases[] = {
      {"four lines", true, lines({"1", "2", "3", "4"}), input_past_end_of_file, header()},
      {"missing exclusion file", false, post_log_header() + line(first_row_line), file_not_found, header()},
      {"count out of range", true, post_log_header() + lines({first_row_line, std::string(70, ' ') + "3E+10"}),
       overflow, header() + line(first_row)},
      // Nothing of the row past the longest text reaches the report.
      {"row too long", true, post_log_header() + lines({first_row_line, longest_line_with_count("5")}),
       illegal_function_call, header() + line(first_row)},
  };
  for (const auto& example : cases) {
    section_run run;
    if (example.exclusion_file) write_file(run.exclusion_path(), "");
    write_file(run.post_log_path(), example.post_log);
    const section_result result = run.run([](section_run& run) { run.posting(); });
    EXPECT_EQ(result.error, example.error) << example.what;
    EXPECT_EQ(result.report, example.report) << example.what;
  }
}

// Rows longer than what is left of the report's buffer, or than the whole
// buffer, are made elsewhere and reach the report whole, between the others.
TEST_F(PostingSection, RowsLongerThanTheBufferReachTheReportWhole) {
  write_exclusions("");
  std::string post_lines;
  std::string rows;
  for (const std::size_t name_length : {400u, 3u, 600u, 2000u, 5u, 30000u, 7u}) {
    const std::string post_line = "  101 CONF" + std::string(10, ' ') + std::string(name_length, 'g') + "    1";
    post_lines += line(post_line);
    rows += line(posting_row(post_line, posting_newsgroup_name(post_line)).row);
  }
  write_post_log(post_log_header() + post_lines);
  const section_result result = run();
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.report, header() + rows + testing::posting_total_ending(" 7"));
}

TEST_F(PostingSection, AMissingPostLogRaises53BeforeAnyLine) {
  const section_result result = run();
  EXPECT_EQ(result.error, file_not_found);
  EXPECT_EQ(result.report, "");
  EXPECT_TRUE(screen_shows(7, "Busy with posting entry", 14, 4));
}

}  // namespace
}  // namespace tervalis
