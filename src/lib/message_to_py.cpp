#include "lib/message_to_py.h"

#include <optional>
#include <string>
#include <utility>

#include "lib/py_build.h"
#include "model/overloaded.h"

namespace tarvik::py {
namespace {

PyRef optional_str(const std::optional<std::string>& text) {
  return text ? str_from(*text) : new_ref(Py_None);
}

PyRef pair_to_py(const std::string& first, const std::string& second) {
  PyRef a = str_from(first);
  if (!a) return a;
  PyRef b = str_from(second);
  if (!b) return b;
  return PyRef::steal(PyTuple_Pack(2, a.get(), b.get()));
}

PyRef type_to_py(const ModuleState& state, const DslType& type) {
  return std::visit(
      Overloaded{
          [&](const dsl::Int&) { return new_ref(state.name(Name::Int)); },
          [&](const dsl::Str&) { return new_ref(state.name(Name::Str)); },
          [&](const dsl::Float&) { return new_ref(state.name(Name::Float)); },
          [&](const dsl::Any&) { return new_ref(state.name(Name::Any)); },
          [&](const dsl::Reference& r) {
            return single_member(state.name(Name::Reference),
                                 [&] { return pair_to_py(r.label, r.field); });
          },
      },
      type);
}

PyRef status_to_py(const ModuleState& state, ResultStatus status) {
  return new_ref(state.name(status == ResultStatus::Error ? Name::Error : Name::Success));
}

PyRef records_to_py(const std::vector<Record>& records) {
  return list_of(records, [](const Record& record) { return list_of(record, str_from); });
}

PyRef field_to_py(const ModuleState& state, const SchemaField& field) {
  return DictBuilder()
      .add(state.name(Name::name), [&] { return str_from(field.name); })
      .add(state.name(Name::field_type), [&] { return type_to_py(state, field.field_type); })
      .finish();
}

PyRef param_to_py(const ModuleState& state, const FunctionParam& param) {
  return DictBuilder()
      .add(state.name(Name::name), [&] { return str_from(param.name); })
      .add(state.name(Name::param_type), [&] { return type_to_py(state, param.param_type); })
      .add(state.name(Name::required), [&] { return new_ref(param.required ? Py_True : Py_False); })
      .finish();
}

PyRef params_to_py(const ModuleState& state, const std::vector<FunctionParam>& params) {
  return list_of(params, [&](const FunctionParam& p) { return param_to_py(state, p); });
}

PyRef function_to_py(const ModuleState& state, const FunctionDef& function) {
  return DictBuilder()
      .add(state.name(Name::name), [&] { return str_from(function.name); })
      .add(state.name(Name::description), [&] { return str_from(function.description); })
      .add(state.name(Name::inputs), [&] { return params_to_py(state, function.inputs); })
      .add(state.name(Name::outputs), [&] { return params_to_py(state, function.outputs); })
      .finish();
}

PyRef block_to_py(const ModuleState& state, const SchemaBlock& block) {
  return DictBuilder()
      .add(state.name(Name::id), [&] { return PyRef::steal(PyLong_FromLong(block.id)); })
      .add(state.name(Name::label), [&] { return str_from(block.label); })
      .add(state.name(Name::fields),
           [&] {
             return list_of(block.fields,
                            [&](const SchemaField& f) { return field_to_py(state, f); });
           })
      .finish();
}

PyRef block_to_py(const ModuleState& state, const DataBlock& block) {
  return DictBuilder()
      .add(state.name(Name::schema_label), [&] { return optional_str(block.schema_label); })
      .add(state.name(Name::records), [&] { return records_to_py(block.records); })
      .finish();
}

PyRef block_to_py(const ModuleState& state, const FunctionsBlock& block) {
  return single_member(state.name(Name::functions), [&] {
    return list_of(block.functions, [&](const FunctionDef& f) { return function_to_py(state, f); });
  });
}

PyRef block_to_py(const ModuleState& state, const CallBlock& block) {
  return DictBuilder()
      .add(state.name(Name::function_name), [&] { return str_from(block.function_name); })
      .add(state.name(Name::arguments),
           [&] {
             return list_of(block.arguments, [](const auto& argument) {
               return pair_to_py(argument.first, argument.second);
             });
           })
      .finish();
}

PyRef block_to_py(const ModuleState& state, const ResultBlock& block) {
  return DictBuilder()
      .add(state.name(Name::output_schema),
           [&] { return params_to_py(state, block.output_schema); })
      .add(state.name(Name::records), [&] { return records_to_py(block.records); })
      .add(state.name(Name::status), [&] { return status_to_py(state, block.status); })
      .add(state.name(Name::error_message), [&] { return optional_str(block.error_message); })
      .finish();
}

}  // namespace

PyRef message_to_py(const ModuleState& state, const AgentMessage& message) {
  // The alternatives of AgentMessage stand in the order of the kind names.
  const auto kind = static_cast<Name>(static_cast<std::size_t>(Name::Schema) + message.index());
  return single_member(state.name(kind), [&] {
    return std::visit([&](const auto& block) { return block_to_py(state, block); }, message);
  });
}

PyRef messages_to_py(const ModuleState& state, const std::vector<AgentMessage>& messages) {
  return list_of(messages, [&](const AgentMessage& m) { return message_to_py(state, m); });
}

}  // namespace tarvik::py
