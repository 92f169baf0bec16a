// messages_to_document: a whole message list as one document JSON object.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/build_document.h"
#include "json/cell_rules.h"
#include "json/document.h"
#include "json/document_parts.h"

namespace tarvik::json {
namespace {

using Members = std::vector<Object::Member>;

// Each input parameter becomes a member keyed by its name, whose value is an object with
// "required" and "type"; for example, a required int parameter gives {"required": true, "type":
// "int"}.
Value inputs_object(const std::vector<FunctionParam>& params) {
  Members members;
  for (const FunctionParam& param : params) {
    Object description = Object::from_members(
        {{"required", Value(param.required)}, {"type", Value(type_name(param.param_type))}});
    members.emplace_back(param.name, Value(std::move(description)));
  }
  return Value(Object::from_members(std::move(members)));
}

// Outputs give only the type word under each parameter name, with no required flag.
Value outputs_object(const std::vector<FunctionParam>& params) {
  Members members;
  for (const FunctionParam& param : params) {
    members.emplace_back(param.name, Value(type_name(param.param_type)));
  }
  return Value(Object::from_members(std::move(members)));
}

}  // namespace

// Makes one object per function, in the order given; each pointer is dereferenced, so none may be
// null.
Value functions_member(const std::vector<const FunctionDef*>& functions) {
  Array items;
  items.reserve(functions.size());
  for (const FunctionDef* function : functions) {
    items.push_back(Value(Object::from_members({
        {"name", Value(function->name)},
        {"description", Value(function->description)},
        {"inputs", inputs_object(function->inputs)},
        {"outputs", outputs_object(function->outputs)},
    })));
  }
  return Value(std::move(items));
}

// Argument values stay text: a call shows exactly what was written.
Value call_member(const CallBlock& call) {
  Members arguments;
  // Each argument stays a JSON string exactly as written, so "42" is not turned into a number.
  for (const auto& [key, value] : call.arguments) arguments.emplace_back(key, Value(value));
  return Value(Object::from_members({
      {"function", Value(call.function_name)},
      {"arguments", Value(Object::from_members(std::move(arguments)))},
  }));
}

Value messages_to_document(const std::vector<AgentMessage>& messages) {
  // The same walk serves every builder; ValueBuilder makes it return a json::Value instead of text
  // or Python objects.
  const DocumentParts parts = parts_of(messages);
  ValueBuilder builder;
  return build_document(parts, builder);
}

}  // namespace tarvik::json
