#pragma once
// Flattening: nested JSON objects become linked records. Every object becomes one record
// of a schema named after the member that held it, with a generated ID first; a nested
// object is replaced by its ID, and the items of an array of objects carry their parent's
// ID in an "@<parent>.ID" column. A label's schema is inferred from the first of its
// objects to be stored.
//
// Recursion follows the nesting of the input, one level per array or object level; the
// JSON reader bounds that at 127.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/value.h"
#include "model/message.h"

namespace tarvik::json {

// Hashes std::string keys so that a std::string_view finds them without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// Everything one conversion has stored so far. Created empty for each conversion, and
// used with one document only.
struct FlattenState {
  TextMap<SchemaBlock> schemas_by_label;  // stored once per label, never changed after
  TextMap<std::vector<Record>> records_by_label;
  TextMap<std::int32_t> id_counters;  // the next ID of each label; a label starts at 1
  std::vector<std::string> label_order;  // labels in the order their schemas were stored

  // The scalar members of the conversion's document, gathered by the first
  // flatten_array_group call, so that a document with many array groups is scanned for
  // siblings once, not once per group (which would take quadratic time).
  const Object* sibling_source = nullptr;
  std::vector<const Object::Member*> scalar_members;
};

// The parent of an object that stands in an array: its record gets the column
// "@" + label + ".ID" holding `id`.
struct ParentLink {
  std::string_view label;
  std::string_view id;
};

// Stores one record of `label` for `object` (and, first or after, the records of its
// nested objects and arrays of objects). Returns the record's ID text.
std::string flatten_object(FlattenState& state, std::string_view label, const Object& object,
                           std::optional<ParentLink> parent);

// Flattens every object item of `items` (other items are skipped) under `label`, each
// with `parent`. Returns the first object item's ID: what a record's cell for the array
// holds.
std::string flatten_items(FlattenState& state, std::string_view label, const Array& items,
                          std::optional<ParentLink> parent);

// Stores the records of the array of objects `container[key]`, one per object element,
// and, when the top-level `document` has scalar members besides `group_key`, a parent
// record "<group_key>_parent" holding them, which the element records link to. Does
// nothing when `container[key]` is not an array whose first element is an object.
void flatten_array_group(FlattenState& state, const Object& document, std::string_view group_key,
                         const Object& container, std::string_view key);

}  // namespace tarvik::json
