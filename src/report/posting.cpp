#include "report/posting.h"

#include <initializer_list>

#include "driver/run_context.h"
#include "report/exclusion.h"
#include "report/layout.h"
#include "textio/number.h"
#include "textio/run_end.h"
#include "textio/text.h"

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

void show_busy_message(screen& display) {
  display.place_cursor(7, 4);
  display.set_colours(14, 4);
  display.show_text("Busy with posting entry", true);
  display.set_colours(7, 0);
}

// Writes the lines on the report channel, one after the other.
void write_report_lines(channel_table& files, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) files.write_line(report_channel, text);
}

void write_header(run_context& context) {
  write_report_lines(context.files, {"", ""});
  write_table_heading(context.files, report_channel, posting_title, context.clock, posting_frame());
}

// Writes the section's last lines, shows `message` at row 8, column 4 in
// 14 on 4, leaves the cursor at row 22 in 7 on 0 and ends the run.
[[noreturn]] void finish_section(run_context& context, std::initializer_list<std::string_view> last_lines,
                                 std::string_view message) {
  write_report_lines(context.files, last_lines);
  screen& display = context.display;
  display.place_cursor(8, 4);
  display.set_colours(14, 4);
  display.show_text(message, true);
  display.place_cursor(22, 1);
  display.set_colours(7, 0);
  end_the_run(context.files, exit_completed);
}

[[noreturn]] void finish_without_messages(run_context& context) {
  finish_section(context, {rule_line(), no_messages_line, rule_line(), "", "", footer_line()},
                 "No messages imported on last mail run");
}

[[noreturn]] void finish_with_total(run_context& context, std::int32_t message_total) {
  finish_section(context,
                 {"", "", messages_heading, rule_line(), join_all({total_label, number_text(message_total), "@X07"}),
                  rule_line(), "", "", footer_line()},
                 "Posting entries complete");
}

}  // namespace

std::string posting_newsgroup_name(std::string_view line) {
  // The name starts at column 21; a blank in column 21 itself does not end it.
  std::int32_t end = search(line, " ", 22);
  if (end == 0) end = 21;
  return trim_both(middle_part(line, 21, end - 21));
}

posting_row_result posting_row(std::string_view line, std::string_view newsgroup_name) {
  const std::string conference_number = left_part(line, 5);
  const std::string conference_name = trim_trailing(middle_part(line, 7, 14));
  // The count is the line's last five characters, whatever the other fields took.
  const std::string count_text = trim_both(right_part(line, 5));
  const std::int32_t message_count = round_to_32(number_value(count_text));

  const auto name_length = static_cast<std::int32_t>(newsgroup_name.size());
  // A name too long for its field is followed by one blank, as in the
  // newsgroup directory.
  const std::int32_t name_padding = name_length <= newsgroup_name_field ? newsgroup_name_field - name_length : 1;
  const std::string row = join_all({
      "@X0C",
      conference_number,
      "   ",
      "@X0E",
      conference_name,
      blanks(conference_name_field - static_cast<std::int32_t>(conference_name.size())),
      newsgroup_name,
      blanks(name_padding),
      "@X0B",
      count_text,
  });
  return {row, message_count};
}

void posting_section(run_context& context) {
  channel_table& files = context.files;
  show_busy_message(context.display);
  files.open(context.config.post_log(), post_log_channel, open_mode::reading);
  write_header(context);

  for (int line = 0; line < header_lines; ++line) files.skip_line(post_log_channel);
  if (files.at_end(post_log_channel)) finish_without_messages(context);

  // 32 bits, like the mail-run totals; the sum wraps without a test.
  std::int32_t message_total = 0;
  while (!files.at_end(post_log_channel)) {
    const std::string line = files.read_line(post_log_channel);
    const std::string newsgroup_name = posting_newsgroup_name(line);
    if (is_excluded(context, newsgroup_name)) continue;
    const posting_row_result result = posting_row(line, newsgroup_name);
    message_total = wrapping_add_32(message_total, result.message_count);
    files.write_line(report_channel, result.row);
  }
  finish_with_total(context, message_total);
}

}  // namespace tervalis
