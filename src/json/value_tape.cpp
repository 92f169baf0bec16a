/*
 * Lays a Value out on a DocumentTape. For a data document (an object lacking "call", "result" and
 * "apiVersion"), each member of the top object that is a non-empty array whose first item is an
 * object goes on the tape as a deferred node pointing at its Array, and read_item later lays out
 * one requested item at a time.
 */
#include "json/value_tape.h"

namespace tarvik::json {

bool defers_arrays(const Value& document) noexcept {
  if (!document.is_object()) return false;
  const Object& top = document.as_object();
  return !top.contains("call") && !top.contains("result") && !top.contains("apiVersion");
}

NodeIndex append_deferring(DocumentTape& tape, const Value& value, int depth, bool defer_here) {
  if (defer_here && value.is_array() && !value.as_array().empty() &&
      value.as_array().front().is_object()) {
    return tape.add_deferred_array(&value.as_array(),
                                   static_cast<std::uint32_t>(value.as_array().size()), depth + 1);
  }
  // Below the document's object members nothing is deferred.
  if (!value.is_object() || depth > 1) return tape.append(value);
  const Object& object = value.as_object();
  const NodeIndex index = tape.add_object(static_cast<std::uint32_t>(object.size()));
  std::uint32_t slot = 0;
  for (const auto& [key, member] : object) {
    const NodeIndex child = append_deferring(tape, member, depth + 1, true);
    tape.set_member(index, slot++, key, child);
  }
  return index;
}

ValueDocument::ValueDocument(const Value& document) {
  if (defers_arrays(document)) {
    append_deferring(tape_, document, 0, false);
  } else {
    tape_.append(document);
  }
  tape_.set_item_reader(this);
}

const DocumentTape* ValueDocument::read_item(const TapeNode& array, std::size_t index) {
  // The returned tape is item_ itself, cleared and refilled on every call, so it is valid only
  // until the next read_item.
  item_.clear();
  item_.append(static_cast<const Array*>(array.source)->at(index));
  return &item_;
}

}  // namespace tarvik::json
