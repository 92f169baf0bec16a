// How the document mapping scales: time per record at 10,000 and 100,000 records, in both
// directions. Linear time shows as about the same time per record at both sizes.
//
// To the document: N Item records, each referring to one of N Tag records and parent of one
// of N Line records, so every Item nests a Tag and a Line.
// From the document: an array of N objects, each with a nested object and an array of one
// object, beside a scalar member; and N top-level arrays of one object each. Both are
// flattened and written as notation.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "json/document.h"
#include "json/value.h"
#include "json/writer.h"
#include "writer/writer.h"

namespace {

using tarvik::AgentMessage;
using tarvik::DataBlock;
using tarvik::Record;
using tarvik::SchemaBlock;
namespace dsl = tarvik::dsl;
namespace json = tarvik::json;

std::vector<AgentMessage> linked_messages(int n) {
  std::vector<AgentMessage> messages;
  messages.emplace_back(SchemaBlock{0, "Tag", {{"ID", dsl::Int{}}, {"label", dsl::Str{}}}});
  DataBlock tags{"Tag", {}};
  for (int i = 0; i < n; ++i) {
    tags.records.push_back({std::to_string(i), "tag" + std::to_string(i)});
  }
  messages.emplace_back(std::move(tags));
  messages.emplace_back(SchemaBlock{0,
                                    "Item",
                                    {{"ID", dsl::Int{}},
                                     {"price", dsl::Float{}},
                                     {"tag", dsl::Reference{"Tag", "ID"}}}});
  DataBlock items{"Item", {}};
  // Items refer to tags in reverse order, so no look-up finds its record in the same place.
  for (int i = 0; i < n; ++i) {
    const std::string tag = std::to_string(n - 1 - i);
    items.records.push_back({std::to_string(i), std::to_string(i) + ".5", tag});
  }
  messages.emplace_back(std::move(items));
  messages.emplace_back(SchemaBlock{
      0, "Line", {{"ID", dsl::Int{}}, {"@Item.ID", dsl::Int{}}, {"qty", dsl::Int{}}}});
  DataBlock lines{"Line", {}};
  for (int i = 0; i < n; ++i) {
    lines.records.push_back({std::to_string(i), std::to_string(n - 1 - i), "3"});
  }
  messages.emplace_back(std::move(lines));
  return messages;
}

json::Value nested_document(int n) {
  json::Array items;
  items.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    json::Object tag =
        json::Object::from_members({{"label", json::Value("tag" + std::to_string(i))}});
    json::Object line = json::Object::from_members({{"qty", json::Value(3)}});
    items.push_back(json::Value(json::Object::from_members({
        {"name", json::Value("item" + std::to_string(i))},
        {"price", json::Value(i + 0.5)},
        {"tag", json::Value(std::move(tag))},
        {"lines", json::Value(json::Array{json::Value(std::move(line))})},
    })));
  }
  return json::Value(json::Object::from_members({
      {"page", json::Value(1)},
      {"items", json::Value(std::move(items))},
  }));
}

struct Timing {
  double wall_ns = 1e300;  // elapsed time
  double cpu_ns = 1e300;   // processor time of this process: steadier on a busy machine
};

// N top-level arrays of one object each, beside one scalar member: N array groups, each
// with its own parent record.
json::Value many_groups_document(int n) {
  std::vector<json::Object::Member> members;
  members.reserve(static_cast<std::size_t>(n) + 1);
  members.emplace_back("page", json::Value(1));
  for (int i = 0; i < n; ++i) {
    json::Object item = json::Object::from_members({{"n", json::Value(i)}});
    json::Array group{json::Value(std::move(item))};
    members.emplace_back("group" + std::to_string(i), json::Value(std::move(group)));
  }
  return json::Value(json::Object::from_members(std::move(members)));
}

std::size_t notation_size(const json::Value& document) {
  std::string text;
  for (const AgentMessage& message : json::document_to_messages(document)) {
    tarvik::append_message(text, message);
    text += '\n';
  }
  return text.size();
}

// The best of a few runs; `out` keeps the work from being optimised away.
template <class F>
Timing best_of_runs(F&& run, std::size_t& out) {
  Timing best;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::clock_t cpu_start = std::clock();
    const auto start = std::chrono::steady_clock::now();
    out += run();
    const auto stop = std::chrono::steady_clock::now();
    const std::clock_t cpu_stop = std::clock();
    const double wall = std::chrono::duration<double, std::nano>(stop - start).count();
    const double cpu = 1e9 * static_cast<double>(cpu_stop - cpu_start) / CLOCKS_PER_SEC;
    best.wall_ns = std::min(best.wall_ns, wall);
    best.cpu_ns = std::min(best.cpu_ns, cpu);
  }
  return best;
}

void report(const char* direction, int n, const Timing& timing) {
  std::printf("%-14s %8d records  wall %8.1f ms %7.0f ns/record  cpu %8.1f ms %7.0f ns/record\n",
              direction, n, timing.wall_ns / 1e6, timing.wall_ns / n, timing.cpu_ns / 1e6,
              timing.cpu_ns / n);
}

}  // namespace

// Record counts to time: the arguments, else 10,000 and 100,000.
std::vector<int> sizes(int argc, char** argv) {
  std::vector<int> out;
  for (int i = 1; i < argc; ++i) out.push_back(std::max(1, std::atoi(argv[i])));
  if (out.empty()) out = {10'000, 100'000};
  return out;
}

int main(int argc, char** argv) {
  const std::vector<int> kSizes = sizes(argc, argv);
  std::size_t sink = 0;
  for (int n : kSizes) {
    const std::vector<AgentMessage> messages = linked_messages(n);
    Timing timing = best_of_runs(
        [&] { return json::write_json(json::messages_to_document(messages)).size(); }, sink);
    report("to document", n, timing);
  }
  for (int n : kSizes) {
    const json::Value document = nested_document(n);
    report("from document", n, best_of_runs([&] { return notation_size(document); }, sink));
  }
  for (int n : kSizes) {
    const json::Value document = many_groups_document(n);
    report("from groups", n, best_of_runs([&] { return notation_size(document); }, sink));
  }
  std::printf("(output bytes, to keep the work: %zu)\n", sink);
  return 0;
}
