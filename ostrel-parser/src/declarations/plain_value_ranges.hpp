// The plain operands and value ranges of distribution lists, bins and coverage options ("4", "lo",
// "[1:7]", "[0:'hff]"), built without the choices of the value range and expression rules.
#pragma once

#include "expressions/name_primary.hpp"
#include "expressions/numbers.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

// The bytes that end a plain operand: no expression goes on past a primary at them.
inline constexpr CharSet kPlainOperandEnd(",:;)]}");

// Whether the operand before s ends there: a byte of kPlainOperandEnd, but not the "::" of a scope.
inline bool at_plain_operand_end(const Span& s) {
  const std::string_view r = s.rest;
  return !r.empty() && kPlainOperandEnd.has(static_cast<unsigned char>(r[0])) && !r.starts_with("::");
}

// The expression at s where a number of a common shape (number_common_shape) or a simple name stands
// there and ends(span after it) holds: the literal or the name primary with no select, scope or steps.
// The callers' ends name bytes where no expression goes on past a primary: a name there is no call,
// cast, scoped or dotted name, and no binary, conditional, inside or increment form goes on, whatever
// the guards of those forms at s. No other primary starts with a digit but the "'" forms, which read no
// digit first. The name's class qualifier is refused where its guard is set at s, which is left to the
// rules. The refusals after the operand lie where it ends: the literal's "'" and the name's ".".
// Absent elsewhere.
template <class Ends>
Opt<PResult<Expression>> plain_operand_before(const Span& s, Ends ends) {
  using U = Expression;
  if (kFirstSimpleIdentifier.admits(s)) {
    if (read_guard_flag(s, guard_slot::class_qualifier)) return {};
    PResult<Identifier> id = simple_identifier_token(s);
    if (!id.ok() || !ends(id.rest())) return {};
    const Span end = id.rest();
    note_refusal(end, TriedItem::symbol("."));
    return PResult<U>(end, U(U::Primary{}, plain_name_primary(id.take_node())));
  }
  Opt<PResult<Number>> number = number_common_shape(s);
  if (!number || !number->ok() || !ends(number->rest())) return {};
  const Span end = number->rest();
  note_refusal(end, TriedItem::symbol("'"));
  return PResult<U>(end,
                    U(U::Primary{}, Primary(Primary::PrimaryLiteral{},
                                            PrimaryLiteral(PrimaryLiteral::Number{}, number->take_node()))));
}

// A plain operand (plain_operand_before) that a plain operand's end follows.
inline Opt<PResult<Expression>> plain_range_operand(const Span& s) {
  return plain_operand_before(s, &at_plain_operand_end);
}

// "[" operand ":" operand "]" at s, each operand plain (plain_range_operand) and wrapped as E: the
// bracket form of a value range, whose "[" no expression reads. Absent where the text has another shape.
template <class E>
Opt<PResult<Bracket<Tuple<E, Symbol, E>>>> plain_bracket_range(const Span& s) {
  if (!s.rest.starts_with('[')) return {};
  PResult<Symbol> open = symbol(s, "[");
  if (!open.ok()) return {};
  Opt<PResult<Expression>> low = plain_range_operand(open.rest());
  if (!low || !low->rest().rest.starts_with(':')) return {};
  PResult<Symbol> colon = symbol(low->rest(), ":");
  if (!colon.ok()) return {};
  Opt<PResult<Expression>> high = plain_range_operand(colon.rest());
  if (!high || !high->rest().rest.starts_with(']')) return {};
  PResult<Symbol> close = symbol(high->rest(), "]");
  if (!close.ok()) return {};
  const Span end = close.rest();
  return PResult<Bracket<Tuple<E, Symbol, E>>>(
      end,
      Bracket<Tuple<E, Symbol, E>>{
          open.take_node(), Tuple<E, Symbol, E>{E(low->take_node()), colon.take_node(), E(high->take_node())},
          close.take_node()});
}

// "{" inner "}" at s where ";" follows it, the end of the plain items that hold it. Absent where it
// fails or something else follows; a failure that must reach the top is the result.
template <class F>
Opt<PResult<Brace<node_of<F>>>> brace_before_semicolon(const Span& s, F inner) {
  PResult<Brace<node_of<F>>> braced = brace(s, inner);
  if (!braced.ok() && braced.recoverable()) return {};
  if (braced.ok() && !braced.rest().rest.starts_with(';')) return {};
  return braced;
}

}  // namespace ostrel::parser
