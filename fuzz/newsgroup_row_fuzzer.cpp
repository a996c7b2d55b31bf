// The newsgroup directory's row over arbitrary record blocks: the row the
// section makes from its fields against the row built from the text
// operations.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "report/newsgroup_directory.h"

using namespace tervalis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A block is always whole: a short input fills its front, blanks the rest.
  std::string block(static_cast<std::size_t>(database_record_block), ' ');
  block.replace(0, std::min(size, block.size()), reinterpret_cast<const char*>(data), std::min(size, block.size()));
  const newsgroup_row_fields row = newsgroup_row_fields_of(block);
  // Guard bytes after the row: nothing may be written past its size.
  std::string written(row.size + 16, '\x7F');
  const char* end = put_newsgroup_row(row, written.data());
  if (end != written.data() + row.size) fuzzing::property_failed("the row's size is not what was written");
  if (written.substr(row.size) != std::string(16, '\x7F')) fuzzing::property_failed("the row wrote past its size");
  written.resize(row.size);
  if (written != newsgroup_row(block)) fuzzing::property_failed("the made row is another row");
  if (row.newsgroup_name != newsgroup_name_of(block)) fuzzing::property_failed("the fields hold another name");
  return 0;
}
