// mail_run_row over arbitrary NET lines: one line per input line, with the
// totals carried from line to line as in a run.
#include <cstdint>
#include <string_view>

#include "driver/run_context.h"
#include "textio/dos_error.h"
#include "fuzz_support.h"
#include "report/mail_run.h"

using namespace tervalis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  run_context context;
  mail_run_totals totals;
  for (std::string_view line : fuzzing::split_input(input, "\n", 16)) {
    std::string row;
    try {
      row = mail_run_row(context, totals, line);
    } catch (const dos_error& error) {
      const int number = error.number();
      if (number != illegal_function_call && number != overflow && number != type_mismatch)
        fuzzing::property_failed("mail_run_row raised an error other than 5, 6 or 13");
      break;
    }
    if (row.rfind("@X0E    ", 0) != 0 || row.size() < 12 || row.compare(row.size() - 4, 4, "@X07") != 0)
      fuzzing::property_failed("a mail-run row is not framed by @X0E and four blanks ... @X07");
    if (totals.lowest_rate && totals.highest_rate && *totals.lowest_rate > *totals.highest_rate)
      fuzzing::property_failed("the lowest rate is above the highest");
    if (totals.progress_counter < 0 || totals.progress_counter >= 50)
      fuzzing::property_failed("the progress counter left 0-49");
    if (context.display.cursor_row() != 2 || context.display.cursor_column() != 1)
      fuzzing::property_failed("the progress display did not leave the cursor at row 2 column 1");
  }
  return 0;
}
