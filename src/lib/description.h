#pragma once
// The description a function definition carries for a Python docstring.
#include <string>
#include <string_view>

namespace tarvik::py {

// A docstring without CR or LF is the description verbatim. One with line breaks is folded onto a
// single line, because the notation keeps a description on one line: it is split at CR LF, LF and
// CR, each line is trimmed of Unicode white space, empty lines are dropped and the rest are joined
// with single spaces. `docstring` is valid UTF-8.
std::string fold_description(std::string_view docstring);

}  // namespace tarvik::py
