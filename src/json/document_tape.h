#pragma once
// A document laid out for the flattening: every value one small node in one array, object
// members in ascending byte order of their keys, texts viewed where they already live (in a
// json::Value or in the caller's Python objects) instead of copied. Built in one pass, read
// many times; building it costs a few appends per value and no allocation per object.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "json/value.h"

namespace tarvik::json {

enum class TapeKind : std::uint8_t {
  Null,
  False,
  True,
  Int,
  Uint,
  Double,
  String,
  ArrayNode,
  ObjectNode
};

using NodeIndex = std::uint32_t;

struct TapeNode {
  TapeKind kind = TapeKind::Null;
  // An array of objects whose items the tape does not hold: an ItemReader reads them one at
  // a time from `source`, each `depth` containers deep.
  bool deferred = false;
  std::uint8_t depth = 0;
  // Bytes of a string (which may pass 4 GiB); members of an object; items of an array.
  std::size_t size = 0;
  union {
    std::int64_t int_value = 0;
    std::uint64_t uint_value;
    double double_value;
    const char* text;     // a string's bytes
    std::uint32_t first;  // an object's first member, an array's first item
    const void* source;   // a deferred array's items
  };

  bool is_object() const noexcept { return kind == TapeKind::ObjectNode; }
  bool is_array() const noexcept { return kind == TapeKind::ArrayNode; }
  bool is_string() const noexcept { return kind == TapeKind::String; }
  bool is_container() const noexcept { return is_object() || is_array(); }
  std::string_view string() const noexcept { return {text, size}; }
};

struct TapeMember {
  const char* key_text;
  std::size_t key_size;
  NodeIndex value;
  std::string_view key() const noexcept { return {key_text, key_size}; }
};

// A growable array of plain values from realloc: growing a large one moves no bytes (the
// system remaps its pages), where a std::vector copies every element into fresh memory, and
// new slots are not filled before they are written.
template <class T>
class PodArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodArray() noexcept = default;
  ~PodArray() { std::free(data_); }
  PodArray(const PodArray&) = delete;
  PodArray& operator=(const PodArray&) = delete;
  PodArray(PodArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}

  // Adds `n` slots, left unwritten, and returns the index of the first.
  std::size_t extend(std::size_t n) {
    if (capacity_ - size_ < n) [[unlikely]] reallocate(std::max(size_ + n, 2 * capacity_ + 256));
    const std::size_t first = size_;
    size_ += n;
    return first;
  }
  void reserve(std::size_t n) {
    if (n > capacity_) reallocate(n);
  }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  const T* data() const noexcept { return data_; }
  T* data() noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  void clear() noexcept { size_ = 0; }

 private:
  [[gnu::noinline]] void reallocate(std::size_t capacity) {
    void* moved = std::realloc(static_cast<void*>(data_), capacity * sizeof(T));
    if (moved == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(moved);
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

class DocumentTape;

// Reads the items of deferred arrays, so that a large array of objects is laid out one item
// at a time in memory that is used again for the next item, rather than all at once.
class ItemReader {
 public:
  virtual ~ItemReader() = default;
  // A tape whose root is item `index` of `array`, valid until the next call; null when the
  // item cannot be read, and then the whole conversion is to be abandoned.
  virtual const DocumentTape* read_item(const TapeNode& array, std::size_t index) = 0;
};

class DocumentTape {
 public:
  DocumentTape() = default;
  // Views `value`'s texts: the value must outlive the tape.
  explicit DocumentTape(const Value& value) { append(value); }

  // Appends `value` (and everything in it) and returns its node. The first value appended
  // is the document.
  NodeIndex append(const Value& value);

  const TapeNode& root() const noexcept { return nodes_[0]; }
  const TapeNode& node(NodeIndex index) const noexcept { return nodes_[index]; }
  std::span<const TapeMember> members(const TapeNode& object) const noexcept {
    return {members_.data() + object.first, object.size};
  }
  // The items of an array that is not deferred.
  std::span<const NodeIndex> items(const TapeNode& array) const noexcept {
    if (array.deferred) return {};
    return {items_.data() + array.first, array.size};
  }
  // Item `index` of `array` as a node of the returned tape: this tape, or for a deferred
  // array the item reader's, valid until the next deferred item is read. Null when a
  // deferred item cannot be read.
  std::pair<const DocumentTape*, const TapeNode*> item(const TapeNode& array,
                                                       std::size_t index) const;
  // The value of member `key`, or null.
  const TapeNode* find(const TapeNode& object, std::string_view key) const noexcept;

  // A non-empty array whose first item is an object: a group of linked records.
  bool is_object_array(const TapeNode& value) const noexcept {
    return value.is_array() && value.size > 0 &&
           (value.deferred || node(items(value).front()).is_object());
  }

  // Building, for readers of other kinds of documents. A container is opened with its size;
  // its members or items are then set slot by slot, in any order, and an object's members
  // are put in key order once all are set.
  NodeIndex add_node(const TapeNode& node) {
    const std::size_t index = nodes_.extend(1);
    nodes_[index] = node;
    return static_cast<NodeIndex>(index);
  }
  NodeIndex add_object(std::uint32_t member_count);
  NodeIndex add_array(std::uint32_t item_count);
  // An array whose first item is an object, its items left in `source` for `reader`. Only
  // array groups read such arrays (see flatten_array_group).
  NodeIndex add_deferred_array(const void* source, std::uint32_t item_count, int depth);
  void set_item_reader(ItemReader* reader) noexcept { reader_ = reader; }
  void set_member(NodeIndex object, std::uint32_t slot, std::string_view key,
                  NodeIndex value) noexcept {
    members_[nodes_[object].first + slot] =
        TapeMember{key.data(), key.size(), value};
  }
  void set_item(NodeIndex array, std::uint32_t slot, NodeIndex value) noexcept;
  // Sorts an object's members by key; the keys must differ.
  void sort_members(NodeIndex object) noexcept;
  void clear() noexcept;

 private:
  PodArray<TapeNode> nodes_;
  PodArray<TapeMember> members_;
  PodArray<NodeIndex> items_;
  ItemReader* reader_ = nullptr;
};

// Scalars as nodes. Texts longer than 4 GiB are not held (readers refuse them first).
TapeNode tape_string(std::string_view text) noexcept;
TapeNode tape_int(std::int64_t value) noexcept;
TapeNode tape_uint(std::uint64_t value) noexcept;
TapeNode tape_double(double value) noexcept;
TapeNode tape_bool(bool value) noexcept;

// The compact JSON text of a node, as write_json writes the same value.
void append_tape_json(std::string& out, const DocumentTape& tape, const TapeNode& node);

}  // namespace tarvik::json
