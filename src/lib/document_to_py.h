#pragma once
// The document of a message list (what `to_json` returns) built straight as Python objects:
// the document mapping asks this builder for each node, with no json::Value in between.
#include <cstddef>

#include "json/document_parts.h"
#include "lib/module_state.h"

namespace tarvik::py {

// A new reference to the document dict, or null with the Python error set (out of memory).
// `input_size`, the length of the text the parts were read from, sizes the text cache.
PyRef document_to_py(const json::DocumentParts& parts, std::size_t input_size);

}  // namespace tarvik::py
