// The mail-run rows over arbitrary NET lines: one line per input line taken
// apart, added to the totals carried from line to line and formed into its
// row, as the section does.
#include <cstdint>
#include <string_view>

#include "errors/dos_error.h"
#include "fuzz_support.h"
#include "report/mail_run.h"

using namespace tervalis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  mail_run_totals totals;
  for (std::string_view line : fuzzing::split_input(input, "\n", 16)) {
    std::string row;
    try {
      const mail_run_line fields = parse_mail_run_line(line);
      add_to_totals(totals, fields);
      row = mail_run_row(fields);
    } catch (const dos_error& error) {
      const int number = error.number();
      if (number != illegal_function_call && number != overflow && number != type_mismatch)
        fuzzing::property_failed("a mail-run row raised an error other than 5, 6 or 13");
      break;
    }
    if (row.rfind("@X0E    ", 0) != 0 || row.size() < 12 || row.compare(row.size() - 4, 4, "@X07") != 0)
      fuzzing::property_failed("a mail-run row is not framed by @X0E and four blanks ... @X07");
    if (totals.lowest_rate && totals.highest_rate && *totals.lowest_rate > *totals.highest_rate)
      fuzzing::property_failed("the lowest rate is above the highest");
  }
  return 0;
}
