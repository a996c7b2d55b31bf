// A JSON text (RFC 8259) read whole into a tree, for the --chart file.
//
// Numbers keep their value as a double; strings are UTF-8 with every
// escape resolved ("\u" pairs joined into one character). Objects keep
// their members in the file's order; a repeated key finds its first
// member. Nesting is limited to json_deepest_nesting levels, so that a
// hostile file cannot exhaust the stack.
#ifndef TERVALIS_VIEW_JSON_VALUE_H
#define TERVALIS_VIEW_JSON_VALUE_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tervalis::view {

inline constexpr int json_deepest_nesting = 256;

struct json_value {
  enum class kind { null, boolean, number, string, array, object };
  kind type = kind::null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<json_value> items;
  std::vector<std::pair<std::string, json_value>> members;

  // Out of line: the members' pairs hold this type, complete only there.
  json_value();
  json_value(const json_value&);
  json_value(json_value&&) noexcept;
  json_value& operator=(const json_value&);
  json_value& operator=(json_value&&) noexcept;
  ~json_value();

  // The member named `name` of an object; nullptr when there is none (or
  // this is no object).
  const json_value* member(std::string_view name) const;
};

// Why a text is not JSON: the first fault and its line and column (from 1).
struct json_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text's one value; raises json_error when it is not exactly one
// well-formed JSON value (blanks around it allowed).
json_value parse_json(std::string_view text);

}  // namespace tervalis::view

#endif
