// The operator tokens that fast paths read directly.
#pragma once

#include <cstddef>
#include <string_view>

namespace ostrel::parser {

// The length of the binary operator that t begins with, as binary_operator reads it, or 0 where none
// does.
size_t binary_operator_length(std::string_view t);

}  // namespace ostrel::parser
