// The shape every gate, switch and user-defined primitive instance shares: an optional name and the
// terminals in parentheses.
#pragma once

#include <utility>

#include "framework/parser.hpp"

namespace ostrel::parser {

// [ name_of_instance ] ( terminals ) as the record R. An instance without a name starts at its "(".
template <class R, class F>
PResult<R> instance_form(Span s, F terminals) {
  OSTREL_OPT(name, &name_of_instance);
  OSTREL_TRY(parts, paren(s, terminals));
  return ok(s, R(std::move(name), std::move(parts)));
}

// Where an instance can start: its name, or the "(" of an instance without one.
inline constexpr FirstSet kFirstInstance = kFirstIdentifier | FirstSet("(");

}  // namespace ostrel::parser
