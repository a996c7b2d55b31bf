// The posting row over arbitrary post-log lines.
#include <cstdint>
#include <string>
#include <string_view>

#include "errors/dos_error.h"
#include "fuzz_support.h"
#include "report/posting.h"

using namespace tervalis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  std::string name;
  try {
    name = posting_newsgroup_name(line);
  } catch (const dos_error&) {
    fuzzing::property_failed("taking the newsgroup name raised an error");
  }
  if (!name.empty() && (name.front() == ' ' || name.back() == ' '))
    fuzzing::property_failed("the newsgroup name keeps a blank at an end");
  if (line.size() < 22 && !name.empty()) fuzzing::property_failed("a line shorter than 22 bytes gave a name");
  try {
    const posting_row_result result = posting_row(line, name);
    const std::string expected_start = "@X0C" + std::string(line.substr(0, 5)) + "   @X0E";
    if (result.row.rfind(expected_start, 0) != 0)
      fuzzing::property_failed("the row does not start with the conference number");
    if (result.row.find("@X0B") == std::string::npos) fuzzing::property_failed("the row has no count text");
  } catch (const dos_error& error) {
    if (error.number() != overflow && error.number() != type_mismatch)
      fuzzing::property_failed("the posting row raised an error other than 6 or 13");
  }
  return 0;
}
