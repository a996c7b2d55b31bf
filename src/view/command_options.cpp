/*
 * Turns the viewer's arguments into one command_options value, and supplies the usage text and the
 * colour choice taken from the environment. An option_reader walks the arguments once from left to
 * right, matching each against the option names and taking a value from the same argument or the
 * next. A fault does not stop the walk: the first message stays in the problem field and later
 * ones are dropped. Rules that join several options, such as which form allows -o, wait for the
 * finish step after the last argument, so they hold in whatever order the options came.
 */
#include "view/command_options.h"

#include <algorithm>
#include <string_view>

#include "cp437/cp437.h"
#include "errors/dos_error.h"
#include "view/message_text.h"
#include "view/sauce_record.h"

namespace tervalis::view {

namespace {

// These two filters go to conversion_format_names, so that messages and the usage text take their
// format names from the format table.
bool any_format(const conversion_format_entry&) { return true; }
bool takes_sauce(const conversion_format_entry& entry) { return entry.takes_sauce; }

// Appended rather than "'" + text: GCC 12 warns falsely (-Wrestrict) on that form.
std::string quoted(std::string_view text) { return std::string(1, '\'').append(escaped_for_message(text)).append("'"); }

// A SAUCE text as code page 437, or a problem.
std::string sauce_text(std::string_view option, std::string_view utf8, std::size_t size, std::string& problem) {
  std::string bytes;
  // The conversion raises error 5 for a character the code page lacks:
  // here that is a fault of the command line, told in one line.
  try {
    bytes = utf8_to_cp437(utf8);
  } catch (const dos_error&) {
    problem = std::string(option) + " " + quoted(utf8) + " has a character that code page 437 lacks";
    return "";
  }
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
  // letters would be refused as control characters.
  if (std::any_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x20; })) {
    problem = std::string(option) + " " + quoted(utf8) + " has a control character";
  } else if (bytes.size() > size) {
    // The length is measured after the conversion, so an accented letter counts as one byte here
    // and not as its two bytes of UTF-8.
    problem = std::string(option) + " takes at most " + std::to_string(size) + " characters";
  }
  return bytes;
}

// Holds the arguments by reference, so they must outlive the reader, and read moves the options
// out, so one reader serves for one call.
class option_reader {
 public:
  explicit option_reader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  // Walks by index because value_of may take the following argument too, and that one must not be
  // read again as an option or a file.
  command_options read() {
    while (at_ < arguments_.size()) read_one(arguments_[at_++]);
    finish();
    return std::move(options_);
  }

 private:
  void fail(std::string problem) {
    if (options_.problem.empty()) options_.problem = std::move(problem);
  }

  // The same form twice passes here; a second --html or --text is refused by once instead. After a
  // conflict the later form is still stored, but by then the problem is set and finish leaves at
  // once.
  void choose_form(output_form form) {
    if (options_.form != output_form::automatic && options_.form != form) {
      fail("--html, --text, --to, --png, --check and --info exclude each other");
    }
    options_.form = form;
  }

  // A choice that a second mention would silently override is refused.
  void once(std::string_view name) {
    if (std::find(given_.begin(), given_.end(), name) != given_.end()) {
      fail(std::string(name) + " given more than once");
    }
    given_.emplace_back(name);
  }

  // The value of an option that takes one: after "=" in the same argument,
  // else the next argument.
  std::optional<std::string> value_of(std::string_view name, std::string_view argument) {
    // A longer argument got here through is_option, so "=" follows the name: "--to=pcb" is cut at
    // 4 + 1 and gives "pcb". "--to=" gives an empty value, which is not the same as a missing one.
    if (argument.size() > name.size()) return std::string(argument.substr(name.size() + 1));
    // at_ already stands behind the option. The next argument is taken whatever it looks like, so
    // "--to --ice" has the value "--ice", and "-o -" the value "-".
    if (at_ < arguments_.size()) return arguments_[at_++];
    fail("option " + std::string(name) + " needs a value");
    return std::nullopt;
  }

  // Asking for "=" right after the name keeps a longer word apart: "--titles" does not match
  // "--title".
  static bool is_option(std::string_view argument, std::string_view name) {
    return argument == name ||
           (argument.size() > name.size() && argument.substr(0, name.size()) == name && argument[name.size()] == '=');
  }

