#pragma once
// The document of a message list (what `to_json` returns) built straight as Python objects:
// the document mapping asks this builder for each node, with no json::Value in between.
#include <vector>

#include "lib/module_state.h"
#include "model/message.h"

namespace tarvik::py {

// A new reference to the document dict, or null with the Python error set (out of memory).
// `input_size`, the length of the text the messages were read from, sizes the text cache.
PyRef document_to_py(const std::vector<AgentMessage>& messages, std::size_t input_size);

}  // namespace tarvik::py
