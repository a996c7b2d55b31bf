#include "report/posting.h"

#include <cstring>
#include <initializer_list>

#include "errors/dos_error.h"
#include "report/exclusion.h"
#include "report/layout.h"
#include "report/report_figures.h"
#include "screen/run_screens.h"
#include "values/number.h"
#include "values/text.h"

namespace tervalis {

namespace {

// The post log's header: read and not used.
constexpr int header_lines = 5;

// Field widths of a row; the frame above uses other widths.
constexpr std::int32_t conference_name_field = 16;
constexpr std::int32_t newsgroup_name_field = 46;

constexpr std::string_view no_messages_line = "                     @X0CNo messages imported on last mail run@X07";
constexpr std::string_view messages_heading = "     @X0CMessages information@X07";
constexpr std::string_view total_label = "       @X0BTotal messages imported on last mail run :@X0C";

// The section's last lines, up to the empty line before the footer, and the
// outcome on the screen.
void finish_section(machine& dos, int report_channel, std::initializer_list<std::string_view> last_lines,
                    std::string_view message) {
  for (std::string_view text : last_lines) dos.files.write_line(report_channel, text);
  posting_done(dos.display, message);
}

}  // namespace

std::string posting_newsgroup_name(std::string_view line) {
  // The name starts at column 21; a blank in column 21 itself does not end it.
  std::int32_t end = search(line, " ", 22);
  if (end == 0) end = 21;
  return trim_both(middle_part(line, 21, end - 21));
}

std::string_view posting_newsgroup_name_view(std::string_view line) {
  // Columns 22 on hold no blank before the one that ends the name, so a
  // blank can only be in column 21, where the name starts.
  constexpr std::size_t name_start = 20;
  if (line.size() <= name_start + 1) return {};
  const char* blank =
      static_cast<const char*>(std::memchr(line.data() + name_start + 1, ' ', line.size() - name_start - 1));
  if (blank == nullptr) return {};
  const std::size_t first = line[name_start] == ' ' ? name_start + 1 : name_start;
  return line.substr(first, static_cast<std::size_t>(blank - line.data()) - first);
}

namespace {

// A name too long for its field is followed by one blank, as in the
// newsgroup directory.
std::int32_t newsgroup_name_padding(std::string_view newsgroup_name) {
  const auto name_length = static_cast<std::int32_t>(newsgroup_name.size());
  return name_length <= newsgroup_name_field ? newsgroup_name_field - name_length : 1;
}

}  // namespace

posting_row_result posting_row(std::string_view line, std::string_view newsgroup_name) {
  const std::string conference_number = left_part(line, 5);
  const std::string conference_name = trim_trailing(middle_part(line, 7, 14));
  // The count is the line's last five characters, whatever the other fields took.
  const std::string count_text = trim_both(right_part(line, 5));
  const std::int32_t message_count = round_to_32(number_value(count_text));

  const std::string row = join_all({
      "@X0C",
      conference_number,
      "   ",
      "@X0E",
      conference_name,
      blanks(conference_name_field - static_cast<std::int32_t>(conference_name.size())),
      newsgroup_name,
      blanks(newsgroup_name_padding(newsgroup_name)),
      "@X0B",
      count_text,
  });
  return {row, message_count};
}

namespace {

// Digits alone (at most five here) are their value, exactly as the full
// conversion gives it, and need no rounding; any other text takes both.
std::int32_t message_count_of(std::string_view count_text) {
  std::int32_t value = 0;
  for (const char byte : count_text) {
    if (byte < '0' || byte > '9') return round_to_32(number_value(count_text));
    value = value * 10 + (byte - '0');
  }
  return count_text.empty() ? round_to_32(number_value(count_text)) : value;
}

}  // namespace

posting_row_fields posting_row_fields_of(std::string_view line, std::string_view newsgroup_name) {
  posting_row_fields row;
  row.conference_number = line.substr(0, 5);
  row.conference_name = trim_trailing_view(field_view(line, 6, 14));
  row.newsgroup_name = newsgroup_name;
  row.count_text = trim_both_short_view(line.substr(line.size() < 5 ? 0 : line.size() - 5));
  row.message_count = message_count_of(row.count_text);
  // "@X0C", the number, "   @X0E", the name's field, the newsgroup's, "@X0B", the count.
  row.size = 4 + row.conference_number.size() + 7 + conference_name_field + row.newsgroup_name.size() +
             static_cast<std::size_t>(newsgroup_name_padding(newsgroup_name)) + 4 + row.count_text.size();
  // What joining the pieces raises for a row past the longest text.
  if (row.size > max_text_length) raise_error(illegal_function_call);
  return row;
}

char* put_posting_row(const posting_row_fields& row, char* to) {
  to = copy_piece("@X0C", to);
  to = copy_piece(row.conference_number, to);
  to = copy_piece("   @X0E", to);
  to = copy_into_field(row.conference_name, conference_name_field, to);
  if (row.newsgroup_name.size() <= newsgroup_name_field) {
    to = copy_into_field(row.newsgroup_name, newsgroup_name_field, to);
  } else {
    to = copy_piece(row.newsgroup_name, to);
    *to++ = ' ';
  }
  to = copy_piece("@X0B", to);
  return copy_piece(row.count_text, to);
}

void posting_section(machine& dos, int report_channel, std::string_view post_log, const file_role& post_log_role,
                     exclusion_list& exclusions, std::string_view exclusion_file) {
  channel_table& files = dos.files;
  posting_busy(dos.display);
  files.open(post_log, post_log_channel, open_mode::reading, post_log_role);
  // Rows this run writes must never be read back, whatever alias of the
  // post log the report turns out to be.
  files.read_no_further_than_length_at_open(post_log_channel);
  files.write_line(report_channel, "");
  files.write_line(report_channel, "");
  write_table_heading(files, report_channel, posting_title, dos.clock, posting_frame());
  if (dos.figures) dos.figures->postings_begin();

  for (int line = 0; line < header_lines; ++line) files.skip_line(post_log_channel);
  if (files.at_end(post_log_channel)) {
    finish_section(dos, report_channel, {rule_line(), no_messages_line, rule_line(), ""},
                   "No messages imported on last mail run");
    if (dos.figures) dos.figures->postings_total(std::nullopt);
    return;
  }

  // 32 bits, like the mail-run totals; the sum wraps without a test.
  std::int32_t message_total = 0;
  // Common lines are taken where they were read; one buffer for any other.
  // The rows are made straight in the report's buffer.
  std::string held;
  std::string_view line;
  while (files.read_next_line(post_log_channel, held, line)) {
    const std::string_view newsgroup_name = posting_newsgroup_name_view(line);
    if (is_excluded(files, exclusions, exclusion_file, newsgroup_name)) continue;
    const posting_row_fields row = adding_context([&] { return posting_row_fields_of(line, newsgroup_name); },
                                                  [&](dos_error& failure) {
                                                    if (failure.context().broken_rule.empty()) {
                                                      failure.context().broken_rule =
                                                          "the message count is more than 32 bits hold";
                                                    }
                                                    // The failure is in the line just read.
                                                    files.describe(post_log_channel, failure.context());
                                                  });
    message_total = wrapping_add_32(message_total, row.message_count);
    files.write_made_line(report_channel, row.size, [&row](char* to) { put_posting_row(row, to); });
    if (dos.figures) dos.figures->posting(row.conference_number, row.conference_name, newsgroup_name, row.count_text);
  }
  finish_section(dos, report_channel,
                 {"", "", messages_heading, rule_line(), join_all({total_label, number_text(message_total), "@X07"}),
                  rule_line(), ""},
                 "Posting entries complete");
  if (dos.figures) dos.figures->postings_total(number_text(message_total));
}

}  // namespace tervalis
