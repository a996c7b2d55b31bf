/*
 * Checks the newsgroup directory at two levels: the record count and row layout as plain functions
 * against tables of cases, then the whole section over real files, with its report compared byte
 * for byte. The fixture's run() sends the directory and then the posting statistics into one
 * report, so an expected text is joined from the directory header, the rows and the posting part.
 * The input files have to be written before run(), because a missing one can decide where the
 * report stops and with which error.
 */
#include "report/newsgroup_directory.h"

#include <gtest/gtest.h>

#include "report/section_test_support.h"

namespace tervalis {
namespace {

using namespace std::string_literals;
using testing::database_of;
using testing::database_record;
using testing::lines;
using testing::pinned_date;
using testing::pinned_time;
using testing::post_log_header;
using testing::section_result;
using testing::section_run;
using testing::write_file;

// The count is (length - 450) / 252 rounded down, and 0 for a length below 450, -1 included. So
// 701 leaves 251 bytes and no record, while 702 leaves exactly one block.
TEST(DatabaseRecordCount, WholeRecordBlocksAfterTheLeadingBlock) {
  const struct {
    std::int32_t length, records;
  } cases[] = {
      {-1, 0},  // no database
      {0, 0},
      {449, 0},
      {450, 0},
      {701, 0},
      {702, 1},
      {450 + 252 * 3, 3},
      {450 + 252 * 250 + 1, 250},  // an end-of-file marker is no record
      {450 + 252 * 251, 251},
      {450 + 252 * 100000, 100000},
      {2147483647, (2147483647 - 450) / 252},
  };
  for (const auto& example : cases) {
    EXPECT_EQ(database_record_count(example.length), example.records) << example.length;
  }
}

// The newsgroup name is padded to 41 columns and the conference name to 23, then the number
// follows as it is: 14 + 27 and 9 + 14 in the worked example. A name of 41 characters or more is
// not cut; it pushes the rest to the right and keeps one blank after it.
TEST(NewsgroupRow, FieldsAtTheirColumns) {
  const std::string name_40(40, 'n');
  const std::string name_41(41, 'n');
  const std::string name_50(50, 'n');
  const struct {
    std::string block;
    std::string name, row;
  } cases[] = {
      // The worked example.
      {database_record("101", "rec.arts.books", "BOOK TALK"), "rec.arts.books",
       "  @X0Erec.arts.books" + std::string(27, ' ') + "BOOK TALK" + std::string(14, ' ') + "101@X07"},
      // NUL bytes at the ends of the conference name go; in the other fields they stay.
      {database_record("\0"
                       "7"s,
                       "alt.x\0"s, "\0\0HUMOR\0\0"s),
       "alt.x\0"s,
       "  @X0Ealt.x\0"s + std::string(35, ' ') + "HUMOR" + std::string(18, ' ') +
           "\0"
           "7@X07"s},
      // Leading blanks of the newsgroup field go too.
      {database_record("12345", "   spaced.out", "C"), "spaced.out",
       "  @X0Espaced.out" + std::string(31, ' ') + "C" + std::string(22, ' ') + "12345@X07"},
      {database_record("1", name_40, ""), name_40, "  @X0E" + name_40 + " " + std::string(23, ' ') + "1@X07"},
      {database_record("1", name_41, ""), name_41, "  @X0E" + name_41 + " " + std::string(23, ' ') + "1@X07"},
      {database_record("1", name_50, ""), name_50, "  @X0E" + name_50 + " " + std::string(23, ' ') + "1@X07"},
      // An empty newsgroup field, a full conference name.
      {database_record("", "", "CONFERENCE 14C"), "",
       "  @X0E" + std::string(41, ' ') + "CONFERENCE 14C" + std::string(9, ' ') + "@X07"},
  };
  for (const auto& example : cases) {
    EXPECT_EQ(newsgroup_name_of(example.block), example.name);
    EXPECT_EQ(newsgroup_row(example.block), example.row);
    // The row the section makes from the fields, in place.
    const newsgroup_row_fields fields = newsgroup_row_fields_of(example.block);
    // The '?' filler makes a byte that was never written show up in the comparison below.
    std::string made(fields.size, '?');
    EXPECT_EQ(put_newsgroup_row(fields, made.data()), made.data() + made.size());
    EXPECT_EQ(made, example.row);
    EXPECT_EQ(fields.newsgroup_name, example.name);
  }
}

TEST(NewsgroupRow, OtherColumnsAreNotRead) {
  // The two records differ only in the last argument, so equal rows mean that it has no influence
  // on the row.
  EXPECT_EQ(newsgroup_row(database_record("101", "rec.arts.books", "BOOK TALK", '#')),
            newsgroup_row(database_record("101", "rec.arts.books", "BOOK TALK", ' ')));
}

class NewsgroupDirectory : public ::testing::Test {
 protected:
  section_result run() {
    return run_.run([](section_run& run) { run.directory_then_posting(); });
  }
  static std::string header() { return testing::directory_header(pinned_date, pinned_time); }
  // The posting statistics of a post log with no data lines.
  static std::string no_posting() {
    return testing::posting_header(pinned_date, pinned_time) + testing::posting_no_messages_ending();
  }

