// The newsgroup directory's row over arbitrary record blocks: the pieces the
// section writes, joined, against the row built from the text operations.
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
  const newsgroup_row_pieces row = newsgroup_row_pieces_of(block);
  std::string joined;
  for (const std::string_view piece : row.pieces) joined.append(piece);
  if (joined != newsgroup_row(block)) fuzzing::property_failed("the pieces join to another row");
  if (row.newsgroup_name != newsgroup_name_of(block)) fuzzing::property_failed("the pieces hold another name");
  return 0;
}
