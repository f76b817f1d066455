// What the program kestle prints about a file: the failure's location block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

// Text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

// The four lines that show where position p of a file lies: the path with line and column, the
// offending line and a caret under p. Nothing when p lies beyond the end of the text.
std::string location_block(std::string_view path, std::string_view text, uint64_t p);

}  // namespace ostrel
