// The mail-run rows over arbitrary NET lines: one line per input line taken
// apart, added to the totals carried from line to line and formed into its
// row, as the section does; each row against one built from the text
// operations one by one.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors/dos_error.h"
#include "fuzz_support.h"
#include "report/mail_run.h"
#include "values/text.h"

using namespace tervalis;

namespace {

// The count at the front of a packet field: the part before the first
// blank once the field is trimmed; none without a blank.
std::optional<std::string> model_packet_count(std::string_view line, std::int32_t column, std::int32_t width) {
  const std::string field = trim_both(middle_part(line, column, width));
  const std::int32_t blank = search(field, " ");
  if (blank == 0) return std::nullopt;
  return left_part(field, blank - 1);
}

// The row from the text operations; none when a field cannot be formed.
std::optional<std::string> model_row(std::string_view line) {
  const std::optional<std::string> sent = model_packet_count(line, 37, 14);
  const std::optional<std::string> received = model_packet_count(line, 47, 12);
  std::string rate;
  for (const char byte : trim_leading(right_part(line, 9)))
    if (byte != ' ') rate.push_back(byte);
  if (!sent || !received || rate.size() < 3) return std::nullopt;
  return join_all({"@X0E    ", left_part(line, 9), "    ", middle_part(line, 12, 5), "-", middle_part(line, 18, 5),
                   "   ", upper_case(middle_part(line, 25, 11)), "     ", *sent,
                   blanks(12 - static_cast<std::int32_t>(sent->size())), *received,
                   blanks(12 - static_cast<std::int32_t>(received->size())),
                   left_part(rate, static_cast<std::int32_t>(rate.size()) - 3), "@X07"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  mail_run_totals totals;
  for (std::string_view line : fuzzing::split_input(input, "\n", 16)) {
    std::string row;
    const std::optional<std::string> expected = model_row(line);
    // The common line's row at once, on a copy of the totals: what it
    // takes, the steps must take alike.
    mail_run_totals simple_totals = totals;
    std::array<char, simple_mail_run_row_room> simple_row{};
    simple_row.fill('\x55');
    const std::size_t simple_length = simple_mail_run_row(line, simple_totals, simple_row);
    // The row is made straight in the report's buffer: nothing past it.
    for (std::size_t index = simple_length; index < simple_row.size(); ++index) {
      if (simple_row[index] != '\x55') fuzzing::property_failed("a line taken at once wrote past its row");
    }
    if (simple_length == 0 && simple_totals != totals)
      fuzzing::property_failed("a line left to the steps changed the totals");
    try {
      const mail_run_line fields = parse_mail_run_line(line);
      add_to_totals(totals, fields);
      row = mail_run_row(fields);
    } catch (const dos_error& error) {
      if (simple_length != 0) fuzzing::property_failed("a line taken at once raised an error in the steps");
      const int number = error.number();
      if (number != illegal_function_call && number != overflow && number != type_mismatch)
        fuzzing::property_failed("a mail-run row raised an error other than 5, 6 or 13");
      if (number == illegal_function_call && expected)
        fuzzing::property_failed("a line whose fields form raised error 5");
      break;
    }
    if (!expected) fuzzing::property_failed("a line whose fields do not form gave a row");
    if (row != *expected) fuzzing::property_failed("a mail-run row differs from the one of the text operations");
    if (simple_length != 0 && (std::string_view(simple_row.data(), simple_length) != row || simple_totals != totals))
      fuzzing::property_failed("a line taken at once gave another row or other totals than the steps");
    if (row.rfind("@X0E    ", 0) != 0 || row.size() < 12 || row.compare(row.size() - 4, 4, "@X07") != 0)
      fuzzing::property_failed("a mail-run row is not framed by @X0E and four blanks ... @X07");
    if (totals.lowest_rate && totals.highest_rate && *totals.lowest_rate > *totals.highest_rate)
      fuzzing::property_failed("the lowest rate is above the highest");
  }
  return 0;
}
