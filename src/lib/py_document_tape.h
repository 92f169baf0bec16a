#pragma once
// A document given as plain Python values, laid out as a DocumentTape without copying its
// texts: the tape views the str objects' UTF-8, so the input must outlive the tape. Nothing
// here runs Python code, so the values cannot change while they are read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/document_tape.h"
#include "lib/py_ref.h"

namespace tarvik::py {

// The texts and member order of the dicts seen lately, by their key objects: documents repeat
// a few shapes of dict whose keys are the same str objects, so each shape's keys are read and
// sorted once. Valid while those str objects live (the conversion holds the document).
class KeyOrders {
 public:
  static constexpr std::size_t kMaxKeys = 8;
  struct Shape {
    std::size_t count = 0;
    PyObject* keys[kMaxKeys];
    std::string_view texts[kMaxKeys];
    std::uint8_t slots[kMaxKeys];  // each key's place among the keys in text order
  };

  // The shape of a dict whose keys, in its order, are `keys`; null when not known.
  const Shape* find(PyObject* const* keys, std::size_t count) const noexcept {
    const Shape& shape = shapes_[place(keys, count)];
    if (shape.count != count || count == 0) return nullptr;
    for (std::size_t i = 0; i < count; ++i) {
      if (shape.keys[i] != keys[i]) return nullptr;
    }
    return &shape;
  }
  void remember(const Shape& shape) noexcept {
    if (shape.count > 0) shapes_[place(shape.keys, shape.count)] = shape;
  }

 private:
  static std::size_t place(PyObject* const* keys, std::size_t count) noexcept {
    const auto first = reinterpret_cast<std::uintptr_t>(count > 0 ? keys[0] : nullptr);
    return ((first >> 4) ^ (first >> 12) ^ count) % kShapes;
  }
  static constexpr std::size_t kShapes = 16;
  std::array<Shape, kShapes> shapes_{};
};

// Where the values of one document are laid out.
struct Layout {
  json::DocumentTape& tape;
  KeyOrders& orders;
};

// Lays out `document` in `tape`. When `document` is a dict with none of the members "call",
// "result" and "apiVersion" (so that only array groups read its arrays of objects), such
// arrays in it and in its dict members are deferred: this reader lays out their items one at
// a time. The reader must outlive the tape's use.
//
// The conversion may go on while every value read is None, bool, a str with UTF-8 text, an
// int within 64 signed bits, a finite float, an exact dict with str keys, a list or a tuple,
// at most 127 lists, tuples and dicts deep. At the first other value `failed()` turns true,
// with no Python error set: the caller then drops what it made and takes the general
// converter (value_from_py), which accepts other mappings and sequences and reports what it
// cannot convert. Runs no Python code.
class PyDocumentReader : public json::ItemReader {
 public:
  explicit PyDocumentReader(PyObject* document, json::DocumentTape& tape);
  bool failed() const noexcept { return failed_; }
  const json::DocumentTape* read_item(const json::TapeNode& array, std::size_t index) override;

 private:
  json::DocumentTape item_;
  KeyOrders orders_;
  bool failed_ = false;
};

}  // namespace tarvik::py
