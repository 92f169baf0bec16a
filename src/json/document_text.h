#pragma once
// The document JSON of a notation text as compact JSON text, written while the document is
// walked: no json::Value is made on the way.
#include <string>

#include "json/document_parts.h"

namespace tarvik::json {

// The document of `parts`, exactly as append_json writes the value that
// messages_to_document makes of the same messages.
std::string document_json(const DocumentParts& parts);

}  // namespace tarvik::json
