#pragma once
// Record lines, shared by data and result blocks: values cut at every "|", each trimmed,
// a lone "_" standing for the empty value.
#include <cstddef>
#include <string_view>
#include <vector>

#include "model/message.h"

namespace tarvik {

// Cuts the trimmed record `line` into `values` (emptied first), as views into `line`.
void split_values(std::string_view line, std::vector<std::string_view>& values);

// The same values as an owned record. `expected_width` only sizes the record up front (the
// schema's width, or the width of the record before); it checks nothing.
Record split_record(std::string_view line, std::size_t expected_width);

}  // namespace tarvik
