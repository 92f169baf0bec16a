// The notation reader on any bytes, and the round trip: the writer's text of what was read
// reads back as the same messages.
//
// The writer's known losses (a Schema's id, the required flags of a result's columns, values
// that are "_" or carry outer White_Space, values or names that hold a line break, "|" or
// ":", records that are empty or begin with "[", error messages that are empty or begin with
// "[") all concern messages the reader never makes: it gives every Schema the id 0 and every
// result column required = false, splits at every "|" and line end, trims and turns "_" into
// the empty value, and ends a block at a line beginning with "[". So for messages that came
// from the reader nothing is normalised and the messages must compare equal as they stand.
// (A function name that begins like a block header, "DATA]x" from the line "[[DATA]x]", is one
// the reader does make; the writer gives its name line one more "[" so it reads back.)
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "model/message.h"
#include "parser/parser.h"
#include "writer/writer.h"

namespace {

std::string write_all(const std::vector<tarvik::AgentMessage>& messages) {
  std::string text;
  for (const auto& message : messages) tarvik::append_message(text, message);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = tarvik::fuzz::as_text(data, size);
  const auto first = tarvik::Parser{}.read_messages(input);
  if (!first) {
    tarvik::fuzz::require(!first.error().message().empty(), "a reader error has a message", input);
    return 0;
  }
  const std::string written = write_all(first.value());
  const auto second = tarvik::Parser{}.read_messages(written);
  tarvik::fuzz::require(static_cast<bool>(second), "the writer's text reads back", input, written);
  tarvik::fuzz::require(second.value() == first.value(),
                        "the writer's text reads back as the same messages", written,
                        write_all(second.value()));
  return 0;
}
