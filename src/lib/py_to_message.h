#pragma once
// One message from its Python form (dicts or other mappings, sequences or sets for lists) to
// its notation text.
#include <optional>
#include <string>

#include "lib/module_state.h"
#include "model/message.h"
#include "writer/text_buffer.h"

namespace tarvik::py {

// Writes into `text` the notation (what write_message gives) of the message `obj` spells;
// false with the Python error set: ValueError with the converter's text for a malformed
// message, or whatever Python code called on the way raised. Data, call and result messages
// go straight from the Python objects to their text, without the model.
bool notation_from_py(const ModuleState& state, PyObject* obj, TextBuffer& text);

}  // namespace tarvik::py
