/*
 * Turns the sections' rows into one JSON record, written piece by piece as the rows arrive. Free
 * functions turn a text into a JSON string, number or date, and the class strings the results
 * together through put(), which opens the file and writes the record's head on first use. The
 * class remembers which list is open and how many rows it holds, which decides commas, indents and
 * closing brackets. A title or begin call therefore comes before its rows, and the summary or
 * total after them. completed() or failed() ends the record and commits the file.
 */
#include "report/report_figures.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "cp437/cp437.h"
#include "report/layout.h"
#include "report/mail_run.h"
#include "values/text.h"
#include "version.h"

namespace tervalis {

namespace {

// Cuts blanks only, not tabs or other white space. An all-blank text has no first non-blank and
// gives an empty view; past that test a last non-blank must exist, so "  ab " has first 2, last 3
// and length 2.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// "KEY": TEXT, "KEY_value": NUMBER
std::string text_and_value(std::string_view key, std::string_view text) {
  // Appended: GCC 12 warns falsely (-Wrestrict) on "\"" + a temporary.
  return std::string(1, '"')
      .append(key)
      .append("\": ")
      .append(json_text(trimmed(text)))
      .append(", \"")
      .append(key)
      .append("_value\": ")
      .append(json_number_of(text));
}

std::string key_text(std::string_view key, std::string_view text) {
  return std::string(1, '"').append(key).append("\": ").append(json_text(trimmed(text)));
}

// The head every record starts with.
std::string record_head() {
  // Ends without a comma or a closing brace: each later piece brings its own leading ",\n", and
  // completed() or failed() closes the object.
  return "{\n  \"schema_version\": " + std::to_string(report_figures_schema_version) +
         ",\n  \"program\": \"Tervalis\",\n  \"version\": " + json_text(version_text);
}

}  // namespace

std::string json_text(std::string_view cp437_text) {
  std::string out = "\"";
  for (const char byte : cp437_text) {
    // Unsigned, so that bytes from 0x80 up do not turn negative where char is signed and fall into
    // the control range below.
    const auto code = static_cast<unsigned char>(byte);
    if (code == '"' || code == '\\') {
      out.push_back('\\');
      out.push_back(byte);
    } else if (code < 0x20 || code == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
      out += escaped;
    } else if (code < 0x80) {
      out.push_back(byte);
    } else {
      append_cp437_glyph(out, code);
    }
  }
  return out + "\"";
}

// Checks the whole text by hand and copies its digits, so no digit is rounded and no length
// overflows. "+007.50" gives 7.50; "5.", ".5" and "12a" give null.
std::string json_number_of(std::string_view text) {
  text = trimmed(text);
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) at = 1;
  const std::size_t digits_start = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  if (at == digits_start) return "null";
  std::string_view whole = text.substr(digits_start, at - digits_start);
  std::string_view fraction;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction_start = ++at;
    while (at < text.size() && is_digit(text[at])) ++at;
    if (at == fraction_start) return "null";
    fraction = text.substr(fraction_start, at - fraction_start);
  }
  if (at != text.size()) return "null";
  // JSON allows no leading zeros.
  while (whole.size() > 1 && whole[0] == '0') whole.remove_prefix(1);
  std::string number = negative ? "-" : "";
  number += whole;
  if (!fraction.empty()) number.append(".").append(fraction);
  // Only a plain minus zero loses its sign; "-0.0" keeps its sign and fraction.
  return number == "-0" ? "0" : number;
}

