// The text that --help, -h and /? print on standard output.
#ifndef TERVALIS_DRIVER_HELP_TEXT_H
#define TERVALIS_DRIVER_HELP_TEXT_H

#include <string>
#include <string_view>

namespace tervalis {

// The help text, every line ended by a line feed.
std::string_view help_text();

// True for "--HELP", "-H" and "/?": the command text is upper-cased, so any
// case typed asks for help.
bool asks_for_help(const std::string& command_text);

}  // namespace tervalis

#endif
