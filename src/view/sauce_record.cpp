/*
 * Reads, writes and prints the 128-byte record that ends a display file. Reader and writer each
 * spell out the same numeric offsets, so a field moved in find_sauce_record must move in
 * sauce_record_bytes too. sauce_block_offset uses the reader to tell where a file's own content
 * stops, and append_sauce_record uses the writer. Texts stay in code page 437 until
 * sauce_description turns them into UTF-8.
 */
#include "view/sauce_record.h"

#include <algorithm>

#include "cp437/cp437.h"

namespace tervalis::view {

namespace {

// Identifier and version in one, so a record with another version counts as no record.
constexpr std::string_view record_id = "SAUCE00";
constexpr std::string_view comment_id = "COMNT";
constexpr std::size_t comment_line_size = 64;

// Cuts blanks and NULs in any mix, but only at the end; a field of nothing but padding gives "".
std::string field_text(std::string_view record, std::size_t offset, std::size_t size) {
  std::string_view text = record.substr(offset, size);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return std::string(text);
}

std::uint32_t little_endian(std::string_view record, std::size_t offset, int size) {
  std::uint32_t value = 0;
  for (int byte = size - 1; byte >= 0; --byte) {
    // The cast to an unsigned byte matters where char is signed: 0xFF would otherwise widen to
    // 0xFFFFFFFF and overwrite the higher bytes. Going from the last byte down, 2C 01 gives 0x01,
    // then 0x012C = 300.
    value = (value << 8) | static_cast<std::uint8_t>(record[offset + static_cast<std::size_t>(byte)]);
  }
  return value;
}

void put_text(std::string& record, std::size_t offset, std::size_t size, std::string_view text) {
  // Takes out exactly as many bytes as it puts in, so the record keeps its length and a short text
  // leaves the padding behind it in place.
  record.replace(offset, std::min(size, text.size()), text.substr(0, size));
}

void put_little_endian(std::string& record, std::size_t offset, int size, std::uint32_t value) {
  for (int byte = 0; byte < size; ++byte) {
    record[offset + static_cast<std::size_t>(byte)] = static_cast<char>((value >> (8 * byte)) & 0xFF);
  }
}

}  // namespace

std::optional<sauce_record> find_sauce_record(std::string_view bytes) {
  // Also keeps the subtraction below from wrapping around.
  if (bytes.size() < sauce_record_size) return std::nullopt;
  const std::string_view raw = bytes.substr(bytes.size() - sauce_record_size);
  if (raw.substr(0, record_id.size()) != record_id) return std::nullopt;
  sauce_record record;
  record.title = field_text(raw, 7, sauce_title_size);
  record.author = field_text(raw, 42, sauce_name_size);
  record.group = field_text(raw, 62, sauce_name_size);
  record.date = field_text(raw, 82, 8);
  record.file_size = little_endian(raw, 90, 4);
  record.data_type = static_cast<std::uint8_t>(raw[94]);
  record.file_type = static_cast<std::uint8_t>(raw[95]);
  record.width = static_cast<std::uint16_t>(little_endian(raw, 96, 2));
  record.lines = static_cast<std::uint16_t>(little_endian(raw, 98, 2));
  record.comment_lines = static_cast<std::uint8_t>(raw[104]);
  // The other flag bits are not kept, so a record read and written again has them as 0.
  record.ice = (static_cast<std::uint8_t>(raw[105]) & 1) != 0;
  record.font = field_text(raw, 106, 22);
  return record;
}

std::size_t sauce_block_offset(std::string_view bytes) {
  const auto record = find_sauce_record(bytes);
  if (!record) return bytes.size();
  const std::size_t record_offset = bytes.size() - sauce_record_size;
  const std::size_t comments = comment_id.size() + comment_line_size * record->comment_lines;
  // The size is compared first because record_offset - comments would wrap for a count larger than
  // the file allows. Two comment lines put "COMNT" 5 + 2 * 64 = 133 bytes before the record; if it
  // is not there, the block is the record alone.
  if (record->comment_lines > 0 && comments <= record_offset &&
      bytes.substr(record_offset - comments, comment_id.size()) == comment_id) {
    return record_offset - comments;
  }
  return record_offset;
}

std::string sauce_record_bytes(const sauce_record& record) {
  // Bytes that no field below fills, such as 100-103, stay NUL.
  std::string raw(sauce_record_size, '\0');
  put_text(raw, 0, record_id.size(), record_id);
  // Texts are padded with blanks; the font name with NULs.
  raw.replace(7, sauce_title_size + 2 * sauce_name_size + 8, sauce_title_size + 2 * sauce_name_size + 8, ' ');
  put_text(raw, 7, sauce_title_size, record.title);
  put_text(raw, 42, sauce_name_size, record.author);
  put_text(raw, 62, sauce_name_size, record.group);
  put_text(raw, 82, 8, record.date);
  put_little_endian(raw, 90, 4, record.file_size);
  raw[94] = static_cast<char>(record.data_type);
  raw[95] = static_cast<char>(record.file_type);
  put_little_endian(raw, 96, 2, record.width);
  put_little_endian(raw, 98, 2, record.lines);
  raw[104] = static_cast<char>(record.comment_lines);
  raw[105] = static_cast<char>(record.ice ? 1 : 0);
  put_text(raw, 106, 22, record.font);
  return raw;
}

void append_sauce_record(std::string& file, sauce_record record) {
  // Must come before the byte 26 is added, which would count as content.
  record.file_size = static_cast<std::uint32_t>(file.size());
  file += '\x1A';
  file += sauce_record_bytes(record);
}

namespace {

std::string type_name(const sauce_record& record) {
  constexpr const char* character_types[] = {"ASCII",  "ANSI", "ANSiMation",  "RIP script", "PCBoard",
                                             "Avatar", "HTML", "source code", "TundraDraw"};
  std::string numbers =
      "data type " + std::to_string(record.data_type) + ", file type " + std::to_string(record.file_type);
  // The range check guards the table: file type 8 is its last entry, and 9 is shown by numbers
  // only.
  if (record.data_type == sauce_character_data && record.file_type < std::size(character_types)) {
    return std::string(character_types[record.file_type]) + " (" + numbers + ")";
  }
  return numbers;
}

// "CCYYMMDD" as "CCYY-MM-DD"; anything else as stored.
std::string date_shown(const std::string& date) {
  // Only digits are checked, not the calendar: "19941399" is shown as "1994-13-99".
  if (date.size() != 8 || !std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return cp437_to_utf8(date);
  }
  return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

}  // namespace

std::string sauce_description(const sauce_record& record) {
  return "Title: " + cp437_to_utf8(record.title) + "\n" + "Author: " + cp437_to_utf8(record.author) + "\n" +
         "Group: " + cp437_to_utf8(record.group) + "\n" + "Date: " + date_shown(record.date) + "\n" +
         "Type: " + type_name(record) + "\n" + "Size: " + std::to_string(record.file_size) + " bytes\n" +
         "Width: " + std::to_string(record.width) + "\n" + "Lines: " + std::to_string(record.lines) + "\n" +
         "Ice colours: " + (record.ice ? "yes" : "no") + "\n";
}

}  // namespace tervalis::view
