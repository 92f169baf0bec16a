#pragma once
// A JSON value. Objects keep one member per key, in ascending byte order of the keys.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarvik::json {

class Value;

using Array = std::vector<Value>;

// Members sorted by key (bytes compared as unsigned, a prefix first), each key once.
class Object {
 public:
  using Member = std::pair<std::string, Value>;

  Object() = default;

  // Inserts or replaces the member `key`.
  Value& set(std::string key, Value value);
  const Value* find(std::string_view key) const noexcept;
  Value* find(std::string_view key) noexcept;
  bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }

  // Builds an object from members in any order; of a key given twice the last one stays.
  static Object from_members(std::vector<Member> members);

  // Defined below Value: clang instantiates these bodies at once, and they need Value whole.
  std::vector<Member>::const_iterator begin() const noexcept;
  std::vector<Member>::const_iterator end() const noexcept;
  std::size_t size() const noexcept;
  bool empty() const noexcept;

  bool operator==(const Object& other) const;

 private:
  std::vector<Member>::const_iterator lower_bound(std::string_view key) const noexcept;
  std::vector<Member> members_;
};

class Value {
 public:
  using Storage = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double,
                               std::string, Array, Object>;

  Value() : v_(nullptr) {}
  Value(std::nullptr_t) : v_(nullptr) {}                  // NOLINT: implicit by design
  Value(bool b) : v_(b) {}                                // NOLINT
  Value(int i) : v_(std::int64_t{i}) {}                   // NOLINT
  Value(std::int64_t i) : v_(i) {}                        // NOLINT
  Value(std::uint64_t u) : v_(u) {}                       // NOLINT
  Value(double d) : v_(d) {}                              // NOLINT
  Value(std::string s) : v_(std::move(s)) {}              // NOLINT
  Value(std::string_view s) : v_(std::string(s)) {}       // NOLINT
  Value(const char* s) : v_(std::string(s)) {}            // NOLINT
  Value(Array a) : v_(std::move(a)) {}                    // NOLINT
  Value(Object o) : v_(std::move(o)) {}                   // NOLINT

  bool is_null() const noexcept { return std::holds_alternative<std::nullptr_t>(v_); }
  bool is_bool() const noexcept { return std::holds_alternative<bool>(v_); }
  bool is_int() const noexcept { return std::holds_alternative<std::int64_t>(v_); }
  bool is_uint() const noexcept { return std::holds_alternative<std::uint64_t>(v_); }
  bool is_double() const noexcept { return std::holds_alternative<double>(v_); }
  bool is_integer() const noexcept { return is_int() || is_uint(); }
  bool is_number() const noexcept { return is_integer() || is_double(); }
  bool is_string() const noexcept { return std::holds_alternative<std::string>(v_); }
  bool is_array() const noexcept { return std::holds_alternative<Array>(v_); }
  bool is_object() const noexcept { return std::holds_alternative<Object>(v_); }

  bool as_bool() const { return std::get<bool>(v_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
  std::uint64_t as_uint() const { return std::get<std::uint64_t>(v_); }
  double as_double() const { return std::get<double>(v_); }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }
  Object& as_object() { return std::get<Object>(v_); }

  const Storage& storage() const noexcept { return v_; }
  bool operator==(const Value& other) const { return v_ == other.v_; }

 private:
  Storage v_;
};

inline std::vector<Object::Member>::const_iterator Object::begin() const noexcept {
  return members_.begin();
}
inline std::vector<Object::Member>::const_iterator Object::end() const noexcept {
  return members_.end();
}
inline std::size_t Object::size() const noexcept { return members_.size(); }
inline bool Object::empty() const noexcept { return members_.empty(); }

// Asks for the memory a little after `value`, for walks that visit a whole value in order.
// A value read from text lies in memory much as it is walked: the reader makes each array and
// object once, at its end, right after its elements, so what a walk visits next comes mostly
// from the memory after the value it is at. A document too large for the caches then streams
// from memory instead of waiting for each block in turn. A prefetch never faults, so an
// address past the end of a block does no harm; it is made as an integer for that reason.
inline void prefetch_following(const Value& value) noexcept {
  constexpr std::uintptr_t kDistance = 2048;
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(&value) +
                                                   kDistance));
}

// Keys compare as unsigned bytes, so "@x" < "ID" < "id" and a prefix sorts first.
inline bool key_less(std::string_view a, std::string_view b) noexcept { return a < b; }

}  // namespace tarvik::json
