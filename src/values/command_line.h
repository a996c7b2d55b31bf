// The command text: what followed the program name.
#ifndef TERVALIS_VALUES_COMMAND_LINE_H
#define TERVALIS_VALUES_COMMAND_LINE_H

#include <string>

namespace tervalis {

// The words after the program name joined with single blanks, leading
// blanks removed, ending before the first CR or NUL byte, letters a-z
// upper-cased. Blanks inside and at the end stay. Blanks only: empty text.
std::string command_text(int argument_count, const char* const* arguments);

// The same before upper-casing: the configuration file's name as typed.
std::string command_tail(int argument_count, const char* const* arguments);

}  // namespace tervalis

#endif
