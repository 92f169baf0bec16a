// The core against the C++ JSON peers on the same content (Google Benchmark).
//
// Every benchmark of one workload counts the same bytes: the size of the workload's notation
// text, its content. So "bytes_per_second" of the notation reader on W1 and of RapidJSON on
// J1 (the structured JSON of W1, as tarvik_parse writes it) compare the time each takes for
// the same content. The counter "text_rate" is the rate in bytes of each one's own text.
// bench/core_ratios.py reads the JSON output and prints the ratios against the goals.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "json/document.h"
#include "json/reader.h"
#include "json/writer.h"
#include "model/structured.h"
#include "parser/message_sink.h"
#include "parser/parser.h"
#include "tarvik.h"
#include "workloads.h"
#include "writer/writer.h"

namespace {

using tarvik::AgentMessage;
namespace json = tarvik::json;
namespace workloads = tarvik::bench;

// One workload in every form the benchmarks need, made once.
struct Workload {
  std::string notation;                // what the notation reader and tarvik_parse read
  std::vector<AgentMessage> messages;  // what the writers write
  std::string structured;              // J1, J2: the structured JSON of the messages
  std::string document;                // W3 only: the document JSON that to_json gives
  std::string source;                  // W3 only: the orders document from_json reads

  static Workload from_notation(std::string text) {
    Workload w;
    w.notation = std::move(text);
    w.messages = tarvik::Parser{}.read_messages(w.notation).value();
    w.structured = tarvik::write_structured(w.messages);
    return w;
  }
};

const Workload& table() {
  static const Workload w = Workload::from_notation(workloads::table_notation());
  return w;
}

const Workload& table_wide() {
  static const Workload w = Workload::from_notation(workloads::table_notation(100'000, true));
  return w;
}

const Workload& chatter() {
  static const Workload w = Workload::from_notation(workloads::chatter_notation());
  return w;
}

// W3: the notation is what from_json makes of the orders document; the document JSON is
// what to_json makes of that notation, the text the peers read and write.
const Workload& orders() {
  static const Workload w = [] {
    const std::string input = workloads::orders_document();
    std::string notation;
    for (const AgentMessage& m : json::document_to_messages(json::read_json(input).value())) {
      tarvik::append_message(notation, m);
      notation += '\n';
    }
    Workload made = Workload::from_notation(std::move(notation));
    made.source = input;
    made.document = json::write_json(json::messages_to_document(made.messages));
    return made;
  }();
  return w;
}

// Content bytes per iteration, and each one's own text as a second rate.
void count_bytes(benchmark::State& state, const Workload& w, std::size_t own_text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.notation.size()));
  state.counters["text_rate"] = benchmark::Counter(
      static_cast<double>(own_text) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

// --- Readers -------------------------------------------------------------------------------

void NotationReader(benchmark::State& state, const Workload& (*workload)()) {
  const Workload& w = workload();
  for (auto _ : state) {
    auto messages = tarvik::Parser{}.read_messages(w.notation);
    benchmark::DoNotOptimize(messages);
  }
  count_bytes(state, w, w.notation.size());
}

void RapidJsonDom(benchmark::State& state, const Workload& (*workload)(),
                  const std::string Workload::*text) {
  const Workload& w = workload();
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse((w.*text).data(), (w.*text).size());
    benchmark::DoNotOptimize(doc);
    if (doc.HasParseError()) state.SkipWithError("RapidJSON refused the text");
  }
  count_bytes(state, w, (w.*text).size());
}

// simdjson's DOM parser, reused across iterations as simdjson intends.
void SimdjsonDom(benchmark::State& state, const Workload& (*workload)()) {
  const Workload& w = workload();
  const simdjson::padded_string text(w.structured);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(text).get(root) != simdjson::SUCCESS) state.SkipWithError("simdjson refused");
    benchmark::DoNotOptimize(root);
  }
  count_bytes(state, w, w.structured.size());
}

