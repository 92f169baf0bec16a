#include "json/reader.h"

#include <iterator>
#include <utility>
#include <vector>

#include "json/tokenizer.h"

namespace tarvik::json {
namespace {

// Recursive descent over the tokenizer. `depth` counts the arrays and objects open around
// the value being read; the limit is checked before descending, so even a text of a
// million opening brackets stops after 127 levels.
class ValueReader {
 public:
  explicit ValueReader(std::string_view text) noexcept : tokens_(text) {}

  Result<Value, JsonError> read_document() {
    Value value;
    if (!read_value(value, 0)) return tokens_.error();
    if (!tokens_.at_end()) {
      tokens_.fail(JsonFault::TrailingCharacters);
      return tokens_.error();
    }
    return value;
  }

 private:
  bool read_value(Value& out, int depth) {
    switch (tokens_.peek()) {
      case '{':
        return read_object(out, depth);
      case '[':
        return read_array(out, depth);
      case '"':
        return read_string(out);
      case 't':
        return read_word("true", true, out);
      case 'f':
        return read_word("false", false, out);
      case 'n':
        return read_word("null", nullptr, out);
      default:
        return read_number(out);
    }
  }

  // Consumes the opening bracket of an array or object inside `depth` open ones.
  bool open(char bracket, int depth) noexcept {
    if (depth >= kMaxDepth) return tokens_.fail(JsonFault::TooDeep);
    return tokens_.expect(bracket);
  }

  // Elements wait on a stack shared by all levels and move into an array of exactly
  // their number once it is closed: no array grows by doubling.
  bool read_array(Value& out, int depth) {
    if (!open('[', depth)) return false;
    const std::size_t base = items_.size();
    if (!tokens_.consume(']')) {
      do {
        Value item;  // not items_.emplace_back(): reading may push onto items_ itself
        if (!read_value(item, depth + 1)) return false;
        items_.push_back(std::move(item));
      } while (tokens_.consume(','));
      if (!tokens_.expect(']')) return false;
    }
    out = Value(Array(std::make_move_iterator(items_.begin() + static_cast<std::ptrdiff_t>(base)),
                      std::make_move_iterator(items_.end())));
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(base), items_.end());
    return true;
  }

  bool read_object(Value& out, int depth) {
    if (!open('{', depth)) return false;
    const std::size_t base = members_.size();
    if (!tokens_.consume('}')) {
      do {
        Object::Member member;
        if (tokens_.peek() != '"') return tokens_.fail_here();
        if (!tokens_.read_string(member.first) || !tokens_.expect(':') ||
            !read_value(member.second, depth + 1)) {
          return false;
        }
        members_.push_back(std::move(member));
      } while (tokens_.consume(','));
      if (!tokens_.expect('}')) return false;
    }
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(base);
    out = Value(Object::from_members(std::vector<Object::Member>(
        std::make_move_iterator(first), std::make_move_iterator(members_.end()))));
    members_.erase(first, members_.end());
    return true;
  }

  bool read_string(Value& out) {
    std::string text;
    if (!tokens_.read_string(text)) return false;
    out = Value(std::move(text));
    return true;
  }

  template <class T>
  bool read_word(std::string_view word, T value, Value& out) noexcept {
    if (!tokens_.read_literal(word)) return false;
    out = Value(value);
    return true;
  }

  bool read_number(Value& out) noexcept {
    if (!starts_number(tokens_.peek())) return tokens_.fail_here();
    Number number;
    if (!tokens_.read_number(number)) return false;
    switch (number.kind) {
      case Number::Kind::Signed:
        out = Value(number.i);
        break;
      case Number::Kind::Unsigned:
        out = Value(number.u);
        break;
      case Number::Kind::Double:
        out = Value(number.d);
        break;
    }
    return true;
  }

  Tokenizer tokens_;
  std::vector<Value> items_;             // elements of the arrays being read
  std::vector<Object::Member> members_;  // members of the objects being read
};

}  // namespace

Result<Value, JsonError> read_json(std::string_view text) {
  return ValueReader(text).read_document();
}

}  // namespace tarvik::json
