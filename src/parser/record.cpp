#include "parser/record.h"

#include "parser/find_byte.h"
#include "parser/trim.h"

namespace tarvik {
namespace {

// Calls `on_value` with each value of `line`, left to right.
template <class OnValue>
void for_each_value(std::string_view line, OnValue&& on_value) {
  const char* start = line.data();
  const char* const end = start + line.size();
  while (true) {
    const char* bar = find_byte(start, end, '|');
    const std::string_view value =
        trim(std::string_view(start, static_cast<std::size_t>(bar - start)));
    on_value(value == "_" ? std::string_view() : value);
    if (bar == end) return;
    start = bar + 1;
  }
}

}  // namespace

void split_values(std::string_view line, std::vector<std::string_view>& values) {
  values.clear();
  for_each_value(line, [&](std::string_view value) { values.push_back(value); });
}

Record split_record(std::string_view line, std::size_t expected_width) {
  Record record;
  record.reserve(expected_width);
  for_each_value(line, [&](std::string_view value) { record.emplace_back(value); });
  return record;
}

}  // namespace tarvik
