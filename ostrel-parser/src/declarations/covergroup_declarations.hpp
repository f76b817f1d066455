// The parts that the covergroup rules of both grammar files share.
#pragma once

#include "framework/parser.hpp"

namespace ostrel::parser {

// iff ( expression ): the optional guard of cover points, bins, crosses and bins selections, all or
// nothing (an "iff" without its parenthesised expression stays unread). It has no memo entry of its own.
inline constexpr auto iff_guard = sequence_of(kw("iff"), in_paren(&expression));

// A bins keyword: "bins", "illegal_bins" or "ignore_bins".
inline constexpr FirstSet kFirstBinsKeyword = FirstSet("bi");
// A coverage option: "option" or "type_option".
inline constexpr FirstSet kFirstCoverageOption = FirstSet("ot");

}  // namespace ostrel::parser
