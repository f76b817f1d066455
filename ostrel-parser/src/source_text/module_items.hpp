// The port-declaration pair that module, interface and program items share, and the default clocking and
// default disable forms of module and checker declarations.
#pragma once

#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

// port_declaration ; as one pair; the port declaration already read is dropped when the ";" is missing.
PResult<Tuple<PortDeclaration, Symbol>> port_declaration_pair(Span s);

// default clocking clocking_identifier ;
template <class R>
PResult<R> default_clocking_form(Span s) {
  OSTREL_TRY(default_keyword, keyword(s, "default"));
  OSTREL_TRY(clocking, keyword(s, "clocking"));
  OSTREL_TRY(id, identifier_as<ClockingIdentifier>(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, R(std::move(default_keyword), std::move(clocking), std::move(id), std::move(semi)));
}

// default disable iff expression_or_dist ;
template <class R>
PResult<R> default_disable_form(Span s) {
  OSTREL_TRY(default_keyword, keyword(s, "default"));
  OSTREL_TRY(disable, keyword(s, "disable"));
  OSTREL_TRY(iff, keyword(s, "iff"));
  OSTREL_TRY(expr, expression_or_dist(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(
      s, R(std::move(default_keyword), std::move(disable), std::move(iff), std::move(expr), std::move(semi)));
}

}  // namespace ostrel::parser
