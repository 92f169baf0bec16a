#pragma once
// The typed form of one message: plain values that own all their text.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvik {

// Column types. Reference names the schema label and the field it points at.
namespace dsl {
struct Int {
  bool operator==(const Int&) const = default;
};
struct Str {
  bool operator==(const Str&) const = default;
};
struct Float {
  bool operator==(const Float&) const = default;
};
struct Any {
  bool operator==(const Any&) const = default;
};
struct Reference {
  std::string label;
  std::string field;
  bool operator==(const Reference&) const = default;
};
}  // namespace dsl

using DslType = std::variant<dsl::Int, dsl::Str, dsl::Float, dsl::Any, dsl::Reference>;

enum class ResultStatus { Success, Error };

using Record = std::vector<std::string>;

struct SchemaField {
  std::string name;
  DslType field_type;
  bool operator==(const SchemaField&) const = default;
};

struct SchemaBlock {
  std::int32_t id = 0;
  std::string label;
  std::vector<SchemaField> fields;
  bool operator==(const SchemaBlock&) const = default;
};

struct DataBlock {
  std::optional<std::string> schema_label;
  std::vector<Record> records;
  bool operator==(const DataBlock&) const = default;
};

struct FunctionParam {
  std::string name;
  DslType param_type;
  bool required = false;
  bool operator==(const FunctionParam&) const = default;
};

struct FunctionDef {
  std::string name;
  std::string description;
  std::vector<FunctionParam> inputs;
  std::vector<FunctionParam> outputs;
  bool operator==(const FunctionDef&) const = default;
};

struct FunctionsBlock {
  std::vector<FunctionDef> functions;
  bool operator==(const FunctionsBlock&) const = default;
};

struct CallBlock {
  std::string function_name;
  std::vector<std::pair<std::string, std::string>> arguments;
  bool operator==(const CallBlock&) const = default;
};

struct ResultBlock {
  std::vector<FunctionParam> output_schema;
  std::vector<Record> records;
  ResultStatus status = ResultStatus::Success;
  std::optional<std::string> error_message;
  bool operator==(const ResultBlock&) const = default;
};

// The alternatives stand in the order of the kind tags: Schema, Data, Functions, Call, Result.
using AgentMessage = std::variant<SchemaBlock, DataBlock, FunctionsBlock, CallBlock, ResultBlock>;

inline constexpr const char* kKindNames[] = {"Schema", "Data", "Functions", "Call", "Result"};

}  // namespace tarvik
