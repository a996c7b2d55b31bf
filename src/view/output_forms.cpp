/*
 * Builds the output for a display file piece by piece, and the listing of a check's findings. The
 * parser calls take_line with each line, which appends the chosen form to out_; finish then adds
 * whatever must follow the last line. The caller may empty out_ between pieces, so sizes needed
 * for the SAUCE record are kept in counters of their own. written_output runs the same path over
 * bytes already in memory.
 */
#include "view/output_forms.h"

#include <cstdio>

#include "view/conversions.h"
#include "view/renderers.h"
#include "view/sauce_record.h"

namespace tervalis::view {

namespace {

std::string sauce_date(const clock_reading& today) {
  char text[16];
  // The remainders cap the fields at 4, 2 and 2 digits, so the text fits the buffer: 7 March 2024
  // gives "20240307".
  std::snprintf(text, sizeof text, "%04d%02d%02d", today.year % 10000, today.month % 100, today.day % 100);
  return text;
}

}  // namespace

output_stream::output_stream(const command_options& options, const std::optional<sauce_record>& record,
                             const clock_reading& today, const page_additions& additions, terminal_form terminal)
    : options_(options),
      source_record_(record),
      today_(today),
      additions_(additions),
      terminal_(terminal),
      settings_([&] {
        // settings_ is declared ahead of ice_ and html_, which read it while they are initialised.
        display_document settings;
        apply_sauce_record(settings, record);
        return settings;
      }()),
      ice_(options.ice || settings_.ice),
      parser_(take_line, this),
      converter_(options.conversion),
      html_(settings_.columns, ice_) {
  if (options_.form == output_form::html) {
    const std::string_view title = options_.page_title    ? *options_.page_title
                                   : options_.file == "-" ? std::string_view("Report")
                                                          : std::string_view(options_.file);
    out_ = html_page_head(title, settings_.columns, additions_.style);
  }
}

void output_stream::take_line(void* self, const display_line& line, display_colours end_colours, bool ended) {
  // `self` is the `this` given to parser_ in the constructor.
  auto& stream = *static_cast<output_stream*>(self);
  std::string& out = stream.out_;
  switch (stream.options_.form) {
    case output_form::html:
      stream.html_.line(out, line);
      break;
    case output_form::text:
      append_plain_text_line(out, line);
      break;
    case output_form::automatic:
      if (stream.terminal_.live) {
        append_terminal_rows(out, line, stream.settings_.columns, stream.terminal_.colours, stream.ice_);
      } else {
        append_plain_text_line(out, line);
      }
      break;
    default: {
      const std::size_t before = out.size();
      stream.converter_.line(out, line, end_colours, ended);
      // Adds only the growth of `out`, since its size also depends on what the caller has already
      // taken away.
      stream.counted_ += out.size() - before;
      // The record counts the rows of an 80-column screen.
      std::size_t characters = 0;
      for (const display_run& run : line) characters += run.text.size();
      // Rounds up to whole rows: 80 characters take one, 81 take two, and an empty line still
      // takes one.
      stream.screen_rows_ += characters == 0 ? 1 : (characters + report_columns - 1) / report_columns;
    }
  }
}

void output_stream::finish() {
  // Comes first, so that a line the parser still hands over lands before the tail, and the final
  // colours are read after it.
  parser_.finish();
  if (options_.form == output_form::html) {
    out_ += html_page_tail(additions_.below);
    return;
  }
  if (options_.form != output_form::converted) return;
  const std::size_t before = out_.size();
  converter_.finish(out_, parser_.final_colours());
  counted_ += out_.size() - before;
  if (!options_.sauce) return;
  // The texts given, else those of the file's own record.
  const sauce_record source = source_record_.value_or(sauce_record{});
  sauce_record record;
  // Each text falls back on its own, so a new title can stand beside the old author.
  record.title = options_.title.empty() ? source.title : options_.title;
  record.author = options_.author.empty() ? source.author : options_.author;
  record.group = options_.group.empty() ? source.group : options_.group;
  record.date = sauce_date(today_);
  record.data_type = sauce_character_data;
  record.file_type = conversion_format_details(options_.conversion).sauce_file_type;
  record.width = report_columns;
  record.lines = static_cast<std::uint16_t>(screen_rows_);
  record.ice = ice_;
  // Counts the converted bytes alone, not the byte 26 or the record that follow.
  record.file_size = static_cast<std::uint32_t>(counted_);
  out_ += '\x1A';
  out_ += sauce_record_bytes(record);
}

std::string written_output(const command_options& options, std::string_view bytes, const clock_reading& today,
                           const page_additions& additions) {
  output_stream stream(options, find_sauce_record(bytes), today, additions);
  stream.take(bytes);
  stream.finish();
  // pending() returns a reference, so without the move the whole output would be copied.
  return std::move(stream.pending());
}

std::string check_listing(std::string_view shown_name, const std::vector<display_finding>& findings) {
  std::string out;
  for (const display_finding& finding : findings) {
    out += std::string(shown_name) + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": " +
           finding.message + "\n";
  }
  return out;
}

}  // namespace tervalis::view
