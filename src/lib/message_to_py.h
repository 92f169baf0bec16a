#pragma once
// Messages in their Python form: dicts with keys in field order, lists, and tuples for the
// two names of a reference type and for each call argument.
#include <span>
#include <string_view>

#include "lib/module_state.h"
#include "lib/str_cache.h"
#include "model/message.h"
#include "parser/message_sink.h"

namespace tarvik::py {

// Each returns a new reference, or null with the Python error set (only when Python itself
// fails, for example out of memory). Texts come from `strs`, so repeated ones are shared.
PyRef message_to_py(const ModuleState& state, StrCache& strs, const AgentMessage& message);

// The same forms for blocks that come from the reader piece by piece (see MessageSink); the
// records arrive as a list of lists of str, taken over by the message.
PyRef call_message_to_py(const ModuleState& state, StrCache& strs, std::string_view function_name,
                         std::span<const MessageSink::Argument> arguments);
PyRef data_message_to_py(const ModuleState& state, StrCache& strs,
                         std::optional<std::string_view> schema_label, PyRef records);
PyRef result_message_to_py(const ModuleState& state, StrCache& strs,
                           const std::vector<FunctionParam>& output_schema, PyRef records,
                           ResultStatus status, std::optional<std::string_view> error_message);

// One record: a list of str.
PyRef record_to_py(StrCache& strs, std::span<const std::string_view> values);

}  // namespace tarvik::py
