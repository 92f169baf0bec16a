/*
 * Turns parsed agent messages into their Python form: every message is a one-key dict whose key is
 * its kind name and whose value holds the block's fields as dicts, lists and tuples.
 * MessageBuilder borrows the module state, which supplies each key as an interned str, and a
 * StrCache through which every text is made, so equal texts share one object. The free functions
 * at the end each make a short-lived builder: whole messages are sent through std::visit to the
 * block overloads, while call, data and result take pieces the reader has already split, with the
 * records of data and result arriving as a finished Python list. A null PyRef from any step stands
 * for a Python failure.
 */
#include "lib/message_to_py.h"

#include <optional>
#include <string>
#include <utility>

#include "lib/py_build.h"
#include "model/overloaded.h"

namespace tarvik::py {
namespace {

// Builds the Python form of one message; every text goes through the cache.
class MessageBuilder {
 public:
  MessageBuilder(const ModuleState& state, StrCache& strs) : state_(state), strs_(strs) {}

  PyRef message(const AgentMessage& message) {
    // The alternatives of AgentMessage stand in the order of the kind names.
    const auto kind = static_cast<Name>(static_cast<std::size_t>(Name::Schema) + message.index());
    return single_member(key(kind), [&] {
      // The lambda's parameter is named `block`, the same as the overloaded member functions, so
      // `this->` is needed to reach them; overload resolution on the alternative's type picks
      // which one runs.
      return std::visit([&](const auto& block) { return this->block(block); }, message);
    });
  }

  // Builds the same shape as block(const CallBlock&) wrapped under the Call key, but from any
  // range of pairs with `first` and `second`, here the reader's MessageSink arguments.
  template <class Arguments>
  PyRef call(std::string_view function_name, const Arguments& arguments) {
    return single_member(key(Name::Call), [&] {
      return DictBuilder()
          .add(key(Name::function_name), [&] { return str(function_name); })
          .add(key(Name::arguments),
               [&] {
                 return list_of(arguments,
                                [&](const auto& argument) { return pair(argument.first, argument.second); });
               })
          .finish();
    });
  }

  // The records list is already built and is moved into the dict; a missing label becomes None.
  PyRef data(std::optional<std::string_view> schema_label, PyRef records) {
    return single_member(key(Name::Data), [&] {
      return DictBuilder()
          .add(key(Name::schema_label),
               [&] { return schema_label ? str(*schema_label) : new_ref(Py_None); })
          .add(key(Name::records), [&] { return std::move(records); })
          .finish();
    });
  }

  // Like block(const ResultBlock&) under the Result key, except that the records come as a
  // finished list and the error message is a view, not an owned string.
  PyRef result(const std::vector<FunctionParam>& output_schema, PyRef records,
               ResultStatus status, std::optional<std::string_view> error_message) {
    return single_member(key(Name::Result), [&] {
      return DictBuilder()
          .add(key(Name::output_schema), [&] { return params(output_schema); })
          .add(key(Name::records), [&] { return std::move(records); })
          .add(key(Name::status), [&] { return this->status(status); })
          .add(key(Name::error_message),
               [&] { return error_message ? str(*error_message) : new_ref(Py_None); })
          .finish();
    });
  }

 private:
  // Borrowed from the module state; where a name is used as a value rather than a key (types,
  // statuses), it is wrapped in new_ref so the container gets its own reference.
  PyObject* key(Name name) const noexcept { return state_.name(name); }
  PyRef str(std::string_view text) { return strs_.get(text); }

  PyRef optional_str(const std::optional<std::string>& text) {
    return text ? str(*text) : new_ref(Py_None);
  }

  // Returns at the first failed str, so no tuple is made with a null item; PyTuple_Pack takes its
  // own references to both, and `a` and `b` drop theirs on return.
  PyRef pair(std::string_view first, std::string_view second) {
    PyRef a = str(first);
    if (!a) return a;
    PyRef b = str(second);
    if (!b) return b;
    return PyRef::steal(PyTuple_Pack(2, a.get(), b.get()));
  }

  // Plain column types become the shared name str, so dsl::Int becomes "Int"; a reference becomes
  // {"Reference": (label, field)}.
  PyRef type(const DslType& type) {
    return std::visit(Overloaded{
                          [&](const dsl::Int&) { return new_ref(key(Name::Int)); },
                          [&](const dsl::Str&) { return new_ref(key(Name::Str)); },
                          [&](const dsl::Float&) { return new_ref(key(Name::Float)); },
                          [&](const dsl::Any&) { return new_ref(key(Name::Any)); },
                          [&](const dsl::Reference& r) {
                            return single_member(key(Name::Reference),
                                                 [&] { return pair(r.label, r.field); });
                          },
                      },
                      type);
  }

