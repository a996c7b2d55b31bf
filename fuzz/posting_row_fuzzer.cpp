// The posting row over arbitrary post-log lines: the row the section makes
// from its fields, against the row built from the text operations one by
// one, failures included.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors/dos_error.h"
#include "fuzz_support.h"
#include "report/posting.h"
#include "values/text.h"

using namespace tervalis;

namespace {

// The row and count, or the error number raised.
struct outcome {
  // Left unset when building the row raised a dos_error; error then holds its number.
  std::optional<posting_row_result> row;
  int error = 0;
};

// Turns a raised dos_error into data, so that two ways of building a row can be compared even when
// both fail. Other exceptions pass through.
template <typename build>
outcome outcome_of(build row) {
  outcome result;
  try {
    result.row = row();
  } catch (const dos_error& error) {
    result.error = error.number();
  }
  return result;
}

}  // namespace

// Takes the name first, since both builds need it, then builds the row by each way and compares
// them: the error numbers, then the bytes and the message count. Last come checks on the row's
// shape, which would catch a mistake that both ways share.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  std::string name;
  try {
    name = posting_newsgroup_name(line);
  } catch (const dos_error&) {
    // Unlike the row, the name must come out of any line whatever, so even the errors accepted
    // further down count as broken here.
    fuzzing::property_failed("taking the newsgroup name raised an error");
  }
  if (!name.empty() && (name.front() == ' ' || name.back() == ' '))
    fuzzing::property_failed("the newsgroup name keeps a blank at an end");
  if (line.size() < 22 && !name.empty()) fuzzing::property_failed("a line shorter than 22 bytes gave a name");
  if (posting_newsgroup_name_view(line) != name) fuzzing::property_failed("the name's view is not the name");

  const outcome general = outcome_of([&] { return posting_row(line, name); });
  // The checks inside this lambda abort instead of throwing, so outcome_of cannot mistake a broken
  // property for a raised error.
  const outcome made = outcome_of([&] {
    const posting_row_fields row = posting_row_fields_of(line, posting_newsgroup_name_view(line));
    // Guard bytes after the row: nothing may be written past its size.
    std::string written(row.size + 16, '\x7F');
    const char* end = put_posting_row(row, written.data());
    if (end != written.data() + row.size) fuzzing::property_failed("the row's size is not what was written");
    if (written.substr(row.size) != std::string(16, '\x7F')) fuzzing::property_failed("the row wrote past its size");
    written.resize(row.size);
    // substr from 0 cuts short at the line's end and does not throw, so a line of 3 bytes is
    // expected to give a 3-byte number.
    if (row.conference_number != line.substr(0, 5)) fuzzing::property_failed("the fields hold another number");
    return posting_row_result{written, row.message_count};
  });
  // Must come before the rows are compared: with equal error numbers, 0 meaning none, made.row can
  // be read whenever general.row is set.
  if (general.error != made.error) fuzzing::property_failed("the made row fails otherwise than the row");
  if (general.row) {
    if (general.row->row != made.row->row) fuzzing::property_failed("the made row is another row");
    if (general.row->message_count != made.row->message_count)
      fuzzing::property_failed("the made row gives another message count");
    // A line starting with "12345" must give a row starting with "@X0C12345   @X0E".
    const std::string expected_start = "@X0C" + std::string(line.substr(0, 5)) + "   @X0E";
    if (general.row->row.rfind(expected_start, 0) != 0)
      fuzzing::property_failed("the row does not start with the conference number");
    if (general.row->row.find("@X0B") == std::string::npos) fuzzing::property_failed("the row has no count text");
  } else if (general.error != overflow && general.error != type_mismatch && general.error != illegal_function_call) {
    // Reached when both ways failed alike; agreeing is not enough, the number must also be one of
    // the three allowed.
    fuzzing::property_failed("the posting row raised an error other than 5, 6 or 13");
  }
  return 0;
}
