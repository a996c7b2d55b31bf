// What the viewer writes for each output form but the terminal's: the
// HTML page, the text, the conversions with their SAUCE record, and the
// check's listing.
#ifndef TERVALIS_VIEW_OUTPUT_FORMS_H
#define TERVALIS_VIEW_OUTPUT_FORMS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal.h"
#include "values/clock.h"
#include "view/command_options.h"
#include "view/conversions.h"
#include "view/display_check.h"
#include "view/display_file.h"
#include "view/renderers.h"
#include "view/sauce_record.h"

namespace tervalis::view {

// How the terminal's form is written: in colours, or as plain text.
struct terminal_form {
  bool live = false;
  colour_mode colours = colour_mode::none;
};

// The output of --html, --text, --to or the terminal's form (options.form
// one of them, automatic for the terminal's) built as the file's bytes
// come, so that memory holds a line of the file and the page's head, not
// the file: `take` each piece, then `finish`; `pending` holds the bytes
// ready to be written, which the caller may write and empty at any time.
// `record` is the file's SAUCE record, read first from its end (the width,
// ice colours and the texts a converted file's record keeps); `today`
// dates a new record, `additions` go into the page.
class output_stream {
 public:
  output_stream(const command_options& options, const std::optional<sauce_record>& record, const clock_reading& today,
                const page_additions& additions, terminal_form terminal = {});
  output_stream(const output_stream&) = delete;
  output_stream& operator=(const output_stream&) = delete;
  void take(std::string_view bytes) { parser_.take(bytes); }
  // Whether a byte 26 ended the file: nothing after it is needed.
  bool stopped() const { return parser_.stopped(); }
  void finish();
  std::string& pending() { return out_; }

 private:
  static void take_line(void* self, const display_line& line, display_colours end_colours, bool ended);

  const command_options& options_;
  std::optional<sauce_record> source_record_;
  clock_reading today_;
  const page_additions& additions_;
  terminal_form terminal_;
  display_document settings_;  // no lines: the width and ice colours
  bool ice_;
  display_parser parser_;
  conversion_writer converter_;
  html_rows html_;
  std::string out_;
  std::uint64_t counted_ = 0;  // bytes of converted output so far
  std::size_t screen_rows_ = 0;
};

// The bytes for --html, --text or --to from the whole file's bytes.
std::string written_output(const command_options& options, std::string_view bytes, const clock_reading& today,
                           const page_additions& additions = {});

// One "NAME:LINE:COLUMN: finding" line per finding; `shown_name` is
// already escaped.
std::string check_listing(std::string_view shown_name, const std::vector<display_finding>& findings);

}  // namespace tervalis::view

#endif