  PyRef status(ResultStatus status) {
    // Every status other than Error is written as "Success".
    return new_ref(key(status == ResultStatus::Error ? Name::Error : Name::Success));
  }

  // A list of lists of str: two records ["a", "b"] and ["c"] become [["a", "b"], ["c"]].
  PyRef records(const std::vector<Record>& records) {
    return list_of(records, [&](const Record& record) {
      return list_of(record, [&](const std::string& value) { return str(value); });
    });
  }

  PyRef field(const SchemaField& field) {
    return DictBuilder()
        .add(key(Name::name), [&] { return str(field.name); })
        .add(key(Name::field_type), [&] { return type(field.field_type); })
        .finish();
  }

  PyRef param(const FunctionParam& param) {
    return DictBuilder()
        .add(key(Name::name), [&] { return str(param.name); })
        .add(key(Name::param_type), [&] { return type(param.param_type); })
        .add(key(Name::required), [&] { return new_ref(param.required ? Py_True : Py_False); })
        .finish();
  }

  PyRef params(const std::vector<FunctionParam>& params) {
    return list_of(params, [&](const FunctionParam& p) { return param(p); });
  }

  PyRef function(const FunctionDef& function) {
    return DictBuilder()
        .add(key(Name::name), [&] { return str(function.name); })
        .add(key(Name::description), [&] { return str(function.description); })
        .add(key(Name::inputs), [&] { return params(function.inputs); })
        .add(key(Name::outputs), [&] { return params(function.outputs); })
        .finish();
  }

  PyRef block(const SchemaBlock& block) {
    return DictBuilder()
        .add(key(Name::id), [&] { return PyRef::steal(PyLong_FromLong(block.id)); })
        .add(key(Name::label), [&] { return str(block.label); })
        .add(key(Name::fields),
             [&] { return list_of(block.fields, [&](const SchemaField& f) { return field(f); }); })
        .finish();
  }

  PyRef block(const DataBlock& block) {
    return DictBuilder()
        .add(key(Name::schema_label), [&] { return optional_str(block.schema_label); })
        .add(key(Name::records), [&] { return records(block.records); })
        .finish();
  }

  // Together with the kind key this nests twice: {"Functions": {"functions": [...]}}.
  PyRef block(const FunctionsBlock& block) {
    return single_member(key(Name::functions), [&] {
      return list_of(block.functions, [&](const FunctionDef& f) { return function(f); });
    });
  }

  PyRef block(const CallBlock& block) {
    return DictBuilder()
        .add(key(Name::function_name), [&] { return str(block.function_name); })
        .add(key(Name::arguments),
             [&] {
               return list_of(block.arguments,
                              [&](const auto& argument) { return pair(argument.first, argument.second); });
             })
        .finish();
  }

  PyRef block(const ResultBlock& block) {
    return DictBuilder()
        .add(key(Name::output_schema), [&] { return params(block.output_schema); })
        .add(key(Name::records), [&] { return records(block.records); })
        .add(key(Name::status), [&] { return status(block.status); })
        .add(key(Name::error_message), [&] { return optional_str(block.error_message); })
        .finish();
  }

  const ModuleState& state_;
  StrCache& strs_;
};

}  // namespace

// The builder holds only references; the caller's StrCache outlives it, so texts made for one
// message are reused by the next.
PyRef message_to_py(const ModuleState& state, StrCache& strs, const AgentMessage& message) {
  return MessageBuilder(state, strs).message(message);
}

PyRef call_message_to_py(const ModuleState& state, StrCache& strs, std::string_view function_name,
                         std::span<const MessageSink::Argument> arguments) {
  return MessageBuilder(state, strs).call(function_name, arguments);
}

PyRef data_message_to_py(const ModuleState& state, StrCache& strs,
                         std::optional<std::string_view> schema_label, PyRef records) {
  return MessageBuilder(state, strs).data(schema_label, std::move(records));
}

PyRef result_message_to_py(const ModuleState& state, StrCache& strs,
                           const std::vector<FunctionParam>& output_schema, PyRef records,
                           ResultStatus status, std::optional<std::string_view> error_message) {
  return MessageBuilder(state, strs).result(output_schema, std::move(records), status,
                                            error_message);
}

// Needs no module state, since a record has no keys.
PyRef record_to_py(StrCache& strs, std::span<const std::string_view> values) {
  return list_of(values, [&](std::string_view value) { return strs.get(value); });
}

}  // namespace tarvik::py
