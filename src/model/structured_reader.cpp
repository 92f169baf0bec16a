// Reading one message of the structured form, straight from the JSON tokens into the model:
// no intermediate JSON value is built, and strings are copied once, into their field.
#include <array>
#include <cstdint>
#include <iterator>
#include <limits>

#include "json/tokenizer.h"
#include "model/structured.h"

namespace tarvik {
namespace {

using json::JsonFault;

// The keys of each object, in the order of the model's fields; the array shape of an
// object gives its values in this same order. `optional` has a bit set for each key that
// may be left out of the object shape (an optional string, then absent).
template <class T>
struct Keys;
template <>
struct Keys<SchemaBlock> {
  static constexpr std::array<std::string_view, 3> names{"id", "label", "fields"};
  static constexpr unsigned optional = 0;
};
template <>
struct Keys<SchemaField> {
  static constexpr std::array<std::string_view, 2> names{"name", "field_type"};
  static constexpr unsigned optional = 0;
};
template <>
struct Keys<DataBlock> {
  static constexpr std::array<std::string_view, 2> names{"schema_label", "records"};
  static constexpr unsigned optional = 1U << 0;
};
template <>
struct Keys<FunctionsBlock> {
  static constexpr std::array<std::string_view, 1> names{"functions"};
  static constexpr unsigned optional = 0;
};
template <>
struct Keys<FunctionDef> {
  static constexpr std::array<std::string_view, 4> names{"name", "description", "inputs",
                                                         "outputs"};
  static constexpr unsigned optional = 0;
};
template <>
struct Keys<FunctionParam> {
  static constexpr std::array<std::string_view, 3> names{"name", "param_type", "required"};
  static constexpr unsigned optional = 0;
};
template <>
struct Keys<CallBlock> {
  static constexpr std::array<std::string_view, 2> names{"function_name", "arguments"};
  static constexpr unsigned optional = 0;
};
template <>
struct Keys<ResultBlock> {
  static constexpr std::array<std::string_view, 4> names{"output_schema", "records", "status",
                                                         "error_message"};
  static constexpr unsigned optional = 1U << 3;
};

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

template <std::size_t N>
std::size_t find_name(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return i;
  }
  return kNotFound;
}

bool unit_type(std::string_view name, DslType& out) {
  if (name == "Int") {
    out = dsl::Int{};
  } else if (name == "Str") {
    out = dsl::Str{};
  } else if (name == "Float") {
    out = dsl::Float{};
  } else if (name == "Any") {
    out = dsl::Any{};
  } else {
    return false;
  }
  return true;
}

bool status_named(std::string_view name, ResultStatus& out) {
  if (name == "Success") {
    out = ResultStatus::Success;
  } else if (name == "Error") {
    out = ResultStatus::Error;
  } else {
    return false;
  }
  return true;
}

std::size_t kind_index(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kKindNames); ++i) {
    if (name == kKindNames[i]) return i;
  }
  return kNotFound;
}

// Every read_* function starts at the value's first token and stops after its last one;
// on failure the tokenizer holds the first fault. `depth_` counts the open arrays and
// objects, skipped ones included.
class StructuredReader {
 public:
  explicit StructuredReader(std::string_view text) noexcept : tokens_(text) {}

  Result<AgentMessage, json::JsonError> read_document() {
    AgentMessage message;
    if (!read_message(message)) return tokens_.error();
    if (!tokens_.at_end()) {
      tokens_.fail(JsonFault::TrailingCharacters);
      return tokens_.error();
    }
    return message;
  }

 private:
  bool fail(JsonFault fault) noexcept { return tokens_.fail(fault); }

  // A value of the wrong kind where the text goes on, else the end of the text.
  bool fail_type() noexcept {
    return tokens_.fail(tokens_.at_end() ? JsonFault::UnexpectedEnd : JsonFault::WrongType);
  }

  bool open(char bracket) noexcept {
    if (depth_ >= json::kMaxDepth) return fail(JsonFault::TooDeep);
    if (!tokens_.expect(bracket)) return false;
    ++depth_;
    return true;
  }

  bool close(char bracket) noexcept {
    if (!tokens_.expect(bracket)) return false;
    --depth_;
    return true;
  }

  // `"key":` of an object member; the view is valid until the next key is read.
  bool read_key(std::string_view& key) {
    if (tokens_.peek() != '"') return tokens_.fail_here();
    return tokens_.read_string(key, key_scratch_) && tokens_.expect(':');
  }

  // A tagged value (message kind, type, status): its name as a bare string (`bare` set), or
  // an object whose single key is the name, left open before that member's value.
  bool read_tag(std::string_view& name, bool& bare) {
    const char c = tokens_.peek();
    bare = c == '"';
    if (bare) return tokens_.read_string(name, key_scratch_);
    if (c != '{') return fail_type();
    if (!open('{')) return false;
    if (tokens_.peek() == '}') return fail(JsonFault::NotOneMember);
    return read_key(name);
  }

  // Closes the object of a tag: after its single member only the closing brace may come.
  bool end_tag() {
    if (tokens_.peek() == ',') return fail(JsonFault::NotOneMember);
    return close('}');
  }

