// The newsgroup directory from the gateway database.
//
// Reads the gateway database through the database file routines (a missing
// or unreadable one lists no records) and writes the directory on the
// report channel the driver opened, leaving out names listed in the
// exclusion file. Returns normally; raises the file layer's errors.
#ifndef TERVALIS_REPORT_NEWSGROUP_DIRECTORY_H
#define TERVALIS_REPORT_NEWSGROUP_DIRECTORY_H

#include <cstdint>
#include <string>
#include <string_view>

#include "report/exclusion.h"
#include "report/machine.h"

namespace tervalis {

inline constexpr std::int32_t database_leading_block = 450;
inline constexpr std::int32_t database_record_block = 252;

// Records in a database of `length` bytes: (length - 450) \ 252; a
// negative result (a missing database gives length -1) means none.
std::int32_t database_record_count(std::int32_t length);

// The report row for one 252-byte record block, with its newsgroup name
// (for the exclusion test).
std::string newsgroup_row(std::string_view block);
std::string newsgroup_name_of(std::string_view block);

// The same row's fields seen in the block (a whole one, 252 bytes, as the
// section reads them), which the section writes out with put_newsgroup_row
// (its `size` bytes) without making the row first; the bytes are those of
// newsgroup_row. Nothing here raises.
struct newsgroup_row_fields {
  std::string_view conference_number, newsgroup_name, conference_name;
  std::size_t size;
};
newsgroup_row_fields newsgroup_row_fields_of(std::string_view block);
// Gives the end of the row written at `to`.
char* put_newsgroup_row(const newsgroup_row_fields& row, char* to);

// Writes the directory; returns why the database gave no records, in words,
// when it could not be opened or its length read ("No such file or
// directory", "it is longer than 2 GiB"), else "".
std::string newsgroup_directory(machine& dos, int report_channel, std::string_view gateway_database,
                                exclusion_list& exclusions, std::string_view exclusion_file);

}  // namespace tervalis

#endif
