#include "view/output_forms.h"

#include <cstdio>

#include "view/conversions.h"
#include "view/renderers.h"
#include "view/sauce_record.h"

namespace tervalis::view {

namespace {

std::string sauce_date(const clock_reading& today) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", today.year % 10000, today.month % 100, today.day % 100);
  return text;
}

// The record for a converted file: the texts given, else those of the
// file's own record.
sauce_record record_for(const command_options& options, std::string_view bytes, const display_document& document,
                        const clock_reading& today) {
  const sauce_record source = find_sauce_record(bytes).value_or(sauce_record{});
  sauce_record record;
  record.title = options.title.empty() ? source.title : options.title;
  record.author = options.author.empty() ? source.author : options.author;
  record.group = options.group.empty() ? source.group : options.group;
  record.date = sauce_date(today);
  record.data_type = sauce_character_data;
  record.file_type = conversion_format_details(options.conversion).sauce_file_type;
  record.width = report_columns;
  record.lines = static_cast<std::uint16_t>(wrapped_rows(document, report_columns).size());
  record.ice = options.ice || document.ice;
  return record;
}

}  // namespace

std::string written_output(const command_options& options, std::string_view bytes, const clock_reading& today,
                           const page_additions& additions) {
  const display_document document = parse_display_file(bytes);
  const bool ice = options.ice || document.ice;
  if (options.form == output_form::html) {
    const std::string_view title = options.page_title    ? *options.page_title
                                   : options.file == "-" ? std::string_view("Report")
                                                         : std::string_view(options.file);
    return render_html_page(document, title, ice, additions);
  }
  if (options.form == output_form::text) return render_plain_text(document);
  std::string out = convert_display_file(document, options.conversion);
  if (options.sauce) append_sauce_record(out, record_for(options, bytes, document, today));
  return out;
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
