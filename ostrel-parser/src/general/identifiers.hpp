// Helpers shared by the rules that wrap an identifier in its role.
#pragma once

#include <utility>

#include "framework/parser.hpp"

namespace ostrel::parser {

// An identifier wrapped as the role record Name (MemberIdentifier, TfIdentifier, ...). `read` is the
// rule that reads the name where it is not identifier (identifier_exact, simple_identifier,
// hierarchical_identifier, ...).
template <class Name, auto read = &identifier>
PResult<Name> identifier_as(Span s) {
  OSTREL_TRY(id, read(s));
  return ok(s, Name(std::move(id)));
}

}  // namespace ostrel::parser
