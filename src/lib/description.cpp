#include "lib/description.h"

#include <vector>

#include "parser/trim.h"

namespace tarvik::py {
namespace {

// Cuts at CR LF, LF and a lone CR.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

std::string fold_description(std::string_view docstring) {
  if (docstring.find_first_of("\r\n") == std::string_view::npos) return std::string(docstring);
  std::string folded;
  for (std::string_view line : split_lines(docstring)) {
    line = trim(line);  // the same White_Space set the reader trims
    if (line.empty()) continue;
    if (!folded.empty()) folded += ' ';
    folded += line;
  }
  return folded;
}

}  // namespace tarvik::py