std::string json_date_of(std::string_view text) {
  static constexpr std::array<std::string_view, 12> months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  text = trimmed(text);
  const std::size_t first_dash = text.find('-');
  const std::size_t second_dash = text.find('-', first_dash == std::string_view::npos ? 0 : first_dash + 1);
  // The second dash must stand four places after the first, which leaves exactly three letters for
  // the month: in "08-Jul-94" the dashes are at 2 and 6. A missing second dash fails the same
  // test.
  if (first_dash == std::string_view::npos || second_dash != first_dash + 4) return "null";
  const std::string_view day_text = text.substr(0, first_dash);
  const std::string month_text = upper_case(text.substr(first_dash + 1, 3));
  const std::string_view year_text = text.substr(second_dash + 1);
  const auto all_digits = [](std::string_view digits) {
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), is_digit);
  };
  // These tests also guard the std::stoi calls below, which would raise on an empty or non-digit
  // text; at most four digits cannot overflow an int.
  if (day_text.size() > 2 || !all_digits(day_text) || !all_digits(year_text) ||
      (year_text.size() != 2 && year_text.size() != 4)) {
    return "null";
  }
  int month = 0;
  while (month < 12 && months[static_cast<std::size_t>(month)] != month_text) ++month;
  if (month == 12) return "null";
  ++month;
  const int day = std::stoi(std::string(day_text));
  int year = std::stoi(std::string(year_text));
  if (year_text.size() == 2) year += year >= 69 ? 1900 : 2000;
  // Tested on the full year, so the century must be settled first: "29-Feb-00" is taken as 2000, a
  // leap year, and passes, while "29-Feb-1900" gives null.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static constexpr std::array<int, 12> month_days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int days = month_days[static_cast<std::size_t>(month - 1)] + (month == 2 && leap ? 1 : 0);
  if (day < 1 || day > days) return "null";
  char iso[48];
  std::snprintf(iso, sizeof iso, "\"%04d-%02d-%02d\"", year, month, day);
  return iso;
}

report_figures::report_figures(std::string path) : file_(std::move(path)) {}

void report_figures::put(std::string_view bytes) {
  if (!opened_) {
    // Set before the attempt, so that a failed open is not tried again at every later piece.
    opened_ = true;
    if (!file_.open()) return;
    file_.write(record_head());
  }
  file_.write(bytes);
}

void report_figures::close_open_list() {
  if (list_ == open_list::none) return;
  // The postings' rows stand one level deeper, inside their object.
  const bool deeper = list_ == open_list::postings;
  // An empty list closes right behind its opening bracket as "[]"; one with rows closes on a line
  // of its own.
  put(rows_in_list_ == 0 ? "]" : deeper ? "\n    ]" : "\n  ]");
  list_ = open_list::none;
  // The next list counts from zero, or its first row would get a comma in front.
  rows_in_list_ = 0;
}

void report_figures::begin_object() {
  const std::string_view indent = list_ == open_list::postings ? "\n      {" : "\n    {";
  // The comma goes before each row but the first, since a row cannot know whether another follows.
  if (rows_in_list_++ != 0) put(",");
  put(indent);
}

void report_figures::run_title(std::string_view title_line) {
  // "...on @X0E" DATE "@X0C at @X0E" TIME "@X07"
  std::string_view rest = title_line.substr(std::min(title_line.size(), mail_run_title.size()));
  // Parts the date from the time: in "07-12-1994@X0C at @X0E06:00:00@X07" it is found at 10.
  // Without it the whole rest counts as the date and the time stays empty.
  constexpr std::string_view between = "@X0C at @X0E";
  const std::size_t at = rest.find(between);
  const std::string_view date = at == std::string_view::npos ? rest : rest.substr(0, at);
  std::string_view time = at == std::string_view::npos ? std::string_view() : rest.substr(at + between.size());
  if (time.ends_with("@X07")) time.remove_suffix(4);
  // "07-12-1994" and "06:00:00" as "1994-07-12T06:00:00".
  std::string iso = "null";
  // Only the lengths are tested before the pieces are taken by position, month first in the title;
  // any other length leaves "iso" null.
  if (date.size() == 10 && time.size() == 8) {
    iso = std::string(1, '"')
              .append(date.substr(6, 4))
              .append("-")
              .append(date.substr(0, 2))
              .append("-")
              .append(date.substr(3, 2))
              .append("T")
              .append(time)
              .append("\"");
  }
  put(",\n  \"run\": {" + key_text("date", date) + ", " + key_text("time", time) + ", \"iso\": " + iso +
      "},\n  \"mail_runs\": [");
  // Set directly, without closing a list first, so this call has to come before any other list is
  // opened.
  list_ = open_list::mail_runs;
  mail_runs_written_ = true;
}

