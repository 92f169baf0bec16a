/*
 * Lays out a json::Value as one flat array of small nodes, with object members and array items
 * held in two side arrays that each container points into by first index and count. append walks
 * the value depth first: a container node is added with its size, its slots are reserved, and each
 * child is appended and then written into its slot. find looks up a member by key; item resolves
 * an array index, handing deferred arrays to the ItemReader; append_tape_json turns a node back
 * into compact JSON text.
 */
#include "json/document_tape.h"

#include <algorithm>
#include <utility>

#include "json/writer.h"

namespace tarvik::json {
namespace {

// Keys are mostly a few bytes that differ early: a byte loop settles them without a call.
bool member_less(const TapeMember& a, const TapeMember& b) noexcept {
  const std::size_t common = std::min(a.key_size, b.key_size);
  for (std::size_t i = 0; i < common; ++i) {
    // Bytes are compared unsigned, so a byte of 0x80 or more sorts after every ASCII byte,
    // whatever the signedness of char.
    const auto x = static_cast<unsigned char>(a.key_text[i]);
    const auto y = static_cast<unsigned char>(b.key_text[i]);
    if (x != y) return x < y;
  }
  // Equal up to the shorter length: the shorter key comes first, so "ab" sorts before "abc".
  return a.key_size < b.key_size;
}

bool same_key(const TapeMember& member, std::string_view key) noexcept {
  // Checking sizes first keeps the loop within both keys.
  if (member.key_size != key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (member.key_text[i] != key[i]) return false;
  }
  return true;
}

TapeNode scalar_node(const Value& value) {
  return std::visit(
      [](const auto& v) -> TapeNode {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          return tape_bool(v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return tape_int(v);
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          return tape_uint(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return tape_double(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return tape_string(v);
        } else {
          // Only append calls this, and only after its object and array branches, so what reaches
          // here is null.
          return TapeNode{};  // null; containers are added by append
        }
      },
      value.storage());
}

void append_members_json(std::string& out, const DocumentTape& tape, const TapeNode& object) {
  out += '{';
  bool first = true;
  // Members come out in the order they sit on the tape, which is key order once an object is
  // sorted.
  for (const TapeMember& member : tape.members(object)) {
    if (!first) out += ',';
    first = false;
    append_string(out, member.key());
    out += ':';
    append_tape_json(out, tape, tape.node(member.value));
  }
  out += '}';
}

void append_items_json(std::string& out, const DocumentTape& tape, const TapeNode& array) {
  out += '[';
  bool first = true;
  // For a deferred array items() is empty, so this writes "[]".
  for (NodeIndex item : tape.items(array)) {
    if (!first) out += ',';
    first = false;
    append_tape_json(out, tape, tape.node(item));
  }
  out += ']';
}

}  // namespace

TapeNode tape_string(std::string_view text) noexcept {
  TapeNode node;
  node.kind = TapeKind::String;
  node.size = text.size();
  // The node points at the caller's bytes, so they must outlive the tape.
  node.text = text.data();
  return node;
}

TapeNode tape_int(std::int64_t value) noexcept {
  TapeNode node;
  node.kind = TapeKind::Int;
  node.int_value = value;
  return node;
}

TapeNode tape_uint(std::uint64_t value) noexcept {
  TapeNode node;
  node.kind = TapeKind::Uint;
  node.uint_value = value;
  return node;
}

TapeNode tape_double(double value) noexcept {
  TapeNode node;
  node.kind = TapeKind::Double;
  node.double_value = value;
  return node;
}

TapeNode tape_bool(bool value) noexcept {
  TapeNode node;
  // A boolean has no payload: its kind alone holds the value.
  node.kind = value ? TapeKind::True : TapeKind::False;
  return node;
}

NodeIndex DocumentTape::add_object(std::uint32_t member_count) {
  TapeNode node;
  node.kind = TapeKind::ObjectNode;
  node.size = member_count;
  // extend leaves the slots unwritten, so every slot must be set through set_member before
  // members() reads them.
  node.first = static_cast<std::uint32_t>(members_.extend(member_count));
  return add_node(node);
}

NodeIndex DocumentTape::add_array(std::uint32_t item_count) {
  TapeNode node;
  node.kind = TapeKind::ArrayNode;
  node.size = item_count;
  node.first = static_cast<std::uint32_t>(items_.extend(item_count));
  return add_node(node);
}

NodeIndex DocumentTape::add_deferred_array(const void* source, std::uint32_t item_count,
                                           int depth) {
  TapeNode node;
  node.kind = TapeKind::ArrayNode;
  node.deferred = true;
  node.depth = static_cast<std::uint8_t>(depth);
  node.size = item_count;
  node.source = source;
  return add_node(node);
}

std::pair<const DocumentTape*, const TapeNode*> DocumentTape::item(const TapeNode& array,
                                                                   std::size_t index) const {
  // A plain array is indexed directly with no bounds check, so index must be below array.size.
  if (!array.deferred) return {this, &node(items(array)[index])};
  // Without a reader, a deferred item reads as {nullptr, nullptr}, the same as an item that cannot
  // be read.
  const DocumentTape* read = reader_ ? reader_->read_item(array, index) : nullptr;
  if (read == nullptr) return {nullptr, nullptr};
  return {read, &read->root()};
}

void DocumentTape::set_item(NodeIndex array, std::uint32_t slot, NodeIndex value) noexcept {
  // Slots count from the array's first item, found afresh through its node on each call.
  items_[nodes_[array].first + slot] = value;
}

void DocumentTape::sort_members(NodeIndex object) noexcept {
  const TapeNode& node = nodes_[object];
  TapeMember* begin = members_.data() + node.first;
  TapeMember* end = begin + node.size;
  // Objects mostly have a few members: an insertion sort needs no buffer and no calls.
  if (node.size <= 16) {
    for (TapeMember* i = begin + 1; i < end; ++i) {
      // Each member moves left past every larger key; keys must differ, since an equal pair simply
      // stays put.
      for (TapeMember* j = i; j > begin && member_less(*j, *(j - 1)); --j) std::swap(*j, *(j - 1));
    }
  } else {
    std::sort(begin, end, member_less);
  }
}

void DocumentTape::clear() noexcept {
  // Only sizes are reset; the capacity stays, so a rebuilt tape reuses its memory.
  nodes_.clear();
  members_.clear();
  items_.clear();
}

// Recursion follows the value's nesting, which the JSON reader bounds at 127 levels.
NodeIndex DocumentTape::append(const Value& value) {
  prefetch_following(value);
  if (value.is_object()) {
    const Object& object = value.as_object();
    // The container is added before its children, so the first value appended gets node 0, the
    // root.
    const NodeIndex index = add_object(static_cast<std::uint32_t>(object.size()));
    std::uint32_t slot = 0;
    // Members are already in key order.
    for (const auto& [key, member] : object) set_member(index, slot++, key, append(member));
    return index;
  }
  if (value.is_array()) {
    const Array& array = value.as_array();
    const NodeIndex index = add_array(static_cast<std::uint32_t>(array.size()));
    for (std::uint32_t slot = 0; slot < array.size(); ++slot) {
      // The child is appended before set_item finds the slot by index, so a realloc during the
      // child's append leaves no stale pointer.
      set_item(index, slot, append(array[slot]));
    }
    return index;
  }
  return add_node(scalar_node(value));
}

const TapeNode* DocumentTape::find(const TapeNode& object, std::string_view key) const noexcept {
  const std::span<const TapeMember> all = members(object);
  // Up to 8 members, a linear scan needs no ordering and no call.
  if (all.size() <= 8) {
    for (const TapeMember& member : all) {
      if (same_key(member, key)) return &nodes_[member.value];
    }
    return nullptr;
  }
  auto at = std::lower_bound(
      all.begin(), all.end(), key,
      [](const TapeMember& m, std::string_view k) { return key_less(m.key(), k); });
  // lower_bound yields the first member not less than key, so equality must still be checked: a
  // missing key yields null.
  return at != all.end() && at->key() == key ? &nodes_[at->value] : nullptr;
}

void append_tape_json(std::string& out, const DocumentTape& tape, const TapeNode& node) {
  switch (node.kind) {
    case TapeKind::Null: out += "null"; break;
    case TapeKind::False: out += "false"; break;
    case TapeKind::True: out += "true"; break;
    case TapeKind::Int: append_int(out, node.int_value); break;
    case TapeKind::Uint: append_uint(out, node.uint_value); break;
    case TapeKind::Double: append_double(out, node.double_value); break;
    case TapeKind::String: append_string(out, node.string()); break;
    case TapeKind::ArrayNode: append_items_json(out, tape, node); break;
    case TapeKind::ObjectNode: append_members_json(out, tape, node); break;
  }
}

}  // namespace tarvik::json
