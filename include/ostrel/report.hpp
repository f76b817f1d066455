// What the program kestle prints about a file: the failure's location block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

// The length of the well-formed UTF-8 character at the start of `s`, or 0 when there is none.
size_t utf8_char_length(std::string_view s);

// Text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

// The four lines that show where position p of a file lies: the path with line and column, the
// offending line and a caret under p. Nothing when p lies beyond the end of the text.
std::string location_block(std::string_view path, std::string_view text, uint64_t p);

}  // namespace ostrel