  void read_one(const std::string& argument) {
    if (files_only_ || argument == "-" || argument.empty() || argument[0] != '-') {
      // Only the last name is kept; the count is what lets finish tell no file from one or
      // several.
      ++files_;
      options_.file = argument;
    } else if (argument == "--") {
      files_only_ = true;
    } else if (argument == "--html") {
      once("--html");
      choose_form(output_form::html);
    } else if (argument == "--text") {
      once("--text");
      choose_form(output_form::text);
    } else if (argument == "--check") {
      choose_form(output_form::check);
    } else if (argument == "--info") {
      choose_form(output_form::info);
    } else if (argument == "--ice") {
      options_.ice = true;
    } else if (argument == "--sauce") {
      options_.sauce = true;
    } else if (argument == "--help" || argument == "-h") {
      options_.help = true;
    } else if (argument == "--version") {
      options_.version = true;
    } else if (argument == "--color") {
      // The bare form never takes the next argument: in "--color never" the second word is read as
      // a file name.
      once("--color");
      options_.colours = colour_choice::always;
    } else if (is_option(argument, "--color")) {
      once("--color");
      // The bare option was handled above, so "=" is at index 7 and the choice starts at 8.
      read_colour_choice(argument.substr(8));
    } else if (is_option(argument, "--to")) {
      once("--to");
      if (const auto name = value_of("--to", argument)) read_format(*name);
    } else if (is_option(argument, "--png")) {
      once("--png");
      if (const auto name = value_of("--png", argument)) read_picture(*name);
    } else if (argument == "-o" || is_option(argument, "--output")) {
      // Both spellings are noted under one name, so "-o a --output b" is refused as a repetition.
      once("-o");
      // value_of cuts by the length of the name, so it needs the spelling in use: with "-o" it
      // would read "--output=x" as "utput=x".
      if (const auto name = value_of(argument == "-o" ? "-o" : "--output", argument)) read_output(*name);
    } else if (is_option(argument, "--chart")) {
      once("--chart");
      if (const auto name = value_of("--chart", argument)) read_chart(*name);
    } else if (is_option(argument, "--page-title")) {
      once("--page-title");
      // "--page-title=" stores an empty title, which finish still counts as given, since it tests
      // for presence and not for content.
      if (const auto title = value_of("--page-title", argument)) options_.page_title = *title;
    } else if (is_option(argument, "--title")) {
      read_sauce_text("--title", argument, sauce_title_size, options_.title);
    } else if (is_option(argument, "--author")) {
      read_sauce_text("--author", argument, sauce_name_size, options_.author);
    } else if (is_option(argument, "--group")) {
      read_sauce_text("--group", argument, sauce_name_size, options_.group);
    } else {
      fail("unknown option " + quoted(argument));
    }
  }

  void read_colour_choice(std::string_view when) {
    if (when == "auto") {
      options_.colours = colour_choice::automatic;
    } else if (when == "always") {
      options_.colours = colour_choice::always;
    } else if (when == "never") {
      options_.colours = colour_choice::never;
    } else {
      fail("--color takes auto, always or never, not " + quoted(when));
    }
  }

  void read_format(std::string_view name) {
    const auto format = conversion_format_named(name);
    if (!format) {
      fail("--to takes " + conversion_format_names(any_format, " or ") + ", not " + quoted(name));
      return;
    }
    choose_form(output_form::converted);
    options_.conversion = *format;
  }

  void read_picture(const std::string& name) {
    // The lines below run even after this fault; what they store does not matter once the problem
    // is set.
    if (name.empty()) fail("--png needs a file name");
    choose_form(output_form::png);
    options_.png_file = name;
  }

  void read_chart(const std::string& name) {
    if (name.empty()) fail("--chart needs a file name");
    options_.chart_file = name;
  }

  void read_output(const std::string& name) {
    if (name.empty()) fail("-o needs a file name");
    options_.output_file = name;
  }

  void read_sauce_text(std::string_view name, const std::string& argument, std::size_t size, std::string& field) {
    const auto value = value_of(name, argument);
    if (!value) return;
    // Kept apart from options_.problem, so that fail alone decides which fault was the first.
    std::string problem;
    field = sauce_text(name, *value, size, problem);
    if (!problem.empty()) fail(problem);
    options_.sauce = true;
  }

