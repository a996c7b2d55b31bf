/*
 * Reads JSON text into a json_value tree by recursive descent, in one pass from left to right.
 * parse_json makes a json_reader whose methods share one position, at_; read_value chooses by the
 * first byte and calls itself for nested values. Faults end in fail, which works out the reported
 * place from at_, so at_ has to stand where the message should point before fail is called.
 */
#include "view/json_value.h"

#include <charconv>
#include <cstdint>

#include "cp437/cp437.h"

namespace tervalis::view {

json_value::json_value() = default;
json_value::json_value(const json_value&) = default;
// noexcept lets the vectors move nested values when they grow; without it they would copy whole
// subtrees.
json_value::json_value(json_value&&) noexcept = default;
json_value& json_value::operator=(const json_value&) = default;
json_value& json_value::operator=(json_value&&) noexcept = default;
json_value::~json_value() = default;

namespace {

class json_reader {
 public:
  explicit json_reader(std::string_view text) : text_(text) {}

  json_value read_document() {
    json_value value = read_value(0);
    skip_blanks();
    if (at_ < text_.size()) fail("more after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t index = 0; index < at_ && index < text_.size(); ++index) {
      if (text_[index] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    throw json_error("not JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
  }

  void skip_blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // Blanks are skipped even when the answer is false, so a fail that follows points at the
  // unexpected byte.
  bool take(char wanted) {
    skip_blanks();
    if (at_ < text_.size() && text_[at_] == wanted) {
      ++at_;
      return true;
    }
    return false;
  }

  void expect(char wanted) {
    if (!take(wanted)) fail(std::string("'") + wanted + "' expected");
  }

  void expect_word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) fail("a value expected");
    at_ += word.size();
  }

  // depth is the number of objects and arrays around this value, 0 for the outermost. 256 nested
  // empty arrays are read, but a number inside the innermost would be at depth 256 and is refused.
  json_value read_value(int depth) {
    if (depth >= json_deepest_nesting) fail("nested more than " + std::to_string(json_deepest_nesting) + " deep");
    skip_blanks();
    if (at_ >= text_.size()) fail("a value expected");
    json_value value;
    switch (text_[at_]) {
      case '{':
        ++at_;
        value.type = json_value::kind::object;
        // The empty object is settled before the loop, so a comma must be followed by a key:
        // {"a":1,} fails at the closing brace.
        if (take('}')) return value;
        do {
          skip_blanks();
          if (at_ >= text_.size() || text_[at_] != '"') fail("a key expected");
          std::string key = read_string();
          expect(':');
          value.members.emplace_back(std::move(key), read_value(depth + 1));
        } while (take(','));
        expect('}');
        return value;
      case '[':
        ++at_;
        value.type = json_value::kind::array;
        if (take(']')) return value;
        do {
          value.items.push_back(read_value(depth + 1));
        } while (take(','));
        expect(']');
        return value;
      case '"':
        value.type = json_value::kind::string;
        value.text = read_string();
        return value;
      case 't':
        expect_word("true");
        value.type = json_value::kind::boolean;
        value.boolean = true;
        return value;
      case 'f':
        expect_word("false");
        value.type = json_value::kind::boolean;
        return value;
      case 'n':
        expect_word("null");
        return value;
      default:
        value.type = json_value::kind::number;
        value.number = read_number();
        return value;
    }
  }

  bool digit_at(std::size_t index) const { return index < text_.size() && text_[index] >= '0' && text_[index] <= '9'; }

  // The grammar's number, checked here: from_chars alone would take "01",
  // "1." or "+1".
  double read_number() {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    if (!digit_at(at_)) fail("a value expected");
    // A leading zero ends the whole part: for "01" the 0 is taken and the 1 is left, which the
    // caller refuses.
    if (text_[at_] == '0') {
      ++at_;
    } else {
      while (digit_at(at_)) ++at_;
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!digit_at(at_)) fail("a digit expected after '.'");
      while (digit_at(at_)) ++at_;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digit_at(at_)) fail("a digit expected in the exponent");
      while (digit_at(at_)) ++at_;
    }
    double number = 0;
    // Fails for a well-formed number too great for a double, such as 1e999. at_ is already past
    // the number, so the place reported is just after it.
    const auto [end, problem] = std::from_chars(text_.data() + start, text_.data() + at_, number);
    if (problem != std::errc() || end != text_.data() + at_) fail("a number out of range");
    return number;
  }

  unsigned hex_quad() {
    if (at_ + 4 > text_.size()) fail("four hexadecimal digits expected after \\u");
    unsigned value = 0;
    for (int count = 0; count < 4; ++count) {
      const char digit = text_[at_++];
      value <<= 4;
      if (digit >= '0' && digit <= '9') {
        value |= static_cast<unsigned>(digit - '0');
      } else if (digit >= 'a' && digit <= 'f') {
        value |= static_cast<unsigned>(digit - 'a' + 10);
      } else if (digit >= 'A' && digit <= 'F') {
        value |= static_cast<unsigned>(digit - 'A' + 10);
      } else {
        --at_;
        fail("four hexadecimal digits expected after \\u");
      }
    }
    return value;
  }

  // A "\u" escape, with its low half when it is a high surrogate.
  void read_unicode_escape(std::string& out) {
    char32_t character = hex_quad();
    if (character >= 0xD800 && character <= 0xDBFF) {
      if (text_.substr(at_, 2) != "\\u") fail("a surrogate pair expected");
      at_ += 2;
      const char32_t low = hex_quad();
      if (low < 0xDC00 || low > 0xDFFF) fail("a surrogate pair expected");
      // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      character = 0x10000 + ((character - 0xD800) << 10) + (low - 0xDC00);
    } else if (character >= 0xDC00 && character <= 0xDFFF) {
      fail("a lone surrogate");
    }
    append_utf8(out, character);
  }

  std::string read_string() {
    ++at_;  // the opening quote
    std::string out;
    while (true) {
      if (at_ >= text_.size()) fail("the string is not closed");
      const char byte = text_[at_++];
      if (byte == '"') return out;
      // Without the cast, the bytes of a UTF-8 character would be negative where char is signed,
      // and be refused as control characters.
      if (static_cast<unsigned char>(byte) < 0x20) {
        --at_;
        fail("a control character in a string");
      }
      if (byte != '\\') {
        out += byte;
        continue;
      }
      if (at_ >= text_.size()) fail("the string is not closed");
      switch (const char escape = text_[at_++]) {
        case '"':
        case '\\':
        case '/':
          out += escape;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u':
          read_unicode_escape(out);
          break;
        default:
          --at_;
          fail("an unknown escape");
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// The pointer leads into this value's own members, so it lasts only until they change or the value
// is destroyed.
const json_value* json_value::member(std::string_view name) const {
  for (const auto& [key, value] : members) {
    if (key == name) return &value;
  }
  return nullptr;
}

// The tree holds copies of its strings, so the text need only last for this call.
json_value parse_json(std::string_view text) { return json_reader(text).read_document(); }

}  // namespace tervalis::view
