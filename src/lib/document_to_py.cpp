#include "lib/document_to_py.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "json/build_document.h"
#include "json/cell_rules.h"
#include "lib/collector_pause.h"
#include "lib/py_build.h"
#include "lib/str_cache.h"
#include "lib/value_to_py.h"
#include "model/overloaded.h"

namespace tarvik::py {
namespace {

// A document builder (json/document_builder.h) that makes Python objects. Keys and short
// texts come from the cache, so each distinct one is made once. After the first failure it
// makes nothing more (no Python call is made with an error set) and every node is null.
class PythonDocument {
 public:
  using Node = PyRef;

  explicit PythonDocument(std::size_t input_size) : strs_(input_size) {}
  ~PythonDocument() {
    for (KeySlot& slot : keys_) Py_XDECREF(slot.str);
  }
  PythonDocument(const PythonDocument&) = delete;
  PythonDocument& operator=(const PythonDocument&) = delete;

  Node cell(json::Value value) {
    if (failed_) return Node();
    return checked(std::visit(
        Overloaded{
            [](std::nullptr_t) { return new_ref(Py_None); },
            [](bool b) { return new_ref(b ? Py_True : Py_False); },
            [](std::int64_t i) { return PyRef::steal(PyLong_FromLongLong(i)); },
            [](std::uint64_t u) { return PyRef::steal(PyLong_FromUnsignedLongLong(u)); },
            [](double d) { return PyRef::steal(PyFloat_FromDouble(d)); },
            [&](const std::string& s) { return strs_.get(s); },
            // Arrays and objects that a cell text spelled: rare, converted whole.
            [&](const json::Array&) { return value_to_py(value); },
            [&](const json::Object&) { return value_to_py(value); },
        },
        value.storage()));
  }

  // Plain words and integers, most cells, become str and int without a json::Value first.
  Node typed(const DslType& type, std::string_view text) {
    if (failed_) return Node();
    if (std::holds_alternative<dsl::Int>(type)) {
      if (const std::optional<std::int64_t> n = json::integer_rule(text)) {
        return checked(PyRef::steal(PyLong_FromLongLong(*n)));
      }
    } else if (!std::holds_alternative<dsl::Float>(type)) {
      return this->text(text);
    }
    return cell(json::typed_cell(type, text));
  }

  Node text(std::string_view text) {
    if (failed_) return Node();
    if (json::is_plain_text(text)) return checked(strs_.get(text));
    return cell(json::text_to_value(text));
  }

  Node array(std::span<Node> items) {
    if (failed_) return Node();
    PyRef list = checked(PyRef::steal(PyList_New(static_cast<Py_ssize_t>(items.size()))));
    if (!list) return list;
    for (std::size_t i = 0; i < items.size(); ++i) {
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), items[i].release());
    }
    return list;
  }

  // Members come in key order; inserted in that order, the dict keeps it.
  Node object(std::span<json::Member<Node>> members) {
    if (failed_) return Node();
    PyRef dict = checked(PyRef::steal(PyDict_New()));
    for (json::Member<Node>& member : members) {
      if (!dict) break;
      PyObject* key = key_of(member.key);
      if (key == nullptr || PyDict_SetItem(dict.get(), key, member.node.get()) != 0) {
        failed_ = true;
        dict = PyRef();
      }
    }
    return dict;
  }

  bool failed() const noexcept { return failed_; }

 private:
  // Keys are field names and labels, the same few texts at the same few places in the
  // messages for every record: known by where they are, before their text is even looked at.
  // The str is borrowed from its slot, which holds it until the next key takes the slot:
  // long enough for the dict to take its own reference. Null when it cannot be made.
  PyObject* key_of(std::string_view key) {
    KeySlot& slot = keys_[(reinterpret_cast<std::uintptr_t>(key.data()) >> 3) % keys_.size()];
    if (slot.str != nullptr && slot.data == key.data() && slot.size == key.size()) {
      return slot.str;
    }
    PyRef made = strs_.get(key);
    if (!made) return nullptr;
    Py_XDECREF(slot.str);
    slot = KeySlot{key.data(), key.size(), made.release()};
    return slot.str;
  }

  struct KeySlot {
    const char* data = nullptr;
    std::size_t size = 0;
    PyObject* str = nullptr;  // owned
  };

  // Notes a failure, so that nothing more is made.
  PyRef checked(PyRef made) {
    if (!made) failed_ = true;
    return made;
  }

  StrCache strs_;
  std::array<KeySlot, 256> keys_{};
  bool failed_ = false;
};

}  // namespace

PyRef document_to_py(const json::DocumentParts& parts, std::size_t input_size) {
  const CollectorPause pause;
  PythonDocument builder(input_size);
  PyRef document = json::build_document(parts, builder);
  if (builder.failed()) return PyRef();
  return document;
}

}  // namespace tarvik::py
