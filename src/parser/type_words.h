#pragma once
// Type words ("int", "str", "float", "any", "@label.field", with optional stars) and the
// definition lists that pair names with them: "name:type|name:type|...".
#include <optional>
#include <string_view>
#include <vector>

#include "model/message.h"
#include "model/result.h"
#include "parser/parse_error.h"

namespace tarvik {

// Reads one type word. Surrounding White_Space and "*" are dropped one at a time; an unknown
// word fails with UnknownType carrying the text as it stood in the pass that failed.
Result<DslType, ParseError> parse_type(std::string_view text);

// One piece of a definition list: the name exactly as written and the raw text after its colon.
struct Definition {
  std::string_view name;
  std::string_view type_text;
};

// The piece's name and type text, or none unless the piece holds exactly one colon.
inline std::optional<Definition> split_definition(std::string_view piece) noexcept {
  const std::size_t colon = piece.find(':');
  if (colon == std::string_view::npos || piece.find(':', colon + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  return Definition{piece.substr(0, colon), piece.substr(colon + 1)};
}

// Cuts `list` at every "|" (an empty list is one empty piece) and hands each piece, left to
// right, to `on_definition`, which returns std::optional<ParseError>. A piece without exactly
// one colon fails with `fault` and the raw piece; the first error ends the list.
template <class OnDefinition>
std::optional<ParseError> for_each_definition(std::string_view list, LineFault fault,
                                              OnDefinition&& on_definition) {
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = list.find('|', start);
    const std::string_view piece =
        list.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    const std::optional<Definition> definition = split_definition(piece);
    if (!definition) return ParseError::malformed(fault, piece);
    if (std::optional<ParseError> error = on_definition(*definition)) return error;
    if (bar == std::string_view::npos) return std::nullopt;
    start = bar + 1;
  }
}

// Reads the trimmed IN or OUT line of a function. A parameter is required when the raw type
// text ends with "*".
Result<std::vector<FunctionParam>, ParseError> parse_params(std::string_view line);

}  // namespace tarvik
