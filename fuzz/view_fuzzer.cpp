// The viewer over arbitrary display files: the reading, the SAUCE record,
// every --to form, the check's listing, the text and the HTML page, with
// the invariants each keeps. The input is the file, then (after the first
// "\xFF\xFE" marker) the name the page is titled with; a SAUCE record the
// input ends with is read as any file's is.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "view/conversions.h"
#include "view/display_check.h"
#include "view/display_file.h"
#include "view/message_text.h"
#include "view/output_forms.h"
#include "view/renderers.h"
#include "view/sauce_record.h"

using namespace tervalis;
using namespace tervalis::view;

namespace {

const conversion_format every_format[] = {conversion_format::ansi, conversion_format::utf8_ansi,
                                          conversion_format::pipe, conversion_format::ctrl_a,
                                          conversion_format::pcb,  conversion_format::text};

bool control_byte(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return code < 0x20 || code == 0x7F;
}

// The only control bytes a form writes: CR LF line ends and its own codes
// (ESC "[" in the ANSI forms, byte 1 and a letter in Ctrl-A).
void expect_only_the_formats_controls(std::string_view out, conversion_format format) {
  const bool ansi = format == conversion_format::ansi || format == conversion_format::utf8_ansi;
  for (std::size_t at = 0; at < out.size(); ++at) {
    if (!control_byte(out[at])) continue;
    const char next = at + 1 < out.size() ? out[at + 1] : '\0';
    if (out[at] == '\r' && next == '\n') {
      ++at;
    } else if (ansi && out[at] == '\x1b' && next == '[') {
      ++at;
    } else if (format == conversion_format::ctrl_a && out[at] == '\x01' && next != '\0' && !control_byte(next)) {
      ++at;
    } else {
      fuzzing::property_failed("a conversion let a control byte of the text through");
    }
  }
  if (format == conversion_format::pipe && out.find("|[") != std::string_view::npos) {
    fuzzing::property_failed("the pipe form holds a cursor-move code");
  }
}

std::size_t line_ends_in(std::string_view out) {
  std::size_t count = 0;
  for (std::size_t at = out.find("\r\n"); at != std::string_view::npos; at = out.find("\r\n", at + 2)) ++count;
  return count;
}

// UTF-8 throughout, no control byte but the line feed.
void expect_clean_utf8(std::string_view out, const char* what) {
  for (std::size_t at = 0; at < out.size();) {
    const auto byte = static_cast<unsigned char>(out[at]);
    if (byte < 0x80) {
      if (control_byte(out[at]) && out[at] != '\n') fuzzing::property_failed(what);
      ++at;
      continue;
    }
    const std::size_t length = utf8_sequence_length(out, at);
    if (length == 0) fuzzing::property_failed(what);
    at += length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto parts = fuzzing::split_input(input, "\xFF\xFE", 2);
  const std::string_view file = parts[0];
  const std::string_view title = parts[1];

  const display_document document = parse_display_file(file);
  if (document.lines.size() != document.line_end_colours.size()) {
    fuzzing::property_failed("a line without its line-end colours");
  }
  if (const auto record = find_sauce_record(file)) {
    (void)sauce_record_bytes(*record);
    expect_clean_utf8(sauce_description(*record), "the SAUCE description holds a control or invalid byte");
  }

  const std::size_t ended_lines = document.lines.size() - (document.last_line_ended || document.lines.empty() ? 0 : 1);
  const std::string text = convert_display_file(document, conversion_format::text);
  for (const conversion_format format : every_format) {
    const std::string out = convert_display_file(document, format);
    expect_only_the_formats_controls(out, format);
    if (line_ends_in(out) != ended_lines) fuzzing::property_failed("a conversion changed the number of lines");
    if (format == conversion_format::pcb) {
      const display_document again = parse_display_file(out);
      if (again.lines.size() != document.lines.size()) fuzzing::property_failed("the pcb form reads as other lines");
      if (convert_display_file(again, conversion_format::text) != text) {
        fuzzing::property_failed("the pcb form reads back as another text");
      }
    }
  }

  const std::string listing = check_listing(escaped_for_message(title), check_display_file(file));
  expect_clean_utf8(listing, "the check's listing holds a control or invalid byte");
  expect_clean_utf8(render_plain_text(document), "the plain text holds a control or invalid byte");
  expect_clean_utf8(render_html_page(document, title, document.ice), "the HTML page holds a control or invalid byte");
  return 0;
}
