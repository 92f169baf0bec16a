#pragma once
// A json::Value laid out as a DocumentTape for the flattening. In a data document (one with
// none of the members "call", "result" and "apiVersion") the arrays of objects that array
// groups read, those in the document and in its object members, are deferred: their items are
// laid out one at a time, each in the memory of the one before, so that a large document
// needs a small tape.
#include <cstddef>

#include "json/document_tape.h"
#include "json/value.h"

namespace tarvik::json {

class ValueDocument final : public ItemReader {
 public:
  // Views `document`'s texts: the value must outlive this.
  explicit ValueDocument(const Value& document);
  ValueDocument(const ValueDocument&) = delete;
  ValueDocument& operator=(const ValueDocument&) = delete;

  const DocumentTape& tape() const noexcept { return tape_; }
  const DocumentTape* read_item(const TapeNode& array, std::size_t index) override;

 private:
  DocumentTape tape_;
  DocumentTape item_;
};

// Whether a document's arrays of objects may be deferred: only array groups read them.
bool defers_arrays(const Value& document) noexcept;

// Appends `value`, `depth` containers deep, to `tape`, deferring the arrays of objects of the
// document (depth 0) and of its object members when `defer_here`; the items of a deferred
// array are the Array it points to, for the tape's item reader.
NodeIndex append_deferring(DocumentTape& tape, const Value& value, int depth, bool defer_here);

}  // namespace tarvik::json