// The reader feeding a sink that keeps every value in one text buffer with their offsets,
// as simdjson keeps its strings: a tape instead of the model's string per value. The buffers
// are kept from run to run, as simdjson's parser keeps its own.
class TapeSink final : public tarvik::MessageSink {
 public:
  void message(AgentMessage) override {}
  void call(std::string_view, std::span<const Argument>) override {}
  void begin_data(std::optional<std::string_view>) override {}
  void end_data() override {}
  void begin_result(const std::vector<tarvik::FunctionParam>&) override {}
  void end_result(tarvik::ResultStatus, std::optional<std::string_view>) override {}
  void record(std::span<const std::string_view> values) override {
    for (std::string_view value : values) {
      char* at = text_.room(value.size());
      tarvik::copy_text(at, value.data(), value.size());
      text_.commit(at + value.size());
      ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
    records_.push_back(static_cast<std::uint32_t>(ends_.size()));
  }
  void clear() {
    text_.clear();
    ends_.clear();
    records_.clear();
  }

 private:
  tarvik::TextBuffer text_;
  std::vector<std::uint32_t> ends_;     // where each value ends in text_
  std::vector<std::uint32_t> records_;  // where each record ends in ends_
};

void NotationToTape(benchmark::State& state, const Workload& (*workload)()) {
  const Workload& w = workload();
  TapeSink tape;
  for (auto _ : state) {
    tape.clear();
    auto error = tarvik::Parser{}.read_messages(w.notation, tape);
    benchmark::DoNotOptimize(error);
  }
  count_bytes(state, w, w.notation.size());
}

// The least that reading into the model costs: the records of W1 made from values already
// cut out of the text (each record a vector of strings, as the model holds it) and dropped
// again, without reading anything. The values lie one after another in one text, as in the
// notation, their views in one array, and the list of records is sized up front.
void ModelRecordsOnly(benchmark::State& state) {
  const Workload& w = table();
  std::string text;
  std::vector<std::size_t> value_ends;
  std::vector<std::size_t> ends;
  for (const AgentMessage& m : w.messages) {
    if (const auto* data = std::get_if<tarvik::DataBlock>(&m)) {
      for (const tarvik::Record& record : data->records) {
        for (const std::string& value : record) {
          text += value;
          value_ends.push_back(text.size());
        }
        ends.push_back(value_ends.size());
      }
    }
  }
  std::vector<std::string_view> values;
  std::size_t start = 0;
  for (const std::size_t end : value_ends) {
    values.push_back(std::string_view(text).substr(start, end - start));
    start = end;
  }
  for (auto _ : state) {
    std::vector<tarvik::Record> records;
    records.reserve(ends.size());
    std::size_t first = 0;
    for (const std::size_t end : ends) {
      records.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(first),
                           values.begin() + static_cast<std::ptrdiff_t>(end));
      first = end;
    }
    benchmark::DoNotOptimize(records);
  }
  count_bytes(state, w, w.notation.size());
}

// --- Writers -------------------------------------------------------------------------------

void NotationWriter(benchmark::State& state, const Workload& (*workload)()) {
  const Workload& w = workload();
  for (auto _ : state) {
    std::string text;
    for (const AgentMessage& m : w.messages) tarvik::append_message(text, m);
    benchmark::DoNotOptimize(text);
  }
  count_bytes(state, w, w.notation.size());
}

void StructuredWriter(benchmark::State& state, const Workload& (*workload)()) {
  const Workload& w = workload();
  // Into the writer's own buffer, as tarvik_parse hands it out and as RapidJSON's writer
  // below fills its StringBuffer.
  for (auto _ : state) {
    tarvik::TextBuffer text;
    tarvik::write_structured(text, w.messages);
    benchmark::DoNotOptimize(text.view().data());
  }
  count_bytes(state, w, w.structured.size());
}

void DocumentWriter(benchmark::State& state) {
  const Workload& w = orders();
  const json::Value document = json::read_json(w.document).value();
  // Into the writer's own buffer, as RapidJSON's writer below fills its StringBuffer.
  for (auto _ : state) {
    tarvik::TextBuffer text;
    json::append_json(text, document);
    benchmark::DoNotOptimize(text.view().data());
  }
  count_bytes(state, w, w.document.size());
}