  section_run run_;
};

TEST_F(NewsgroupDirectory, ListsTheRecordsNotExcludedThenThePostingStatistics) {
  const std::vector<std::string> records = {
      database_record("101", "rec.arts.books", "BOOK TALK"),
      database_record("108", "Junk", "JUNK"),
      database_record("102", "comp.lang.c", "C LANGUAGE\0\0\0\0"s),
  };
  // The end-of-file byte makes the file one byte longer, which the division in the record count
  // drops.
  write_file(run_.database_path(), database_of(records) + "\x1A");
  write_file(run_.exclusion_path(), lines({"JUNK"}));
  write_file(run_.post_log_path(), post_log_header());
  const section_result result = run();
  EXPECT_EQ(result.exit_status, 0);
  // records[1] is the excluded one. The NUL bytes after "C LANGUAGE" are trimmed by newsgroup_row,
  // so they reach neither side.
  EXPECT_EQ(result.report, header() + lines({newsgroup_row(records[0]), newsgroup_row(records[2])}) + no_posting());
}

TEST_F(NewsgroupDirectory, WithoutRecordsTheTableIsEmptyAndTheExclusionsUnread) {
  // No exclusion file: with no record to test it is never opened.
  const struct {
    const char* what;
    bool exists;
    std::string database;
  } cases[] = {
      {"no database", false, ""},
      {"empty database", true, ""},
      {"leading block only", true, std::string(450, 'L')},
      {"short of one record", true, std::string(701, 'L')},
  };
  for (const auto& example : cases) {
    // A new machine and folder for each case keeps one case's database and report out of the next.
    section_run run;
    if (example.exists) write_file(run.database_path(), example.database);
    write_file(run.post_log_path(), post_log_header());
    const section_result result = run.run([](section_run& run) { run.directory_then_posting(); });
    // Error 0 is the proof that the exclusions stayed unopened: the file does not exist, and
    // opening it would raise 53.
    EXPECT_EQ(result.error, 0) << example.what;
    EXPECT_EQ(result.report, header() + no_posting()) << example.what;
  }
}

TEST_F(NewsgroupDirectory, AMissingExclusionFileRaises53AtTheFirstRecord) {
  write_file(run_.database_path(), database_of({database_record("101", "rec.arts.books", "BOOK TALK")}));
  write_file(run_.post_log_path(), post_log_header());
  const section_result result = run();
  EXPECT_EQ(result.error, file_not_found);
  // The header is written before the first record is tested, so it stays. The error then skips the
  // posting statistics and the footer.
  EXPECT_EQ(result.report, header());
}

}  // namespace
}  // namespace tervalis
