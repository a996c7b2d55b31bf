// The viewer's command line.
//
//   tervalis-view [--color=WHEN] [--ice] FILE            on the terminal
//   tervalis-view --html [--chart JSON] [--page-title T] [-o OUT] [--ice] FILE
//   tervalis-view --text [-o OUT] [--ice] FILE
//   tervalis-view --to FORMAT [-o OUT] [--sauce] [--title T] [--author A]
//                 [--group G] [--ice] FILE
//   tervalis-view --png PICTURE [--ice] FILE
//   tervalis-view --check FILE        tervalis-view --info FILE
//
// FILE "-" reads standard input. Options that take a value accept it as the
// next argument or after "=". An output form, --to, --png, -o, --color,
// --chart and --page-title may each be given once. `problem` names the first fault of an unusable
// command line in one line, with what the user typed escaped.
#ifndef TERVALIS_VIEW_COMMAND_OPTIONS_H
#define TERVALIS_VIEW_COMMAND_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

#include "view/conversions.h"

namespace tervalis::view {

enum class output_form { automatic, html, text, converted, png, check, info };

// --color: whether the terminal form has colours.
enum class colour_choice { automatic, always, never };

struct command_options {
  output_form form = output_form::automatic;
  conversion_format conversion = conversion_format::ansi;  // with output_form::converted
  bool ice = false;
  colour_choice colours = colour_choice::automatic;
  std::string output_file;  // -o; empty for standard output
  std::string png_file;     // --png: the picture's file, "-" for standard output
  bool sauce = false;       // --sauce, also implied by --title, --author, --group
  std::string title;        // code page 437
  std::string author;
  std::string group;
  std::string chart_file;                 // --chart: the run's JSON, for --html
  std::optional<std::string> page_title;  // --page-title: the page's <title>
  bool help = false;                      // --help or -h: the usage text, nothing else
  bool version = false;                   // --version
  std::string file;
  std::string problem;  // why the command line is not usable; empty when it is
};

command_options read_command_options(const std::vector<std::string>& arguments);

// --color's choice from the environment when the command line leaves it
// open: FORCE_COLOR set, not empty and not "0" means always; NO_COLOR set
// and not empty means never. Either is null when unset.
colour_choice colour_choice_from(colour_choice given, const char* force_color, const char* no_color);

// The usage text, ended by a line feed.
std::string usage_text();

// The line after a usage problem.
inline constexpr const char* usage_hint = "Try 'tervalis-view --help'.";

}  // namespace tervalis::view

#endif
