// The viewer's command line: tervalis-view [--html | --text] [--ice] FILE
//
// FILE "-" reads standard input. Without --html or --text the output is for
// a terminal when standard output is one, else plain text.
#ifndef TERVALIS_VIEW_COMMAND_OPTIONS_H
#define TERVALIS_VIEW_COMMAND_OPTIONS_H

#include <string>
#include <vector>

namespace tervalis::view {

enum class output_form { automatic, html, text };

struct command_options {
  output_form form = output_form::automatic;
  bool ice = false;
  bool help = false;     // --help: the usage text, nothing else
  bool version = false;  // --version
  std::string file;
  std::string problem;   // why the command line is not usable; empty when it is
};

command_options read_command_options(const std::vector<std::string>& arguments);

// The usage text, ended by a line feed.
std::string usage_text();

}  // namespace tervalis::view

#endif
