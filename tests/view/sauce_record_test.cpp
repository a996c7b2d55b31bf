// SAUCE records: written and read back, built byte by byte as another
// tool lays them out, and what the viewer takes from them.
#include "view/sauce_record.h"

#include <string>

#include <gtest/gtest.h>

#include "view/display_file.h"
#include "view/renderers.h"

namespace tervalis::view {
namespace {

using namespace std::string_literals;

TEST(SauceRecord, AWrittenRecordReadsBackFieldByField) {
  sauce_record written;
  written.title = "Internet mail statistics \x84";
  written.author = "Sysop";
  written.group = "Quorvan Flagship BBS";  // exactly 20
  written.date = "19940712";
  written.data_type = sauce_character_data;
  written.file_type = sauce_pcboard_file;
  written.width = 80;
  written.lines = 37;
  written.ice = true;
  std::string file = "@X0Ca\r\n";
  append_sauce_record(file, written);

  ASSERT_EQ(file.size(), 7U + 1U + sauce_record_size);
  EXPECT_EQ(file[7], '\x1A');
  EXPECT_EQ(file.substr(8, 7), "SAUCE00");
  const auto read = find_sauce_record(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->title, written.title);
  EXPECT_EQ(read->author, "Sysop");
  EXPECT_EQ(read->group, "Quorvan Flagship BBS");
  EXPECT_EQ(read->date, "19940712");
  EXPECT_EQ(read->file_size, 7U);
  EXPECT_EQ(read->data_type, sauce_character_data);
  EXPECT_EQ(read->file_type, sauce_pcboard_file);
  EXPECT_EQ(read->width, 80);
  EXPECT_EQ(read->lines, 37);
  EXPECT_EQ(read->comment_lines, 0);
  EXPECT_TRUE(read->ice);
  EXPECT_EQ(read->font, "");
  EXPECT_EQ(sauce_block_offset(file), 8U);
  // Padded with blanks, the font name with NULs.
  EXPECT_EQ(file.substr(8 + 42, 20), "Sysop" + std::string(15, ' '));
  EXPECT_EQ(file.substr(8 + 106, 22), std::string(22, '\0'));
}

TEST(SauceRecord, TextsLongerThanTheirFieldAreCut) {
  sauce_record written;
  written.title = std::string(40, 't');
  const auto read = find_sauce_record(sauce_record_bytes(written));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->title, std::string(35, 't'));
  EXPECT_EQ(read->author, "");
}

// A record as another tool writes it: NUL-padded author, a comment block,
// a width of 132, ice colours with 8-pixel letter spacing, a font name.
std::string other_tools_file() {
  std::string record = "SAUCE00";
  record += "Mail statistics" + std::string(20, ' ');  // title, 35
  record += "The Sysop" + std::string(11, '\0');       // author, 20
  record += "Quorvan" + std::string(13, ' ');          // group, 20
  record += "19940712";                                // date
  record += "\x34\x12\x00\x00"s;                       // file size 0x1234
  record += "\x01\x01"s;                               // character data, ANSI
  record +=
      "\x84\x00"
      "\x32\x00"
      "\x00\x00"
      "\x00\x00"s;                              // TInfo1 132, TInfo2 50
  record += "\x02"s;                            // two comment lines
  record += "\x03"s;                            // B (ice), letter spacing 8
  record += "IBM VGA" + std::string(15, '\0');  // font name, 22
  EXPECT_EQ(record.size(), sauce_record_size);
  const std::string comments = "COMNT" + std::string(64, 'c') + std::string(64, 'd');
  return "@X1Fwide text\r\n\x1A"s + comments + record;
}

TEST(SauceRecord, ARecordBuiltByteByByteReadsCorrectly) {
  const std::string file = other_tools_file();
  const auto read = find_sauce_record(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->title, "Mail statistics");
  EXPECT_EQ(read->author, "The Sysop");
  EXPECT_EQ(read->group, "Quorvan");
  EXPECT_EQ(read->date, "19940712");
  EXPECT_EQ(read->file_size, 0x1234U);
  EXPECT_EQ(read->data_type, 1);
  EXPECT_EQ(read->file_type, 1);
  EXPECT_EQ(read->width, 132);
  EXPECT_EQ(read->lines, 50);
  EXPECT_EQ(read->comment_lines, 2);
  EXPECT_TRUE(read->ice);
  EXPECT_EQ(read->font, "IBM VGA");
  EXPECT_EQ(sauce_block_offset(file), file.find("COMNT"));

  EXPECT_EQ(sauce_description(*read),
            "Title: Mail statistics\nAuthor: The Sysop\nGroup: Quorvan\nDate: 1994-07-12\n"
            "Type: ANSI (data type 1, file type 1)\nSize: 4660 bytes\nWidth: 132\nLines: 50\nIce colours: yes\n");
}

TEST(SauceRecord, TheViewerTakesWidthAndIceColoursFromIt) {
  const display_document document = parse_display_file(other_tools_file());
  EXPECT_EQ(document.columns, 132);
  EXPECT_TRUE(document.ice);
  ASSERT_EQ(document.lines.size(), 1U);  // nothing of the record is text
  EXPECT_EQ(document.lines[0][0].text, "wide text");
  // A 40-column file is cut after 40 characters on the terminal.
  sauce_record narrow;
  narrow.width = 40;
  std::string file = std::string(50, 'x');
  append_sauce_record(file, narrow);
  EXPECT_EQ(render_for_terminal(parse_display_file(file), colour_mode::none, false),
            std::string(40, 'x') + "\n" + std::string(10, 'x') + "\n");
}

TEST(SauceRecord, FilesWithoutOne) {
  for (const std::string& file : {""s, "SAUCE00"s, std::string(200, 'a'), "SAUCE01" + std::string(121, ' ')}) {
    EXPECT_FALSE(find_sauce_record(file)) << file.size();
    EXPECT_EQ(sauce_block_offset(file), file.size());
  }
  EXPECT_EQ(parse_display_file(std::string(100, 'a')).columns, 80);
}

}  // namespace
}  // namespace tervalis::view
