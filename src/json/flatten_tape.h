#pragma once
// Flattening: nested JSON objects laid out as a DocumentTape become linked records in
// RecordTables. An object becomes one record of the label that held it, with its ID
// first; a nested object is replaced by its ID; the items of an array of objects carry their
// parent's ID. Cells are views (see record_tables.h), so a cell names the text it repeats
// rather than copying it.
//
// Recursion follows the document's nesting, which its readers bound at 127 levels.
#include <optional>
#include <string_view>

#include "json/document_tape.h"
#include "json/record_tables.h"

namespace tarvik::json {

// The parent of an object that stands in an array: its record gets the column
// "@" + label + ".ID" holding `id`.
struct TapeParentLink {
  std::string_view label;
  std::string_view id;
};

// Stores one record of `label` for `object` and those of what it holds; returns its ID.
std::string_view flatten_object(RecordTables& tables, const DocumentTape& tape,
                                std::string_view label, const TapeNode& object,
                                std::optional<TapeParentLink> parent);

// Flattens every object item of `items` under `label`, each with `parent`; returns the first
// object item's ID (what a record's cell for the array holds), empty when there is none.
std::string_view flatten_items(RecordTables& tables, const DocumentTape& tape,
                               std::string_view label, const TapeNode& items,
                               std::optional<TapeParentLink> parent);

// Takes the scalar members of `document` (the top-level object of the conversion) as the
// members that array groups put in their parent records. Called once, before any group.
void note_siblings(RecordTables& tables, const DocumentTape& tape, const TapeNode& document);

// Stores the records of the array of objects `container[key]` and, when the document (see
// note_siblings) has scalar members besides `group_key`, a parent record "<group_key>_parent"
// holding them, which the element records link to. Does nothing when `container[key]` is
// not an array whose first item is an object.
void flatten_array_group(RecordTables& tables, const DocumentTape& tape,
                         std::string_view group_key, const TapeNode& container,
                         std::string_view key);

// The column type a member's value asks for, and the cell a plain value leaves: a string's
// text (viewed, not copied), else its compact JSON text.
DslType member_type(const DocumentTape& tape, std::string_view key, const TapeNode& value);
std::string_view cell_of(RecordTables& tables, const DocumentTape& tape, const TapeNode& value);

}  // namespace tarvik::json
