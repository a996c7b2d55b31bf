// The input files of a run built from their readable parts, for every test
// that writes them: lines with CR LF, post-log lines and gateway databases.
#ifndef TERVALIS_TESTS_SUPPORT_INPUT_BUILDERS_H
#define TERVALIS_TESTS_SUPPORT_INPUT_BUILDERS_H

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tervalis::testing {

// One report (or input file) line with its line end.
inline std::string line(std::string_view text) { return std::string(text) + "\r\n"; }

inline std::string lines(std::initializer_list<std::string_view> texts) {
  std::string joined;
  for (std::string_view text : texts) joined += line(text);
  return joined;
}

// Lines joined with CR LF after each.
inline std::string crlf_lines(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += line(text);
  return joined;
}

// A post-log data line from its fields at their columns: conference number
// (columns 1-5), conference name (7-20), newsgroup (from 21), and the count
// right-aligned in the last five columns of a 75-column line.
inline std::string post_log_line(std::string_view number, std::string_view conference, std::string_view newsgroup,
                                 std::string_view count) {
  std::string text(75, ' ');
  text.replace(0, number.size(), number);
  text.replace(6, conference.size(), conference);
  text.replace(20, newsgroup.size(), newsgroup);
  text.replace(75 - count.size(), count.size(), count);
  return text;
}

// Five header lines of a post log.
inline std::string post_log_header() {
  return lines({"UUPCB post log", "Mail run", "", "Conf# Conference    Newsgroup", "----- -------------"});
}

// A 252-byte database record: conference number in columns 1-5, newsgroup
// name in 6-55, conference name in 167-180; `filler` elsewhere.
inline std::string database_record(std::string_view number, std::string_view newsgroup, std::string_view conference,
                                   char filler = ' ') {
  std::string block(252, filler);
  block.replace(0, 5, std::string(5, ' '));
  block.replace(5 - number.size(), number.size(), number);
  block.replace(5, 50, std::string(50, ' '));
  block.replace(5, newsgroup.size(), newsgroup);
  block.replace(166, 14, std::string(14, ' '));
  block.replace(166, conference.size(), conference);
  return block;
}

inline std::string database_of(const std::vector<std::string>& records) {
  std::string bytes(450, 'L');
  for (const std::string& record : records) bytes += record;
  return bytes;
}

// `text` with blanks after it (or before it) up to `width` characters.
inline std::string padded(std::string_view text, std::size_t width) {
  std::string field(text);
  if (field.size() < width) field.resize(width, ' ');
  return field;
}
inline std::string right_aligned(std::string_view text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + std::string(text) : std::string(text);
}

// A NET line with its fields at their columns: the date in 1-9, the start
// and end times in 12-22, the host in 25-35, then `packets` from column 37
// (the sent and received counts as the test spaces them) and the rate
// right-aligned in the last nine characters.
inline std::string net_line(std::string_view date, std::string_view times, std::string_view host,
                            std::string_view packets, std::string_view rate) {
  return padded(date, 9) + "  " + padded(times, 11) + "  " + padded(host, 11) + " " + std::string(packets) +
         right_aligned(rate, 9);
}

}  // namespace tervalis::testing

#endif
