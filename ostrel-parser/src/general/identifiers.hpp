// Helpers shared by the rules that wrap an identifier in its role.
#pragma once

#include "framework/parser.hpp"

namespace ostrel::parser {

// An identifier wrapped as the role record Name (MemberIdentifier, TfIdentifier, ...).
template <class Name>
PResult<Name> identifier_as(Span s) {
  return map(s, &identifier, [](Identifier id) { return Name(std::move(id)); });
}

}  // namespace ostrel::parser