  bool read_message(AgentMessage& out) {
    std::string_view name;
    bool bare = false;
    if (!read_tag(name, bare)) return false;
    const std::size_t kind = kind_index(name);
    if (kind == kNotFound) return tokens_.fail_key(JsonFault::UnknownKind, name);
    if (bare) return fail(JsonFault::UnitVariantForPayload);  // every kind carries a block
    bool read = false;
    switch (kind) {
      case 0:
        read = read_block(out.emplace<SchemaBlock>());
        break;
      case 1:
        read = read_block(out.emplace<DataBlock>());
        break;
      case 2:
        read = read_block(out.emplace<FunctionsBlock>());
        break;
      case 3:
        read = read_block(out.emplace<CallBlock>());
        break;
      default:
        read = read_block(out.emplace<ResultBlock>());
        break;
    }
    return read && end_tag();
  }

  // A block or other model object, in either shape.
  template <class T>
  bool read_block(T& out) {
    switch (tokens_.peek()) {
      case '{':
        return read_object_shape(out);
      case '[':
        return read_array_shape(out);
      default:
        return fail_type();
    }
  }

  // Members in any order; unknown keys skipped with their values; each key at most once;
  // every key present except the optional ones.
  template <class T>
  bool read_object_shape(T& out) {
    constexpr auto& names = Keys<T>::names;
    if (!open('{')) return false;
    unsigned seen = 0;
    std::vector<std::string> skipped;  // unknown keys met so far, to refuse one given twice
    if (tokens_.peek() != '}') {
      do {
        std::string_view key;
        if (!read_key(key)) return false;
        const std::size_t index = find_name(names, key);
        if (index == kNotFound) {
          if (!skip_unknown_member(key, skipped)) return false;
          continue;
        }
        if ((seen & (1U << index)) != 0) return tokens_.fail_key(JsonFault::DuplicateKey, key);
        seen |= 1U << index;
        if (!read_member(out, index)) return false;
      } while (tokens_.consume(','));
    }
    if (!close('}')) return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const unsigned bit = 1U << i;
      if ((seen & bit) == 0 && (Keys<T>::optional & bit) == 0) {
        return tokens_.fail_key(JsonFault::MissingKey, names[i]);
      }
    }
    return true;
  }

  bool skip_unknown_member(std::string_view key, std::vector<std::string>& skipped) {
    for (const std::string& earlier : skipped) {
      if (earlier == key) return tokens_.fail_key(JsonFault::DuplicateKey, key);
    }
    skipped.emplace_back(key);
    return skip_value();
  }

  // Exactly one value per key, in key order.
  template <class T>
  bool read_array_shape(T& out) {
    constexpr std::size_t count = Keys<T>::names.size();
    if (!open('[')) return false;
    for (std::size_t i = 0; i < count; ++i) {
      if (tokens_.peek() == ']') return fail(JsonFault::WrongLength);
      if (i > 0 && !tokens_.expect(',')) return false;
      if (!read_member(out, i)) return false;
    }
    if (tokens_.peek() == ',') return fail(JsonFault::WrongLength);
    return close(']');
  }

  // The value of key number `key` of each object.
  bool read_member(SchemaBlock& out, std::size_t key) {
    switch (key) {
      case 0:
        return read_id(out.id);
      case 1:
        return read_string(out.label);
      default:
        return read_list(out.fields, [this](SchemaField& field) { return read_block(field); });
    }
  }

  bool read_member(SchemaField& out, std::size_t key) {
    return key == 0 ? read_string(out.name) : read_type(out.field_type);
  }

  bool read_member(DataBlock& out, std::size_t key) {
    return key == 0 ? read_optional_string(out.schema_label) : read_records(out.records);
  }

  bool read_member(FunctionsBlock& out, std::size_t) {
    return read_list(out.functions, [this](FunctionDef& function) { return read_block(function); });
  }

  bool read_member(FunctionDef& out, std::size_t key) {
    switch (key) {
      case 0:
        return read_string(out.name);
      case 1:
        return read_string(out.description);
      case 2:
        return read_params(out.inputs);
      default:
        return read_params(out.outputs);
    }
  }

  bool read_member(FunctionParam& out, std::size_t key) {
    switch (key) {
      case 0:
        return read_string(out.name);
      case 1:
        return read_type(out.param_type);
      default:
        return read_flag(out.required);
    }
  }

  bool read_member(CallBlock& out, std::size_t key) {
    if (key == 0) return read_string(out.function_name);
    return read_list(out.arguments, [this](std::pair<std::string, std::string>& argument) {
      return read_string_pair(argument.first, argument.second);
    });
  }

  bool read_member(ResultBlock& out, std::size_t key) {
    switch (key) {
      case 0:
        return read_params(out.output_schema);
      case 1:
        return read_records(out.records);
      case 2:
        return read_status(out.status);
      default:
        return read_optional_string(out.error_message);
    }
  }

  template <class T, class ReadItem>
  bool read_list(std::vector<T>& out, ReadItem read_item) {
    if (tokens_.peek() != '[') return fail_type();
    if (!open('[')) return false;
    if (tokens_.peek() != ']') {
      do {
        if (!read_item(out.emplace_back())) return false;
      } while (tokens_.consume(','));
    }
    return close(']');
  }

  bool read_params(std::vector<FunctionParam>& out) {
    return read_list(out, [this](FunctionParam& param) { return read_block(param); });
  }

  bool read_records(std::vector<Record>& out) {
    std::size_t width = 0;  // the records of a block mostly share one width: reserve it
    return read_list(out, [this, &width](Record& record) {
      record.reserve(width);
      if (!read_list(record, [this](std::string& value) { return read_string(value); })) {
        return false;
      }
      width = record.size();
      return true;
    });
  }

  // An argument or a Reference payload: an array of exactly two strings.
  bool read_string_pair(std::string& first, std::string& second) {
    if (tokens_.peek() != '[') return fail_type();
    if (!open('[')) return false;
    if (tokens_.peek() == ']') return fail(JsonFault::WrongLength);
    if (!read_string(first)) return false;
    if (tokens_.peek() == ']') return fail(JsonFault::WrongLength);
    if (!tokens_.expect(',') || !read_string(second)) return false;
    if (tokens_.peek() == ',') return fail(JsonFault::WrongLength);
    return close(']');
  }

  bool read_string(std::string& out) {
    if (tokens_.peek() != '"') return fail_type();
    return tokens_.read_string(out);
  }

  bool read_optional_string(std::optional<std::string>& out) {
    if (tokens_.peek() == 'n') {
      out.reset();
      return tokens_.read_literal("null");
    }
    return read_string(out.emplace());
  }

  bool read_flag(bool& out) {
    switch (tokens_.peek()) {
      case 't':
        out = true;
        return tokens_.read_literal("true");
      case 'f':
        out = false;
        return tokens_.read_literal("false");
      default:
        return fail_type();
    }
  }

  // A JSON integer in the signed 32-bit range. `-0`, a fraction or an exponent makes the
  // number a double, which is refused like any other non-integer.
  bool read_id(std::int32_t& out) {
    if (!json::starts_number(tokens_.peek())) return fail_type();
    const char* start = tokens_.position();
    json::Number number;
    if (!tokens_.read_number(number)) return false;
    if (number.kind != json::Number::Kind::Signed ||
        number.i < std::numeric_limits<std::int32_t>::min() ||
        number.i > std::numeric_limits<std::int32_t>::max()) {
      return tokens_.fail_at(JsonFault::IdNotInt32, start);
    }
    out = static_cast<std::int32_t>(number.i);
    return true;
  }

  // A variant without payload given as an object carries null as its value.
  bool read_null_payload() {
    if (tokens_.peek() != 'n') return fail_type();
    return tokens_.read_literal("null");
  }

  bool read_type(DslType& out) {
    std::string_view name;
    bool bare = false;
    if (!read_tag(name, bare)) return false;
    if (name == "Reference") {
      if (bare) return fail(JsonFault::UnitVariantForPayload);
      dsl::Reference reference;
      if (!read_string_pair(reference.label, reference.field)) return false;
      out = std::move(reference);
    } else {
      if (!unit_type(name, out)) return tokens_.fail_key(JsonFault::UnknownVariant, name);
      if (!bare && !read_null_payload()) return false;
    }
    return bare || end_tag();
  }

  bool read_status(ResultStatus& out) {
    std::string_view name;
    bool bare = false;
    if (!read_tag(name, bare)) return false;
    if (!status_named(name, out)) return tokens_.fail_key(JsonFault::UnknownVariant, name);
    if (bare) return true;
    return read_null_payload() && end_tag();
  }

  // Any well-formed JSON value, kept nowhere. Its arrays and objects count towards the
  // depth limit like all others.
  bool skip_value() {
    switch (tokens_.peek()) {
      case '{':
        return skip_object();
      case '[':
        return skip_array();
      case '"':
        return tokens_.skip_string();
      case 't':
        return tokens_.read_literal("true");
      case 'f':
        return tokens_.read_literal("false");
      case 'n':
        return tokens_.read_literal("null");
      default:
        if (!json::starts_number(tokens_.peek())) return tokens_.fail_here();
        return tokens_.skip_number();
    }
  }

  bool skip_array() {
    if (!open('[')) return false;
    if (tokens_.peek() != ']') {
      do {
        if (!skip_value()) return false;
      } while (tokens_.consume(','));
    }
    return close(']');
  }

  bool skip_object() {
    if (!open('{')) return false;
    if (tokens_.peek() != '}') {
      do {
        if (tokens_.peek() != '"') return tokens_.fail_here();
        if (!tokens_.skip_string() || !tokens_.expect(':') || !skip_value()) return false;
      } while (tokens_.consume(','));
    }
    return close('}');
  }

  json::Tokenizer tokens_;
  int depth_ = 0;
  std::string key_scratch_;  // keys that hold escapes, decoded
};

}  // namespace

Result<AgentMessage, json::JsonError> read_structured(std::string_view text) {
  return StructuredReader(text).read_document();
}

}  // namespace tarvik
