#pragma once
// What the document mapping (messages_to_document) builds its output with. The mapping walks
// the messages and asks a builder for each node of the document; ValueBuilder makes a
// json::Value, document_text.cpp writes JSON text, and the Python module has a builder that
// makes Python objects straight away, without a json::Value in between. A builder provides:
//
//   using Node = ...;                       a built value, movable
//   Node cell(Value value);                 a value made as a json::Value first, such as the
//                                           small "call" member
//   Node typed(const DslType& type, std::string_view text);
//                                           a cell by its column type: typed_cell's value
//   Node text(std::string_view text);       a cell by no type: text_to_value's value
//   Node array(std::span<Node> items);
//   Node object(std::span<Member<Node>> members);
//                                           members in ascending byte order of their keys,
//                                           each key once (see sort_members)
// array and object may move the nodes out of the span.
//
// A builder that can fail (the Python one, when memory runs out) makes a Node that says so;
// the mapping itself never fails and never looks inside a Node.
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/cell_rules.h"
#include "json/document.h"
#include "json/value.h"

namespace tarvik::json {

// One member of an object being built. The key points into the messages or is a constant.
template <class Node>
struct Member {
  std::string_view key;
  Node node;
};

// Puts members into ascending key order; of a key given twice the later one stays. Objects
// are small and mostly close to sorted, so an insertion sort, which keeps equal keys in
// order, does it without a buffer.
template <class Node>
void sort_members(std::vector<Member<Node>>& members) {
  for (std::size_t i = 1; i < members.size(); ++i) {
    for (std::size_t j = i; j > 0 && key_less(members[j].key, members[j - 1].key); --j) {
      std::swap(members[j], members[j - 1]);
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (kept > 0 && members[kept - 1].key == members[i].key) {
      members[kept - 1].node = std::move(members[i].node);
    } else {
      if (kept != i) members[kept] = std::move(members[i]);
      ++kept;
    }
  }
  members.resize(kept);
}

// Builds a json::Value.
struct ValueBuilder {
  using Node = Value;

  Node cell(Value value) { return value; }
  Node typed(const DslType& type, std::string_view text) { return typed_cell(type, text); }
  Node text(std::string_view text) { return text_to_value(text); }

  Node array(std::span<Node> items) {
    return Value(
        Array(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())));
  }

  Node object(std::span<Member<Node>> members) {
    std::vector<Object::Member> sorted;
    sorted.reserve(members.size());
    for (Member<Node>& member : members) {
      sorted.emplace_back(std::string(member.key), std::move(member.node));
    }
    return Value(Object::from_members(std::move(sorted)));
  }
};

}  // namespace tarvik::json
