#include "values/command_line.h"

#include "values/text.h"

namespace tervalis {

std::string command_text(int argument_count, const char* const* arguments) {
  return upper_case(command_tail(argument_count, arguments));
}

std::string command_tail(int argument_count, const char* const* arguments) {
  // Rebuild the one command tail the words came from.
  std::string tail;
  for (int index = 1; index < argument_count; ++index) {
    if (index > 1) tail.push_back(' ');
    tail.append(arguments[index]);
  }
  // The tail ends at a carriage return; a NUL already ended each word.
  const std::size_t end = tail.find('\r');
  if (end != std::string::npos) tail.resize(end);
  return trim_leading(tail);
}

}  // namespace tervalis
