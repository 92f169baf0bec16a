// The JSON reader and the document mapping behind tarvik_from_json, on any bytes. The export
// must agree with the core (notation exactly when the text is JSON), and the compact JSON
// writer's text of a value read must read back as the same value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "json/document.h"
#include "json/reader.h"
#include "json/writer.h"
#include "writer/writer.h"

namespace {

std::string notation_of(const std::vector<tarvik::AgentMessage>& messages) {
  std::string text;
  for (const auto& message : messages) {
    tarvik::append_message(text, message);
    text += '\n';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarvik::fuzz::CString input(data, size);
  const std::optional<std::string> exported =
      tarvik::fuzz::call_export(tarvik_from_json, input.get());

  const auto value = tarvik::json::read_json(input.text());
  if (!value) {
    tarvik::fuzz::require(!exported, "tarvik_from_json refuses what the JSON reader refuses",
                          input.text(), exported.value_or(""));
    return 0;
  }
  const std::optional<std::string> expected = tarvik::fuzz::as_exported(
      notation_of(tarvik::json::document_to_messages(value.value())));
  tarvik::fuzz::require(exported == expected, "tarvik_from_json returns the document's notation",
                        expected.value_or("(null)"), exported.value_or("(null)"));

  const std::string written = tarvik::json::write_json(value.value());
  const auto again = tarvik::json::read_json(written);
  tarvik::fuzz::require(again && again.value() == value.value(),
                        "the compact text of a JSON value reads back as that value",
                        input.text(), written);
  return 0;
}
