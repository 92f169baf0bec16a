// tarvik_to_json on any bytes: null exactly when the text is not UTF-8 or the reader refuses
// it; otherwise one JSON object in canonical form, which the JSON reader takes and the
// writer gives back byte for byte (compact, keys sorted, numbers in their shortest form).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ffi/utf8.h"
#include "fuzz_check.h"
#include "json/reader.h"
#include "json/writer.h"
#include "parser/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarvik::fuzz::CString input(data, size);
  const std::optional<std::string> document =
      tarvik::fuzz::call_export(tarvik_to_json, input.get());

  const bool readable = tarvik::is_valid_utf8(input.text()) &&
                        static_cast<bool>(tarvik::Parser{}.read_messages(input.text()));
  tarvik::fuzz::require(document.has_value() == readable,
                        "tarvik_to_json gives a document exactly when the text reads",
                        input.text(), document.value_or("(null)"));
  if (!document) return 0;

  const auto value = tarvik::json::read_json(*document);
  tarvik::fuzz::require(value && value.value().is_object(), "the document is a JSON object",
                        input.text(), *document);
  tarvik::fuzz::require(tarvik::json::write_json(value.value()) == *document,
                        "the document is in canonical compact form", *document,
                        tarvik::json::write_json(value.value()));
  return 0;
}
