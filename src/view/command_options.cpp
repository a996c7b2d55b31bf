#include "view/command_options.h"

namespace tervalis::view {

command_options read_command_options(const std::vector<std::string>& arguments) {
  command_options options;
  bool files_only = false;
  const auto choose_form = [&options](output_form form) {
    if (options.form != output_form::automatic && options.form != form && options.problem.empty()) {
      options.problem = "--html and --text exclude each other";
    }
    options.form = form;
  };
  int files = 0;
  for (const std::string& argument : arguments) {
    if (!files_only && argument == "--") {
      files_only = true;
    } else if (!files_only && argument == "--html") {
      choose_form(output_form::html);
    } else if (!files_only && argument == "--text") {
      choose_form(output_form::text);
    } else if (!files_only && argument == "--ice") {
      options.ice = true;
    } else if (!files_only && argument == "--help") {
      options.help = true;
    } else if (!files_only && argument == "--version") {
      options.version = true;
    } else if (!files_only && argument.size() > 1 && argument[0] == '-') {
      if (options.problem.empty()) options.problem = "unknown option " + argument;
    } else {
      ++files;
      options.file = argument;
    }
  }
  if (options.problem.empty() && !options.help && !options.version) {
    if (files == 0) options.problem = "no file named";
    if (files > 1) options.problem = "more than one file named";
  }
  return options;
}

std::string usage_text() {
  return "Usage: tervalis-view [--html | --text] [--ice] FILE\n"
         "Shows a BBS display file with @X colour codes (code page 437) as callers see it.\n"
         "  --html   write one standalone HTML page\n"
         "  --text   write the visible text alone (UTF-8)\n"
         "  --ice    backgrounds 8-F are bright instead of blinking\n"
         "FILE - reads standard input. Without --html or --text the file is drawn in\n"
         "colour when standard output is a terminal, else written as text.\n";
}

}  // namespace tervalis::view