  void finish() {
    // Help and version need no file and no form, so they leave before the checks that would ask
    // for them.
    if (!options_.problem.empty() || options_.help || options_.version) return;
    const bool converting = options_.form == output_form::converted;
    const bool writes_a_file = converting || options_.form == output_form::html || options_.form == output_form::text;
    if (!options_.output_file.empty() && !writes_a_file) fail("-o is for --to, --html and --text");
    if ((!options_.chart_file.empty() || options_.page_title) && options_.form != output_form::html) {
      fail("--chart and --page-title are for --html");
    }
    // Without --to this looks up the default format, so its properties count only together with
    // converting, as in the two tests below.
    const conversion_format_entry& format = conversion_format_details(options_.conversion);
    if (options_.sauce && !(converting && format.takes_sauce)) {
      fail("--sauce, --title, --author and --group are for --to " + conversion_format_names(takes_sauce, " and "));
    }
    // For a format marked ice_only_in_sauce, --ice alone turns the record on as if --sauce had
    // been given.
    if (options_.ice && converting && format.ice_only_in_sauce) options_.sauce = true;
    // Being last, the file count is reported only when no earlier fault was found.
    if (files_ == 0) fail("no file named");
    if (files_ > 1) fail("more than one file named");
  }

  const std::vector<std::string>& arguments_;
  // Index of the next unread argument, moved on by both read and value_of.
  std::size_t at_ = 0;
  command_options options_;
  bool files_only_ = false;
  int files_ = 0;
  // Holds views, not copies: the names handed to once are string literals, which last for the
  // whole run.
  std::vector<std::string_view> given_;
};

}  // namespace

command_options read_command_options(const std::vector<std::string>& arguments) {
  return option_reader(arguments).read();
}

colour_choice colour_choice_from(colour_choice given, const char* force_color, const char* no_color) {
  // The order of the tests is the precedence: --color=always or never, then FORCE_COLOR, then
  // NO_COLOR. With both variables set, FORCE_COLOR=1 gives always, while FORCE_COLOR=0 only falls
  // through to NO_COLOR and gives never.
  if (given != colour_choice::automatic) return given;
  if (force_color != nullptr && *force_color != '\0' && std::string_view(force_color) != "0") {
    return colour_choice::always;
  }
  if (no_color != nullptr && *no_color != '\0') return colour_choice::never;
  return colour_choice::automatic;
}

std::string usage_text() {
  // The first literal is made a std::string so that + can join what follows. The format names come
  // from the table, so a new row there shows up here too.
  return std::string(
             "Usage: tervalis-view [OPTION]... FILE\n"
             "Shows, converts or checks a BBS display file with @X colour codes (CP 437).\n"
             "FILE - reads standard input.\n"
             "\n"
             "Without --html, --text, --to, --png, --check or --info the file is drawn in\n"
             "colour when standard output is a terminal, else written as text.\n"
             "  --color=WHEN      colours on the terminal: auto (the default), always, never\n"
             "  --html            write one standalone HTML page\n"
             "  --chart JSON      below the report, charts of its run from tervalis --json\n"
             "  --page-title T    the page's <title> (the file's name without it)\n"
             "  --text            write the visible text alone (UTF-8)\n"
             "  --to FORMAT       convert: ") +
         conversion_format_names(any_format, " or ") +
         "\n"
         "  -o, --output OUT  write OUT (beside it, then renamed) for --html, --text, --to\n"
         "  --sauce           append a SAUCE record (--to " +
         conversion_format_names(takes_sauce, " or ") +
         ")\n"
         "  --title TEXT      its title (35 characters); --author, --group (20) alike\n"
         "  --png PICTURE     draw the screen (9x16 VGA cells) into the PNG file PICTURE\n"
         "  --ice             backgrounds 8-F are bright instead of blinking\n"
         "  --check           list what strict @X readers show differently; exit 1 if any\n"
         "  --info            print the file's SAUCE record\n"
         "  -h, --help        print this text\n"
         "  --version         print the version\n";
}

}  // namespace tervalis::view
