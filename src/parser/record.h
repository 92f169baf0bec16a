#pragma once
// Record lines, shared by data and result blocks: values cut at every "|", each trimmed,
// a lone "_" standing for the empty value.
#include <string_view>
#include <vector>

namespace tarvik {

// Cuts the trimmed record `line` into `values` (emptied first), as views into `line`. When the
// line lies inside a longer text, `readable_end` is the end of that text: the search may then
// read past the line, which makes it faster.
void split_values(std::string_view line, std::vector<std::string_view>& values,
                  const char* readable_end = nullptr);

}  // namespace tarvik
