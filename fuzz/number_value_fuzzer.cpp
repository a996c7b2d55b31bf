// Number value over arbitrary text, and the integer round trip through the
// number text.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "errors/dos_error.h"
#include "fuzz_support.h"
#include "values/number.h"

using namespace tervalis;

namespace {

void check_value(std::string_view text) {
  double value = 0;
  try {
    value = number_value(text);
  } catch (const dos_error& error) {
    if (error.number() != overflow && error.number() != type_mismatch)
      fuzzing::property_failed("number value raised an error other than 6 or 13");
    // Text refused with one of these two errors is a valid outcome, and there is no value left to
    // check.
    return;
  }
  if (!std::isfinite(value)) fuzzing::property_failed("number value gave a value that is not finite");
  // The unary plus turns each lambda into a plain function pointer. Two lambdas have two different
  // types, and the braced list needs a single one to loop over; the shared int64_t result covers
  // both widths.
  for (auto round : {+[](double v) -> std::int64_t { return round_to_16(v); },
                     +[](double v) -> std::int64_t { return round_to_32(v); }}) {
    try {
      round(value);
    } catch (const dos_error& error) {
      if (error.number() != overflow) fuzzing::property_failed("rounding raised an error other than 6");
    }
  }
}

// Every 32-bit value reads back from its number text unchanged.
void check_round_trip(const std::uint8_t* data, std::size_t size) {
  // Only the first four bytes are used, copied by memcpy since data need not be aligned for an
  // integer.
  if (size < 4) return;
  std::int32_t integer;
  std::memcpy(&integer, data, sizeof integer);
  if (round_to_32(number_value(number_text(integer))) != integer)
    fuzzing::property_failed("a 32-bit number text does not read back as its value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The same bytes serve both checks, first as text and then as a raw integer.
  check_value(std::string_view(reinterpret_cast<const char*>(data), size));
  check_round_trip(data, size);
  return 0;
}
