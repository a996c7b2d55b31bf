// The SAUCE record: 128 bytes after a byte 26 at the end of a display
// file, naming its title, author, group and date and telling viewers its
// type, width and whether backgrounds 8-15 are bright (ice colours).
//
// Layout (offsets in the record, numbers little-endian): "SAUCE" 0, version
// "00" 5, title 7 (35 bytes), author 42 (20), group 62 (20), date 82
// ("CCYYMMDD"), file size 90 (4 bytes), data type 94, file type 95, TInfo1-4
// 96-103 (2 bytes each), comment lines 104, flags 105, font name 106 (22).
// A comment block ("COMNT" and 64 bytes per comment line) may stand before
// the record. Texts are code page 437, padded with blanks (some tools pad
// with NULs).
#ifndef TERVALIS_VIEW_SAUCE_RECORD_H
#define TERVALIS_VIEW_SAUCE_RECORD_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tervalis::view {

inline constexpr std::size_t sauce_record_size = 128;
// The longest comment block: "COMNT" and 255 lines of 64 bytes.
inline constexpr std::size_t sauce_comment_block_size = 5 + 255 * 64;
inline constexpr std::size_t sauce_title_size = 35;
inline constexpr std::size_t sauce_name_size = 20;  // author and group

inline constexpr std::uint8_t sauce_character_data = 1;
inline constexpr std::uint8_t sauce_ascii_file = 0;
inline constexpr std::uint8_t sauce_ansi_file = 1;
inline constexpr std::uint8_t sauce_pcboard_file = 4;

struct sauce_record {
  std::string title;  // trailing blanks and NULs removed
  std::string author;
  std::string group;
  std::string date;  // "CCYYMMDD" as stored, trailing blanks removed
  std::uint32_t file_size = 0;
  std::uint8_t data_type = sauce_character_data;
  std::uint8_t file_type = sauce_ansi_file;
  std::uint16_t width = 0;  // TInfo1 for character files
  std::uint16_t lines = 0;  // TInfo2
  std::uint8_t comment_lines = 0;
  bool ice = false;  // flags bit 0 (B: no blink)
  std::string font;  // TInfoS
};

// The record ending `bytes`, if they end with one.
std::optional<sauce_record> find_sauce_record(std::string_view bytes);

// Where the record's block starts in `bytes`: its comment block when it
// has one, else the record; bytes.size() when there is no record.
std::size_t sauce_block_offset(std::string_view bytes);

// The 128 bytes of `record`; texts longer than their field are cut.
std::string sauce_record_bytes(const sauce_record& record);

// Appends a byte 26 and `record` to `file`, its file size set to the
// size of `file` before them.
void append_sauce_record(std::string& file, sauce_record record);

// The record for people, one "Name: value" line each (title, author,
// group, date, type, size, width, lines, ice colours), texts as UTF-8.
std::string sauce_description(const sauce_record& record);

}  // namespace tervalis::view

#endif
