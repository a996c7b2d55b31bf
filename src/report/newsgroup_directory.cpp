#include "report/newsgroup_directory.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dbfile/binary_file.h"
#include "report/exclusion.h"
#include "report/layout.h"
#include "report/report_figures.h"
#include "values/text.h"

namespace tervalis {

namespace {

// Field widths of a row, after the two leading blanks.
constexpr std::int32_t newsgroup_name_field = 41;
constexpr std::int32_t conference_name_field = 23;

std::string_view newsgroup_name_view(std::string_view block) { return trim_both_view(middle_view(block, 6, 50)); }

// A name filling its field or longer is followed by one blank, and the
// rest of the row moves right.
std::int32_t newsgroup_name_padding(std::string_view newsgroup_name) {
  const auto name_length = static_cast<std::int32_t>(newsgroup_name.size());
  return name_length < newsgroup_name_field ? newsgroup_name_field - name_length : 1;
}

std::int32_t conference_name_padding(std::string_view conference_name) {
  return conference_name_field - static_cast<std::int32_t>(conference_name.size());
}

}  // namespace

std::int32_t database_record_count(std::int32_t length) {
  // A trailing part shorter than a block (the usual end-of-file marker) is
  // no record.
  const std::int64_t records = (std::int64_t{length} - database_leading_block) / database_record_block;
  return records < 0 ? 0 : static_cast<std::int32_t>(records);
}

std::string newsgroup_name_of(std::string_view block) { return std::string(newsgroup_name_view(block)); }

std::string newsgroup_row(std::string_view block) {
  const std::string conference_number = trim_both(middle_part(block, 1, 5));
  const std::string newsgroup_name = newsgroup_name_of(block);
  // Padded with NUL bytes by the gateway, so those go too.
  const std::string conference_name = bin_trim(middle_part(block, 167, 14));
  return join_all({
      "  @X0E",
      newsgroup_name,
      blanks(newsgroup_name_padding(newsgroup_name)),
      conference_name,
      blanks(conference_name_padding(conference_name)),
      conference_number,
      "@X07",
  });
}

namespace {

// Nonzero in the bytes that are not a blank.
std::uint64_t not_blank(std::uint64_t word) { return word ^ eight_blanks; }
// Nonzero in the bytes that are neither a blank nor NUL.
std::uint64_t not_padding(std::uint64_t word) { return word & ~eight_blanks; }

// The field block[offset, offset + count) of at least eight bytes without
// the padding `significant` tells at its two ends, a word at a time from
// the block's fixed places: the last word overlaps the one before it.
template <std::uint64_t (*significant)(std::uint64_t)>
std::string_view trimmed_field(std::string_view block, std::size_t offset, std::size_t count) {
  const char* const field = block.data() + offset;
  std::size_t end = 0;
  for (std::size_t at = count - 8;; at = at >= 8 ? at - 8 : 0) {
    if (const std::uint64_t word = significant(eight_bytes_at(field + at)); word != 0) {
      end = at + 8 - static_cast<std::size_t>(std::countl_zero(word)) / 8;
      break;
    }
    if (at == 0) return {};
  }
  std::size_t first = 0;
  for (std::size_t at = 0;; at = at + 16 <= count ? at + 8 : count - 8) {
    if (const std::uint64_t word = significant(eight_bytes_at(field + at)); word != 0) {
      first = at + static_cast<std::size_t>(std::countr_zero(word)) / 8;
      break;
    }
  }
  return std::string_view(field + first, end - first);
}

// The first five bytes without blanks at either end.
std::string_view trimmed_conference_number(std::string_view block) {
  const std::uint64_t word = not_blank(eight_bytes_at(block.data())) & 0xFF'FFFF'FFFFu;
  if (word == 0) return {};
  const auto first = static_cast<std::size_t>(std::countr_zero(word)) / 8;
  const auto end = 8 - static_cast<std::size_t>(std::countl_zero(word)) / 8;
  return block.substr(first, end - first);
}

}  // namespace

newsgroup_row_fields newsgroup_row_fields_of(std::string_view block) {
  newsgroup_row_fields row;
  row.conference_number = trimmed_conference_number(block);
  row.newsgroup_name = trimmed_field<not_blank>(block, 5, 50);
  row.conference_name = trimmed_field<not_padding>(block, 166, 14);
  // Nothing here can raise: the fields are at most 50 and 14 bytes, the
  // paddings within 1-41 and 9-23.
  row.size = 6 + row.newsgroup_name.size() + static_cast<std::size_t>(newsgroup_name_padding(row.newsgroup_name)) +
             conference_name_field + row.conference_number.size() + 4;
  return row;
}

char* put_newsgroup_row(const newsgroup_row_fields& row, char* to) {
  to = copy_piece("  @X0E", to);
  if (row.newsgroup_name.size() < newsgroup_name_field) {
    to = copy_into_field(row.newsgroup_name, newsgroup_name_field, to);
  } else {
    to = copy_piece(row.newsgroup_name, to);
    *to++ = ' ';
  }
  to = copy_into_field(row.conference_name, conference_name_field, to);
  to = copy_piece(row.conference_number, to);
  return copy_piece("@X07", to);
}

std::string newsgroup_directory(machine& dos, int report_channel, std::string_view gateway_database,
                                exclusion_list& exclusions, std::string_view exclusion_file) {
  channel_table& files = dos.files;
  write_table_heading(files, report_channel, newsgroup_title, dos.clock, newsgroup_frame());
  if (dos.figures) dos.figures->newsgroup_directory_begins();

  // A read that falls short leaves the bytes it does not reach as the
  // previous block had them.
  std::string block(database_leading_block, ' ');
  std::int16_t database = -1;
  std::string open_failure;
  bin_open(gateway_database, database, open_failure);
  std::string length_failure;
  const std::int32_t length = bin_length(database, length_failure);
  std::string database_failure = database == -1 ? open_failure : length == -1 ? length_failure : "";
  const std::int32_t record_count = database_record_count(length);
  bin_read(database, block);
  // The records are seen where they were read when they can be.
  seen_blocks records;
  records.buffer.assign(database_record_block, ' ');
  // As many at a time as the read-ahead holds whole.
  constexpr std::size_t most_at_once = 256;
  exclusion_test excluded(files, exclusions, exclusion_file);
  for (std::int32_t record = 1; record <= record_count;) {
    const std::string_view blocks = bin_read_seen_run(
        database, records, std::min(most_at_once, static_cast<std::size_t>(record_count - record + 1)));
    for (std::size_t at = 0; at < blocks.size(); at += database_record_block) {
      // The fields first (they cannot raise), so that the name is cut once.
      const newsgroup_row_fields row = newsgroup_row_fields_of(blocks.substr(at, database_record_block));
      if (excluded.excludes(row.newsgroup_name)) continue;
      files.write_made_line(report_channel, row.size, [&row](char* to) { put_newsgroup_row(row, to); });
      if (dos.figures) dos.figures->newsgroup(row.newsgroup_name, row.conference_number, row.conference_name);
    }
    record += static_cast<std::int32_t>(blocks.size() / database_record_block);
  }
  bin_close(database);
  return database_failure;
}

}  // namespace tervalis
