#include "json/document_text.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "json/build_document.h"
#include "json/cell_rules.h"
#include "json/document_builder.h"
#include "json/writer.h"

namespace tarvik::json {
namespace {

// A piece of written JSON text: [start, start + size) of the builder's buffer.
struct Fragment {
  std::size_t start = 0;
  std::size_t size = 0;
};

// A document builder (document_builder.h) whose nodes are pieces of JSON text. Each node is
// written at the end of one buffer as soon as it is asked for. The mapping asks for the
// parts of an array or object just before the whole, so they are the last pieces written:
// from the first of them to the end, the buffer holds only them (and perhaps a piece that a
// later member of the same key replaced). Usually they lie in order, and the whole is made
// in place; otherwise it is put together in a second buffer and then takes their place.
// Either way a piece is moved once per level of nesting above it.
class TextDocument {
 public:
  using Node = Fragment;

  explicit TextDocument(std::string& out) : out_(out) {}

  Node cell(const Value& value) {
    const std::size_t start = out_.size();
    append_json(out_, value);
    return written_since(start);
  }

  Node typed(const DslType& type, std::string_view text) {
    if (std::holds_alternative<dsl::Int>(type)) {
      if (const std::optional<std::int64_t> n = integer_rule(text)) {
        const std::size_t start = out_.size();
        append_int(out_, *n);
        return written_since(start);
      }
    } else if (!std::holds_alternative<dsl::Float>(type)) {
      return this->text(text);
    }
    return cell(typed_cell(type, text));
  }

  Node text(std::string_view text) {
    if (!is_plain_text(text)) return cell(text_to_value(text));
    const std::size_t start = out_.size();
    append_string(out_, text);
    return written_since(start);
  }

  Node array(std::span<Node> items) {
    labels_.clear();
    label_ends_.assign(items.size(), 0);
    if (in_place(items, [](const Node& item) { return item; })) return enclosed('[', items, ']');
    const std::size_t start = first_start(items, [](const Node& item) { return item.start; });
    assembly_.assign(1, '[');
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) assembly_ += ',';
      append_piece(items[i]);
    }
    assembly_ += ']';
    return replace_from(start);
  }

  Node object(std::span<Member<Node>> members) {
    // Each member's key, quoted, with its colon: written ahead of its value below.
    labels_.clear();
    label_ends_.clear();
    for (const Member<Node>& member : members) {
      append_string(labels_, member.key);
      labels_ += ':';
      label_ends_.push_back(labels_.size());
    }
    if (in_place(members, [](const Member<Node>& member) { return member.node; })) {
      return enclosed('{', members, '}');
    }
    const std::size_t start =
        first_start(members, [](const Member<Node>& member) { return member.node.start; });
    assembly_.assign(1, '{');
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) assembly_ += ',';
      assembly_.append(labels_, label_start(i), label_ends_[i] - label_start(i));
      append_piece(members[i].node);
    }
    assembly_ += '}';
    return replace_from(start);
  }

 private:
  Node written_since(std::size_t start) const noexcept { return {start, out_.size() - start}; }

  std::size_t label_start(std::size_t i) const noexcept { return i == 0 ? 0 : label_ends_[i - 1]; }

  // Whether the pieces lie one after the other, in order, up to the end of the buffer: the
  // usual case, where the whole is made where they lie by moving each piece right by what
  // comes before it (see enclosed).
  template <class Part, class PieceOf>
  bool in_place(std::span<Part> parts, PieceOf piece_of) const noexcept {
    std::size_t end = out_.size();
    for (std::size_t i = parts.size(); i-- > 0;) {
      const Node piece = piece_of(parts[i]);
      if (piece.start + piece.size != end) return false;
      end = piece.start;
    }
    return true;
  }

  // Opens the whole before its first piece and closes it after its last, with commas and
  // the labels (keys of an object, none for an array) in between: the buffer grows by what
  // is added, and the pieces move right, last one first, so none is overwritten before it
  // has moved.
  template <class Part>
  Node enclosed(char open, std::span<Part> parts, char close) {
    const std::size_t count = parts.size();
    const std::size_t old_size = out_.size();
    const std::size_t start = old_size - pieces_size(parts);
    const std::size_t added = 2 + (count > 0 ? count - 1 : 0) + labels_.size();
    out_.resize(old_size + added);
    char* const text = out_.data();
    std::size_t to = old_size + added;
    std::size_t from = old_size;
    text[--to] = close;
    for (std::size_t i = count; i-- > 0;) {
      const std::size_t size = piece_size(parts[i]);
      from -= size;
      to -= size;
      std::memmove(text + to, text + from, size);
      const std::size_t label_size = label_ends_[i] - label_start(i);
      to -= label_size;
      std::memcpy(text + to, labels_.data() + label_start(i), label_size);
      if (i > 0) text[--to] = ',';
    }
    text[--to] = open;
    return {start, out_.size() - start};
  }

  static std::size_t piece_size(const Node& piece) noexcept { return piece.size; }
  static std::size_t piece_size(const Member<Node>& member) noexcept { return member.node.size; }

  template <class Part>
  static std::size_t pieces_size(std::span<Part> parts) noexcept {
    std::size_t size = 0;
    for (const Part& part : parts) size += piece_size(part);
    return size;
  }

  // Where the pieces of a whole begin; the end of the buffer when it has none.
  template <class Part, class StartOf>
  std::size_t first_start(std::span<Part> parts, StartOf start_of) const noexcept {
    std::size_t start = out_.size();
    for (const Part& part : parts) start = std::min(start, start_of(part));
    return start;
  }

  void append_piece(const Node& piece) { assembly_.append(out_, piece.start, piece.size); }

  Node replace_from(std::size_t start) {
    out_.resize(start);
    out_ += assembly_;
    return written_since(start);
  }

  std::string& out_;
  std::string assembly_;
  std::string labels_;                   // the labels of the whole being made, one after another
  std::vector<std::size_t> label_ends_;  // where each of them ends in labels_
};

}  // namespace

std::string document_json(const DocumentParts& parts) {
  std::string text;
  TextDocument builder(text);
  const Fragment document = build_document(parts, builder);
  // The document is the last whole put together: it ends the buffer.
  text.erase(0, document.start);
  return text;
}

}  // namespace tarvik::json
