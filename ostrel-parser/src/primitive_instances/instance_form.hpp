// The shape every gate, switch and user-defined primitive instance shares: an optional name and the
// terminals in parentheses.
#pragma once

#include <utility>

#include "framework/parser.hpp"
#include "general/identifiers.hpp"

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

// A simple name that "," or ")" follows (past its blanks), as the expression or the net lvalue that the
// generic rules read there; none elsewhere.
Opt<PResult<Expression>> plain_name_expression(Span s);
Opt<PResult<NetLvalue>> plain_name_lvalue(Span s);

// The terminal T of the rule `terminal`: a plain name built directly, anything else read by the rule.
template <class T, PResult<T> (*terminal)(const Span&)>
PResult<T> quick_expression_terminal(const Span& s) {
  if (Opt<PResult<Expression>> e = plain_name_expression(s)) return PResult<T>(e->rest(), T(e->take_node()));
  return terminal(s);
}
template <class T, PResult<T> (*terminal)(const Span&)>
PResult<T> quick_lvalue_terminal(const Span& s) {
  if (Opt<PResult<NetLvalue>> e = plain_name_lvalue(s)) return PResult<T>(e->rest(), T(e->take_node()));
  return terminal(s);
}

// The instance of instance_form, read with terminals (terminal functions that build plain names
// directly and give the rest to the terminal rules) where it has no name or a simple name that "("
// follows: the name_of_instance that the generic form reads there, with no dimension. Elsewhere, and
// where the instance fails, generic decides.
template <class R, class F, class G>
PResult<R> quick_instance_form(Span s, F terminals, G generic) {
  Opt<NameOfInstance> name;
  Span at = s;
  if (!s.rest.starts_with('(')) {
    PResult<Identifier> id = simple_identifier_token(s);
    if (!id.ok() || !id.rest().rest.starts_with('(')) return generic(s);
    at = id.rest();
    name.emplace(InstanceIdentifier(id.take_node()), Vec<UnpackedDimension>{});
  }
  auto parts = paren(at, terminals);
  if (!parts.ok()) return parts.recoverable() ? generic(s) : parts.take_failure();
  return ok(parts.rest(), R(std::move(name), parts.take_node()));
}

}  // namespace ostrel::parser
