// What a user reads for a rule that stands in the tried set of a failure, and the order of that set.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/furthest.hpp"

namespace ostrel::parser {

// The name of the rule with that memo key in an expected list ("a data type", "an expression"), "" for
// a rule that only continues a token and reads as nothing, or nothing for a rule without a name.
std::optional<std::string_view> expected_name(std::string_view key);
// The named rules, by memo key, in the table's order; for tests.
const std::vector<std::pair<std::string_view, std::string_view>>& expected_name_table();

// The tried set as a user reads it: each item's text, a ";" first, then the tokens that close what is
// open (")", "]", "}", the end keywords), the descriptions ("an expression": each stands for many
// tokens, and the list shows eight items), ",", the other symbols and the other keywords, each group in
// byte order, without repeats. The keys of refused rules that have no name go to `unnamed` instead.
std::vector<std::string> expected_items(const FurthestFailure& f, std::vector<std::string>* unnamed);

}  // namespace ostrel::parser
