// The posting statistics of the last mail run.
//
// Shows "Busy with posting entry", reads the post log on the module's own
// channel 3 (opened and left for the driver's close), writes the section on
// the report channel the driver opened, up to the empty line before the
// footer, and shows the outcome on row 8. The post log is read up to the
// length it had when the section opened it, never further. Names listed in the exclusion file
// are left out. Returns normally; raises the file layer's errors and 6 for
// a message count out of the 32-bit range.
#ifndef TERVALIS_REPORT_POSTING_H
#define TERVALIS_REPORT_POSTING_H

#include <cstdint>
#include <string>
#include <string_view>

#include "report/exclusion.h"
#include "report/machine.h"

namespace tervalis {

// The module's own channel for the post log.
inline constexpr int post_log_channel = 3;

// The newsgroup name of a post-log data line: from column 21 up to the
// first blank at or after column 22, blanks removed at both ends; empty
// when there is no such blank. The first form takes it with the text
// operations one by one, the second sees the same bytes in `line`.
std::string posting_newsgroup_name(std::string_view line);
std::string_view posting_newsgroup_name_view(std::string_view line);

// The row for a data line that is not excluded, and its message count
// (the count text rounded to 32 bits: error 6 outside that range), built
// from the text operations one by one: the form the row's pieces below
// must equal, failures included.
struct posting_row_result {
  std::string row;
  std::int32_t message_count;
};
posting_row_result posting_row(std::string_view line, std::string_view newsgroup_name);

// The same row's fields seen in `line` (the name as given), checked whole
// before any byte of the row is written: the count converted (6, 13) and
// the row's length within the longest text (5). What a listing of other
// forms (such as the row's values alone) takes from here;
// put_posting_row writes the row itself, its `size` bytes, from fields as
// posting_row_fields_of gives them (it reads the line's bytes around them).
struct posting_row_fields {
  std::string_view conference_number;
  // The conference name's columns as the line has them: the name is them
  // without their trailing blanks.
  std::string_view conference_field;
  std::string_view newsgroup_name, count_text;
  std::int32_t message_count;
  std::size_t size;
};
posting_row_fields posting_row_fields_of(std::string_view line, std::string_view newsgroup_name);
// Gives the end of the row written at `to`.
char* put_posting_row(const posting_row_fields& row, char* to);

// Failures and notices on the post log name it by `post_log_role`.
void posting_section(machine& dos, int report_channel, std::string_view post_log, const file_role& post_log_role,
                     exclusion_list& exclusions, std::string_view exclusion_file);

}  // namespace tervalis

#endif