// A packet count or rate that is absent goes in as an empty text, whose "_value" is null, so every
// row has the same keys.
void report_figures::mail_run(const mail_run_line& fields) {
  begin_object();
  put("\"date\": " + json_text(trimmed(fields.date)) + ", \"date_iso\": " + json_date_of(fields.date) + ", " +
      key_text("start", fields.start) + ", " + key_text("end", fields.end) + ", " +
      key_text("host", fields.host.view()) + ", " + text_and_value("packets_sent", fields.sent.value_or("")) + ", " +
      text_and_value("packets_received", fields.received.value_or("")) + ", " +
      text_and_value("rate", fields.rate_display ? fields.rate_display->view() : std::string_view()) + "}");
}

void report_figures::mail_run_summary(const mail_run_summary_texts& summary) {
  // The totals stand beside the list in the record, so its bracket must be closed before their key
  // is written.
  close_open_list();
  put(",\n  \"totals\": {" + text_and_value("packets_sent", summary.sent_total) + ", " +
      text_and_value("packets_received", summary.received_total) + ",\n    " +
      text_and_value("lowest_rate", summary.lowest_rate) + ", " + text_and_value("highest_rate", summary.highest_rate) +
      ", " + text_and_value("average_rate", summary.average_rate) + "}");
}

void report_figures::start_list(std::string_view opening, open_list list) {
  close_open_list();
  put(opening);
  list_ = list;
}

void report_figures::newsgroup_directory_begins() {
  start_list(",\n  \"newsgroup_directory\": [", open_list::newsgroup_directory);
  directory_written_ = true;
}

void report_figures::newsgroup(std::string_view newsgroup, std::string_view conference_number,
                               std::string_view conference_name) {
  begin_object();
  put(key_text("newsgroup", newsgroup) + ", " + text_and_value("conference_number", conference_number) + ", " +
      key_text("conference_name", conference_name) + "}");
}

void report_figures::postings_begin() {
  // Opens an object as well as a list. close_open_list() ends only the list; the object's brace
  // comes from postings_total(), which must follow even when there were no rows.
  start_list(",\n  \"postings\": {\"rows\": [", open_list::postings);
  postings_written_ = true;
}

void report_figures::posting(std::string_view conference_number, std::string_view conference_name,
                             std::string_view newsgroup, std::string_view messages) {
  begin_object();
  put(text_and_value("conference_number", conference_number) + ", " + key_text("conference_name", conference_name) +
      ", " + key_text("newsgroup", newsgroup) + ", " + text_and_value("messages", messages) + "}");
}

void report_figures::postings_total(std::optional<std::string_view> total) {
  close_open_list();
  put(total ? ",\n    " + text_and_value("total", *total) + "}" : ",\n    \"total\": null, \"total_value\": null}");
}

bool report_figures::completed() {
  close_open_list();
  // Sections that did not run still get their keys. The "sections" flags then tell a directory
  // that was not written from one that was written and found empty.
  if (!directory_written_) put(",\n  \"newsgroup_directory\": []");
  if (!postings_written_) put(",\n  \"postings\": null");
  put(std::string(",\n  \"sections\": {\"mail_runs\": ") + (mail_runs_written_ ? "true" : "false") +
      ", \"newsgroup_directory\": " + (directory_written_ ? "true" : "false") +
      ", \"postings\": " + (postings_written_ ? "true" : "false") + "},\n  \"completed\": true\n}\n");
  return file_.commit();
}

bool report_figures::failed(int error_number, std::string_view message) {
  // What was written of the run goes: a failed run has no figures to read.
  if (opened_) {
    // The head is written again below, straight to the file, because put() would add it only on a
    // first opening.
    file_.start_over();
  } else {
    opened_ = true;
    file_.open();
  }
  list_ = open_list::none;
  file_.write(record_head() + ",\n  \"completed\": false,\n  \"error\": " + std::to_string(error_number) +
              ",\n  \"message\": " + json_text(message) + "\n}\n");
  return file_.commit();
}

}  // namespace tervalis
