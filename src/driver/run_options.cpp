/*
 * Reads the option words at the front of a command line into run_options and stops at the first
 * word that is none of them. One index runs through it all: option_value moves it on when a value
 * is a word of its own. The first problem found is the one kept, and reading goes on after it.
 */
#include "driver/run_options.h"

#include <string_view>

namespace tervalis {

namespace {

// The value of `name` at word `index`: after "=" in the same word, or the
// next word (then `index` moves on to it). False when there is none.
bool option_value(std::string_view word, std::string_view name, int& index, int argument_count,
                  const char* const* arguments, std::string& value) {
  // is_option has let the word through, so a longer word has "=" right after the name:
  // "--json=out" gives "out", from position 7. "--json=" gives an empty value and still true,
  // which the caller reports apart from a missing one.
  if (word.size() > name.size()) {
    value = std::string(word.substr(name.size() + 1));
    return true;
  }
  if (index + 1 >= argument_count) return false;
  value = arguments[++index];
  return true;
}

bool is_option(std::string_view word, std::string_view name) {
  // "--jsonx" is no option, for want of the "=". The size is tested first so that the index stays
  // inside the word.
  return word == name || (word.starts_with(name) && word.size() > name.size() && word[name.size()] == '=');
}

}  // namespace

run_options read_run_options(int argument_count, const char* const* arguments) {
  run_options options;
  int index = 1;
  const auto twice = [&options](std::string_view name) {
    if (options.problem.empty()) options.problem = std::string(name) + " is given twice";
  };
  for (; index < argument_count; ++index) {
    const std::string_view word = arguments[index];
    if (word == "--check") {
      if (options.check) twice(word);
      options.check = true;
    } else if (word == "--paths") {
      if (options.paths_only) twice(word);
      options.paths_only = true;
    } else if (is_option(word, "--json")) {
      if (options.json) twice("--json");
      options.json = true;
      if (!option_value(word, "--json", index, argument_count, arguments, options.json_file)) {
        if (options.problem.empty()) options.problem = "--json needs a file name";
      } else if (options.json_file.empty() && options.problem.empty()) {
        options.problem = "--json needs a file name, not an empty word";
      }
    } else {
      break;
    }
  }
  options.first_command_word = index;
  if (!options.problem.empty()) return options;
  if (options.paths_only && !options.check) {
    options.problem = "--paths goes with --check";
  } else if ((options.check || options.json) && index >= argument_count) {
    options.problem = std::string(options.check ? "--check" : "--json FILE") + " needs a configuration file";
  }
  return options;
}

}  // namespace tervalis
