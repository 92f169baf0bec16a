#include "parser/record.h"

#include <cstring>

#include "parser/trim.h"

namespace tarvik {
namespace {

void append_value(Record& record, std::string_view raw) {
  const std::string_view value = trim(raw);
  if (value == "_") {
    record.emplace_back();
  } else {
    record.emplace_back(value);
  }
}

}  // namespace

Record split_record(std::string_view line, std::size_t expected_width) {
  Record record;
  record.reserve(expected_width);
  const char* start = line.data();
  const char* const end = start + line.size();
  while (true) {
    const std::size_t rest = static_cast<std::size_t>(end - start);
    const void* bar = rest == 0 ? nullptr : std::memchr(start, '|', rest);
    if (bar == nullptr) {
      append_value(record, std::string_view(start, rest));
      return record;
    }
    const char* stop = static_cast<const char*>(bar);
    append_value(record, std::string_view(start, static_cast<std::size_t>(stop - start)));
    start = stop + 1;
  }
}

}  // namespace tarvik