void RapidJsonWriter(benchmark::State& state, const Workload& (*workload)(),
                     const std::string Workload::*text) {
  const Workload& w = workload();
  rapidjson::Document doc;
  doc.Parse((w.*text).data(), (w.*text).size());
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
  count_bytes(state, w, (w.*text).size());
}

// --- The C library, end to end -------------------------------------------------------------

void CLibrary(benchmark::State& state, const Workload& (*workload)(), char* (*run)(const char*),
              const std::string Workload::*input) {
  const Workload& w = workload();
  for (auto _ : state) {
    char* out = run((w.*input).c_str());
    if (out == nullptr) state.SkipWithError("the export returned null");
    benchmark::DoNotOptimize(out);
    tarvik_free_string(out);
  }
  count_bytes(state, w, (w.*input).size());
}

void DocumentRead(benchmark::State& state) {
  const Workload& w = orders();
  for (auto _ : state) {
    auto document = json::read_json(w.document);
    benchmark::DoNotOptimize(document);
  }
  count_bytes(state, w, w.document.size());
}

// The two directions of the document mapping alone, without reading or writing text.
void MessagesToDocument(benchmark::State& state) {
  const Workload& w = orders();
  for (auto _ : state) {
    json::Value document = json::messages_to_document(w.messages);
    benchmark::DoNotOptimize(document);
  }
  count_bytes(state, w, w.document.size());
}

void DocumentToMessages(benchmark::State& state) {
  const Workload& w = orders();
  const json::Value document = json::read_json(w.source).value();
  for (auto _ : state) {
    std::vector<AgentMessage> messages = json::document_to_messages(document);
    benchmark::DoNotOptimize(messages);
  }
  count_bytes(state, w, w.source.size());
}

// What tarvik_from_json and the Python from_json do after reading: the notation straight from
// the flattened records, without the messages.
void DocumentToNotation(benchmark::State& state) {
  const Workload& w = orders();
  const json::Value document = json::read_json(w.source).value();
  for (auto _ : state) {
    tarvik::TextBuffer notation;
    json::append_document_notation(notation, document);
    benchmark::DoNotOptimize(notation.view().data());
  }
  count_bytes(state, w, w.source.size());
}

}  // namespace

BENCHMARK_CAPTURE(NotationReader, W1, table)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelRecordsOnly)->Name("ModelRecordsOnly/W1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NotationToTape, W1, table)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NotationReader, W1u, table_wide)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RapidJsonDom, J1, table, &Workload::structured)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SimdjsonDom, J1, table)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NotationReader, W3, orders)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NotationReader, W2, chatter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NotationToTape, W2, chatter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RapidJsonDom, J2, chatter, &Workload::structured)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SimdjsonDom, J2, chatter)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(NotationWriter, W1, table)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StructuredWriter, J1, table)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RapidJsonWriter, J1, table, &Workload::structured)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NotationWriter, W2, chatter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StructuredWriter, J2, chatter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RapidJsonWriter, J2, chatter, &Workload::structured)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentWriter)->Name("DocumentWriter/W3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RapidJsonWriter, W3, orders, &Workload::document)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentRead)->Name("DocumentReader/W3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RapidJsonDom, W3, orders, &Workload::document)->Unit(benchmark::kMillisecond);

BENCHMARK(MessagesToDocument)->Name("MessagesToDocument/W3")->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentToMessages)->Name("DocumentToMessages/W3")->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentToNotation)->Name("DocumentToNotation/W3")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(CLibrary, tarvik_parse/W1, table, tarvik_parse, &Workload::notation)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CLibrary, tarvik_parse/W2, chatter, tarvik_parse, &Workload::notation)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CLibrary, tarvik_to_json/W3, orders, tarvik_to_json, &Workload::notation)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CLibrary, tarvik_from_json/W3, orders, tarvik_from_json, &Workload::source)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
