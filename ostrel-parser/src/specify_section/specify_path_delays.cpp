// Path delays: delay values, edge-sensitive and state-dependent paths, the edge of a path or event and the
// polarity.
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "specify_section/delay_shapes.hpp"
#include "specify_section/path_shapes.hpp"

namespace ostrel::parser {

namespace {

// [ edge_identifier ] left [ polarity_operator ] connection ( right [ polarity_operator ] :
// data_source_expression ): the inside of an edge-sensitive path's outer parentheses.
template <class L, class Rt>
using EdgeSensitivePath = Tuple<Opt<EdgeIdentifier>, node_of<L>, Opt<PolarityOperator>, Symbol,
                                Paren<PolarityConnection<Rt, decltype(&data_source_expression)>>>;
template <class L, class Rt>
PResult<EdgeSensitivePath<L, Rt>> edge_sensitive_path(Span s, L left, const char* connection, Rt right) {
  OSTREL_OPT(edge, &edge_identifier);
  OSTREL_TRY(l, left(s));
  OSTREL_OPT(polarity, &polarity_operator);
  OSTREL_TRY(conn, symbol(s, connection));
  OSTREL_TRY(data,
             paren(s, [&](Span s) { return polarity_connection(s, right, ":", &data_source_expression); }));
  return ok(s, EdgeSensitivePath<L, Rt>{std::move(edge), std::move(l), std::move(polarity), std::move(conn),
                                        std::move(data)});
}

// The parenthesised edge-sensitive path, as R of the parentheses.
template <class R, class L, class Rt>
PResult<R> edge_sensitive_path_description(Span s, L left, const char* connection, Rt right) {
  OSTREL_TRY(path, paren(s, [&](Span s) { return edge_sensitive_path(s, left, connection, right); }));
  return ok(s, R(std::move(path)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Delay values

// path_delay_value ::= list_of_path_delay_expressions | ( list_of_path_delay_expressions )
// The bare list first: one delay in parentheses is a parenthesised constant primary, so only two or more
// delays in parentheses make the parenthesised form.
namespace {

PResult<PathDelayValue> path_delay_value_generic(Span s) {
  using U = PathDelayValue;
  Choice<U> c(s);
  if (c.alt<U::ListOfPathDelayExpressions>(&list_of_path_delay_expressions)) return c.done();
  if (c.alt_union(&path_delay_value_paren)) return c.done();
  return c.fail();
}

// Two or more delays in parentheses, "(d1, d2 ...)", are the parenthesised form, which the fast path
// reads first. The bare list fails there: its first delay starts with "(", so it is a parenthesised
// primary (alone, or as the start of a larger expression or a cast), whose inside is the same
// constant_mintypmax_expression at the same place as d1; that ends where d1 does, before the ",",
// where the primary's ")" fails. Its refusals lie short of the ")" that the parenthesised form reads.
// It depends on no guard flag: what the bare list would read at the "(" fails whatever they are.
// Elsewhere the generic body decides.
PResult<PathDelayValue> path_delay_value_fast(Span s) {
  if (s.rest.empty() || s.rest[0] != '(') return path_delay_value_generic(s);
  PResult<PathDelayValue> paren = path_delay_value_paren(s);
  if (paren.ok()) {
    const auto* form = paren.node().get_if<PathDelayValue::PathDelayValueParen>();
    if (form && form->delays.inner.delays.size() >= 2) return paren;
  }
  return path_delay_value_generic(s);
}

}  // namespace

OSTREL_RULE(PathDelayValue, path_delay_value, kFirstExpression) {
  return with_fast_path<PathDelayValue>("path_delay_value", s, &path_delay_value_fast,
                                        &path_delay_value_generic);
}

// ( list_of_path_delay_expressions )
OSTREL_CASE_RULE(PathDelayValue, PathDelayValueParen, path_delay_value_paren, FirstSet("(")) {
  OSTREL_TRY(delays, paren(s, &list_of_path_delay_expressions));
  return ok(s, PathDelayValueParen(std::move(delays)));
}

// list_of_path_delay_expressions ::= t_path_delay_expression { , t_path_delay_expression }
// The standard's lists of 1, 2, 3, 6 and 12 delays, each by the transition it governs, are one list of any
// length here; a "," without a delay after it is left unread.
OSTREL_RULE(ListOfPathDelayExpressions, list_of_path_delay_expressions, kFirstExpression) {
  OSTREL_TRY(delays, list(s, ",", &t_path_delay_expression));
  return ok(s, ListOfPathDelayExpressions(std::move(delays)));
}

// t_path_delay_expression ::= path_delay_expression
OSTREL_RULE(TPathDelayExpression, t_path_delay_expression, kFirstExpression) {
  OSTREL_TRY(expr, path_delay_expression(s));
  return ok(s, TPathDelayExpression(std::move(expr)));
}

// path_delay_expression ::= constant_mintypmax_expression
namespace {

PResult<PathDelayExpression> path_delay_expression_generic(Span s) {
  OSTREL_TRY(expr, constant_mintypmax_expression(s));
  return ok(s, PathDelayExpression(std::move(expr)));
}

// A fixed-point delay (real_constant_delay) that no ":" follows is the single form: the three-part form
// reads the same constant expression first and then needs ":", whatever its guard. With ":" after it,
// the three-part form tried first is the result where it matches and its guard does not refuse it at s,
// its other operands read as constant_expression reads them; elsewhere the generic body decides.
PResult<PathDelayExpression> path_delay_expression_fast(Span s) {
  using U = ConstantMintypmaxExpression;
  Opt<PResult<ConstantExpression>> first = real_constant_delay(s);
  if (!first) return path_delay_expression_generic(s);
  const Span after = first->rest();
  if (!after.rest.starts_with(':')) {
    note_refusal(after, TriedItem::symbol(":"));
    return ok(after, PathDelayExpression(U(U::ConstantExpression{}, first->take_node())));
  }
  if (read_guard_flag(s, guard_slot::constant_mintypmax_expression_ternary)) {
    return path_delay_expression_generic(s);
  }
  auto triple = mintypmax_form<ConstantMintypmaxExpressionTernary>(s, &constant_delay_operand);
  if (!triple.ok()) return path_delay_expression_generic(s);
  return ok(triple.rest(),
            PathDelayExpression(U(U::ConstantMintypmaxExpressionTernary{}, triple.take_node())));
}

}  // namespace

OSTREL_RULE(PathDelayExpression, path_delay_expression, kFirstExpression) {
  if (!kFirstDigit.admits(s)) return path_delay_expression_generic(s);
  return with_fast_path<PathDelayExpression>("path_delay_expression", s, &path_delay_expression_fast,
                                             &path_delay_expression_generic);
}

// ---------------------------------------------------------------------------------------------------
// Edge-sensitive paths

// edge_sensitive_path_declaration ::= parallel_edge_sensitive_path_description = path_delay_value
//                                   | full_edge_sensitive_path_description = path_delay_value
OSTREL_RULE(EdgeSensitivePathDeclaration, edge_sensitive_path_declaration, FirstSet("(")) {
  using U = EdgeSensitivePathDeclaration;
  Choice<U> c(s);
  if (c.alt_union(&edge_sensitive_path_declaration_parallel)) return c.done();
  if (c.alt_union(&edge_sensitive_path_declaration_full)) return c.done();
  return c.fail();
}

// parallel_edge_sensitive_path_description = path_delay_value
OSTREL_CASE_RULE(EdgeSensitivePathDeclaration, EdgeSensitivePathDeclarationParallel,
                 edge_sensitive_path_declaration_parallel, FirstSet("(")) {
  return path_with_delay<EdgeSensitivePathDeclarationParallel>(s, &parallel_edge_sensitive_path_description);
}

// full_edge_sensitive_path_description = path_delay_value
OSTREL_CASE_RULE(EdgeSensitivePathDeclaration, EdgeSensitivePathDeclarationFull,
                 edge_sensitive_path_declaration_full, FirstSet("(")) {
  return path_with_delay<EdgeSensitivePathDeclarationFull>(s, &full_edge_sensitive_path_description);
}

// parallel_edge_sensitive_path_description ::= ( [ edge_identifier ] specify_input_terminal_descriptor
//   [ polarity_operator ] => ( specify_output_terminal_descriptor [ polarity_operator ] :
//   data_source_expression ) )
// A "+" just before the ":" is the polarity, then the ":".
OSTREL_RULE(ParallelEdgeSensitivePathDescription, parallel_edge_sensitive_path_description, FirstSet("(")) {
  return edge_sensitive_path_description<ParallelEdgeSensitivePathDescription>(
      s, &specify_input_terminal_descriptor, "=>", &specify_output_terminal_descriptor);
}

// full_edge_sensitive_path_description ::= ( [ edge_identifier ] list_of_path_inputs [ polarity_operator ]
//   *> ( list_of_path_outputs [ polarity_operator ] : data_source_expression ) )
OSTREL_RULE(FullEdgeSensitivePathDescription, full_edge_sensitive_path_description, FirstSet("(")) {
  return edge_sensitive_path_description<FullEdgeSensitivePathDescription>(s, &list_of_path_inputs, "*>",
                                                                           &list_of_path_outputs);
}

// data_source_expression ::= expression
OSTREL_RULE(DataSourceExpression, data_source_expression, kFirstExpression) {
  OSTREL_TRY(expr, expression(s));
  return ok(s, DataSourceExpression(std::move(expr)));
}

// edge_identifier ::= posedge | negedge | edge
OSTREL_RULE(EdgeIdentifier, edge_identifier, FirstSet("pne")) {
  return one_of_keywords<EdgeIdentifier>(s, "posedge", "negedge", "edge");
}

// ---------------------------------------------------------------------------------------------------
// State-dependent paths

namespace {

// if ( module_path_expression ) path, as R of the three.
template <class R, class F>
PResult<R> conditional_path(Span s, F path) {
  OSTREL_TRY(if_keyword, keyword(s, "if"));
  OSTREL_TRY(condition, paren(s, &module_path_expression));
  OSTREL_TRY(p, path(s));
  return ok(s, R(std::move(if_keyword), std::move(condition), std::move(p)));
}

}  // namespace

// state_dependent_path_declaration ::= if ( module_path_expression ) simple_path_declaration
//   | if ( module_path_expression ) edge_sensitive_path_declaration | ifnone simple_path_declaration
// The edge-sensitive form reads the condition again from the memo table; ifnone takes a simple path only.
namespace {

PResult<StateDependentPathDeclaration> state_dependent_path_declaration_generic(Span s) {
  using U = StateDependentPathDeclaration;
  Choice<U> c(s);
  if (c.alt_union(&state_dependent_path_declaration_if_simple)) return c.done();
  if (c.alt_union(&state_dependent_path_declaration_if_edge_sensitive)) return c.done();
  if (c.alt_union(&state_dependent_path_declaration_if_none)) return c.done();
  return c.fail();
}

// "if", the condition, then "(" and an edge word (edge_path_lead): the simple form reads the same "if"
// and condition and then fails at the reserved word where its terminal should be, short of anything
// the edge-sensitive form reads, so that form, the next, is the result where it matches. Elsewhere, and
// where it fails, the generic body decides.
PResult<StateDependentPathDeclaration> state_dependent_path_declaration_fast(Span s) {
  PResult<Keyword> if_keyword = keyword(s, "if");
  if (!if_keyword.ok()) return state_dependent_path_declaration_generic(s);
  auto condition = paren(if_keyword.rest(), &module_path_expression);
  if (!condition.ok() || !edge_path_lead(condition.rest().rest))
    return state_dependent_path_declaration_generic(s);
  auto edge = state_dependent_path_declaration_if_edge_sensitive(s);
  if (edge.ok() || !edge.recoverable()) return edge;
  return state_dependent_path_declaration_generic(s);
}

}  // namespace

OSTREL_RULE(StateDependentPathDeclaration, state_dependent_path_declaration, FirstSet("i")) {
  if (!s.rest.starts_with("if") || s.rest.starts_with("ifnone"))
    return state_dependent_path_declaration_generic(s);
  return with_fast_path<StateDependentPathDeclaration>("state_dependent_path_declaration", s,
                                                       &state_dependent_path_declaration_fast,
                                                       &state_dependent_path_declaration_generic);
}

// if ( module_path_expression ) simple_path_declaration
OSTREL_CASE_RULE(StateDependentPathDeclaration, StateDependentPathDeclarationIfSimple,
                 state_dependent_path_declaration_if_simple, FirstSet("i")) {
  return conditional_path<StateDependentPathDeclarationIfSimple>(s, &simple_path_declaration);
}

// if ( module_path_expression ) edge_sensitive_path_declaration
OSTREL_CASE_RULE(StateDependentPathDeclaration, StateDependentPathDeclarationIfEdgeSensitive,
                 state_dependent_path_declaration_if_edge_sensitive, FirstSet("i")) {
  return conditional_path<StateDependentPathDeclarationIfEdgeSensitive>(s, &edge_sensitive_path_declaration);
}

// ifnone simple_path_declaration
OSTREL_CASE_RULE(StateDependentPathDeclaration, StateDependentPathDeclarationIfNone,
                 state_dependent_path_declaration_if_none, FirstSet("i")) {
  OSTREL_TRY(ifnone, keyword(s, "ifnone"));
  OSTREL_TRY(path, simple_path_declaration(s));
  return ok(s, StateDependentPathDeclarationIfNone(std::move(ifnone), std::move(path)));
}

// ---------------------------------------------------------------------------------------------------
// Polarity

// polarity_operator ::= + | -
// The next character is not looked at: in "+=>" and "+:" the polarity is the "+".
OSTREL_RULE(PolarityOperator, polarity_operator, FirstSet("+-")) {
  OSTREL_TRY(op, first_symbol(s, "+", "-"));
  return ok(s, PolarityOperator(std::move(op)));
}

}  // namespace ostrel::parser
