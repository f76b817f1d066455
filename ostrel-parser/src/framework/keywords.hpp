// Reserved-word tables per language version and the per-thread stack of keyword versions.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace ostrel::parser {

// Language versions are numbered 0 to kVersionCount - 1 in the order of kVersionTexts.
inline constexpr int kVersionCount = 8;

// The version texts a keywords directive may name, index = version number.
inline constexpr std::array<std::string_view, kVersionCount> kVersionTexts = {
    "1364-1995", "1364-2001", "1364-2001-noconfig", "1364-2005",
    "1800-2005", "1800-2009", "1800-2012",          "1800-2017",
};

// The version in force while no keywords directive is open ("1800-2017").
inline constexpr int kDefaultVersion = 7;

// Pushes the number of the version whose text equals `text` exactly; any other text pushes nothing.
void push_version(std::string_view text);

// Removes the innermost version; does nothing when none is pushed.
void pop_version();

// The version in force on this thread: the last one pushed, or kDefaultVersion.
int current_version();

// This thread's version stack, so that a caller can save and restore it around a parse.
std::vector<int>& version_stack();

// True when the whole of `word` is reserved in the version in force. Case-sensitive; never allocates.
bool is_keyword(std::string_view word);

// The reserved words of one version, in no meaningful order; empty for a number out of range.
std::span<const std::string_view> keyword_table(int version);

}  // namespace ostrel::parser
