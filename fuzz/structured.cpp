// The structured-form reader behind tarvik_serialize, on any bytes. The export must agree with
// the core: a message comes back as its notation exactly when the text is one message; and a
// message read from JSON must survive the structured writer and reader unchanged.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "model/structured.h"
#include "writer/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarvik::fuzz::CString input(data, size);
  const std::optional<std::string> exported =
      tarvik::fuzz::call_export(tarvik_serialize, input.get());

  // The reader refuses text that is not UTF-8, as the export does.
  const auto message = tarvik::read_structured(input.text());
  if (!message) {
    tarvik::fuzz::require(!exported, "tarvik_serialize refuses what the reader refuses",
                          input.text(), exported.value_or(""));
    return 0;
  }
  const std::optional<std::string> expected =
      tarvik::fuzz::as_exported(tarvik::write_message(message.value()));
  tarvik::fuzz::require(exported == expected, "tarvik_serialize returns the message's notation",
                        expected.value_or("(null)"), exported.value_or("(null)"));

  std::string json;
  tarvik::append_structured(json, message.value());
  const auto again = tarvik::read_structured(json);
  tarvik::fuzz::require(again && again.value() == message.value(),
                        "the structured form of a message reads back as that message",
                        input.text(), json);
  return 0;
}
