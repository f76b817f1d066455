// Assertion declarations: property specifications, the forms of property expressions, property
// instances with their argument lists, and property case items.
//
// No property operator binds tighter than another: every form that ends with a property_expr takes all
// that follows it, so every chain nests to the right.
#include "declarations/assertion_declarations.hpp"
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

using PropertyNamedArgument = Tuple<Symbol, Identifier, Paren<Opt<PropertyActualArg>>>;
using PropertyNamedTail = Tuple<Symbol, Symbol, Identifier, Paren<Opt<PropertyActualArg>>>;

// A property expression: a sequence expression (a clocking event or a delay among its first bytes), a
// keyword, a property name or "(".
constexpr FirstSet kFirstPropertyExpr = kFirstExpression | FirstSet("#@");

// word [ bracketed ] property_expr, the bracket absent as a whole when it does not parse.
template <class R, class F>
PResult<R> prefix_optional_bracket_form(Span s, const char* word, F inner) {
  OSTREL_TRY(op, keyword(s, word));
  OSTREL_OPT(range, in_bracket(inner));
  OSTREL_TRY(expr, property_expr(s));
  return ok(s, R(std::move(op), std::move(range), std::move(expr)));
}

// word [ bracketed ] property_expr with the bracket required.
template <class R, class F>
PResult<R> prefix_bracket_form(Span s, const char* word, F inner) {
  OSTREL_TRY(op, keyword(s, word));
  OSTREL_TRY(range, bracket(s, inner));
  OSTREL_TRY(expr, property_expr(s));
  return ok(s, R(std::move(op), std::move(range), std::move(expr)));
}

// word ( expression_or_dist ) property_expr: the abort operators.
template <class R>
PResult<R> abort_form(Span s, const char* word) {
  OSTREL_TRY(op, keyword(s, word));
  OSTREL_TRY(condition, paren(s, &expression_or_dist));
  OSTREL_TRY(expr, property_expr(s));
  return ok(s, R(std::move(op), std::move(condition), std::move(expr)));
}

// Tries 1 to 7: the binary forms before the plain sequence, which a following "(" refuses so that a
// name with property arguments reaches the instance form.
PResult<PropertyExpr> property_expr_operator_forms(Span s) {
  using U = PropertyExpr;
  Choice<U> c(s);
  if (c.alt_union(&property_expr_binary_property)) return c.done();
  if (c.alt_union(&property_expr_binary_sequence)) return c.done();
  if (c.alt<U::SequenceExpr>(not_followed_by(&sequence_expr, sym("(")))) return c.done();
  if (c.alt_union(&property_expr_strong)) return c.done();
  if (c.alt_union(&property_expr_weak)) return c.done();
  if (c.alt_union(&property_expr_not)) return c.done();
  if (c.alt_union(&property_expr_paren)) return c.done();
  return c.fail();
}

// Tries 8 to 21: the forms that begin with a keyword, a property name or a clocking event.
PResult<PropertyExpr> property_expr_prefix_forms(Span s) {
  using U = PropertyExpr;
  Choice<U> c(s);
  if (c.alt_union(&property_expr_if)) return c.done();
  if (c.alt_union(&property_expr_case)) return c.done();
  if (c.alt_union(&property_expr_nexttime)) return c.done();
  if (c.alt_union(&property_expr_s_nexttime)) return c.done();
  if (c.alt_union(&property_expr_always)) return c.done();
  if (c.alt_union(&property_expr_s_always)) return c.done();
  if (c.alt_union(&property_expr_eventually)) return c.done();
  if (c.alt_union(&property_expr_s_eventually)) return c.done();
  if (c.alt_union(&property_expr_accept_on)) return c.done();
  if (c.alt_union(&property_expr_reject_on)) return c.done();
  if (c.alt_union(&property_expr_sync_accept_on)) return c.done();
  if (c.alt_union(&property_expr_sync_reject_on)) return c.done();
  if (c.alt<U::PropertyInstance>(&property_instance)) return c.done();
  if (c.alt_union(&property_expr_clocking_event)) return c.done();
  return c.fail();
}

PResult<Opt<PropertyActualArg>> optional_actual_arg(Span s) { return optional(s, &property_actual_arg); }

PResult<Paren<Opt<PropertyActualArg>>> actual_arg_in_paren(Span s) { return paren(s, &optional_actual_arg); }

// . name ( [ property_actual_arg ] )
PResult<PropertyNamedArgument> named_property_argument(Span s) {
  return sequence(s, sym("."), &identifier, &actual_arg_in_paren);
}

// , . name ( [ property_actual_arg ] )
PResult<PropertyNamedTail> named_property_tail(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(name, identifier(s));
  OSTREL_TRY(arg, actual_arg_in_paren(s));
  return ok(s, PropertyNamedTail{std::move(comma), std::move(dot), std::move(name), std::move(arg)});
}

// A "," of the positional arguments: the one before a named argument belongs to that argument.
PResult<Symbol> positional_comma(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  if (auto dot = not_ahead(s, sym(".")); !dot.ok()) return dot.take_failure();
  return ok(s, std::move(comma));
}

}  // namespace

// property_spec ::= [ clocking_event ] [ disable iff ( expression_or_dist ) ] property_expr
// A clocking event after the disable clause belongs to the property expression.
OSTREL_GUARDED_RULE(PropertySpec, property_spec, kFirstPropertyExpr) {
  OSTREL_OPT(event, &clocking_event);
  OSTREL_OPT(disable, &disable_clause);
  OSTREL_TRY(expr, property_expr(s));
  return ok(s, PropertySpec(std::move(event), std::move(disable), std::move(expr)));
}

// property_expr ::= sequence_expr | strong ( sequence_expr ) | weak ( sequence_expr ) | ( property_expr )
//   | not property_expr | property_expr or property_expr | property_expr and property_expr
//   | sequence_expr |-> property_expr | sequence_expr |=> property_expr | if ( expression_or_dist )
//   property_expr [ else property_expr ] | case ( expression_or_dist ) property_case_item
//   { property_case_item } endcase | sequence_expr #-# property_expr | sequence_expr #=# property_expr
//   | nexttime property_expr | nexttime [ constant_expression ] property_expr | s_nexttime ...
//   | always ... | s_always [ cycle_delay_const_range_expression ] property_expr | s_eventually ...
//   | eventually [ constant_range ] property_expr | property_expr until property_expr | ... s_until,
//   until_with, s_until_with, implies, iff ... | accept_on ( expression_or_dist ) property_expr
//   | reject_on ... | sync_accept_on ... | sync_reject_on ... | property_instance
//   | clocking_event property_expr
// Two ordered choices: the prefix forms are tried only when every operator form failed recoverably, and
// when both fail the further report wins, the operator forms' on a tie.
OSTREL_RULE(PropertyExpr, property_expr, kFirstPropertyExpr) {
  PResult<PropertyExpr> operators = property_expr_operator_forms(s);
  if (operators.ok() || !operators.recoverable()) return operators;
  PResult<PropertyExpr> prefixes = property_expr_prefix_forms(s);
  if (prefixes.ok() || !prefixes.recoverable()) return prefixes;
  FurthestReport report;
  report.add(operators.take_failure());
  report.add(prefixes.take_failure());
  return std::move(report).take();
}

// property_expr ( or | and | until_with | until | s_until_with | s_until | implies | iff ) property_expr
OSTREL_GUARDED_CASE_RULE(PropertyExpr, PropertyExprBinaryProperty, property_expr_binary_property,
                         kFirstPropertyExpr) {
  OSTREL_TRY(left, property_expr(s));
  OSTREL_TRY(op, first_keyword(
                     s, {"or", "and", "until_with", "until", "s_until_with", "s_until", "implies", "iff"}));
  OSTREL_TRY(right, property_expr(s));
  return ok(s, PropertyExprBinaryProperty(std::move(left), std::move(op), std::move(right)));
}

// sequence_expr ( |-> | |=> | #-# | #=# ) property_expr
OSTREL_GUARDED_CASE_RULE(PropertyExpr, PropertyExprBinarySequence, property_expr_binary_sequence,
                         kFirstPropertyExpr) {
  OSTREL_TRY(left, sequence_expr(s));
  OSTREL_TRY(op, first_symbol(s, "|->", "|=>", "#-#", "#=#"));
  OSTREL_TRY(right, property_expr(s));
  return ok(s, PropertyExprBinarySequence(std::move(left), std::move(op), std::move(right)));
}

// strong ( sequence_expr )
OSTREL_CASE_RULE(PropertyExpr, PropertyExprStrong, property_expr_strong, first_of("strong")) {
  OSTREL_TRY(strong, keyword(s, "strong"));
  OSTREL_TRY(body, paren(s, &sequence_expr));
  return ok(s, PropertyExprStrong(std::move(strong), std::move(body)));
}

// weak ( sequence_expr )
OSTREL_CASE_RULE(PropertyExpr, PropertyExprWeak, property_expr_weak, first_of("weak")) {
  OSTREL_TRY(weak, keyword(s, "weak"));
  OSTREL_TRY(body, paren(s, &sequence_expr));
  return ok(s, PropertyExprWeak(std::move(weak), std::move(body)));
}

// not property_expr
OSTREL_CASE_RULE(PropertyExpr, PropertyExprNot, property_expr_not, first_of("not")) {
  OSTREL_TRY(not_keyword, keyword(s, "not"));
  OSTREL_TRY(expr, property_expr(s));
  return ok(s, PropertyExprNot(std::move(not_keyword), std::move(expr)));
}

// ( property_expr ): reached only by a property that is no sequence expression.
OSTREL_CASE_RULE(PropertyExpr, PropertyExprParen, property_expr_paren, FirstSet("(")) {
  OSTREL_TRY(body, paren(s, &property_expr));
  return ok(s, PropertyExprParen(std::move(body)));
}

// if ( expression_or_dist ) property_expr [ else property_expr ]
// The then branch is a whole property expression, so an else goes to the nearest if before it.
OSTREL_CASE_RULE(PropertyExpr, PropertyExprIf, property_expr_if, first_of("if")) {
  OSTREL_TRY(if_keyword, keyword(s, "if"));
  OSTREL_TRY(condition, paren(s, &expression_or_dist));
  OSTREL_TRY(expr, property_expr(s));
  OSTREL_OPT(else_branch, sequence_of(kw("else"), &property_expr));
  return ok(s, PropertyExprIf(std::move(if_keyword), std::move(condition), std::move(expr),
                              std::move(else_branch)));
}

// case ( expression_or_dist ) property_case_item { property_case_item } endcase
OSTREL_CASE_RULE(PropertyExpr, PropertyExprCase, property_expr_case, first_of("case")) {
  OSTREL_TRY(case_keyword, keyword(s, "case"));
  OSTREL_TRY(selector, paren(s, &expression_or_dist));
  OSTREL_TRY(first, property_case_item(s));
  OSTREL_MANY(items, &property_case_item);
  OSTREL_TRY(endcase, keyword(s, "endcase"));
  return ok(s, PropertyExprCase(std::move(case_keyword), std::move(selector), std::move(first),
                                std::move(items), std::move(endcase)));
}

// nexttime [ [ constant_expression ] ] property_expr
OSTREL_CASE_RULE(PropertyExpr, PropertyExprNexttime, property_expr_nexttime, first_of("nexttime")) {
  return prefix_optional_bracket_form<PropertyExprNexttime>(s, "nexttime", &constant_expression);
}

// s_nexttime [ [ constant_expression ] ] property_expr
OSTREL_CASE_RULE(PropertyExpr, PropertyExprSNexttime, property_expr_s_nexttime, first_of("s_nexttime")) {
  return prefix_optional_bracket_form<PropertyExprSNexttime>(s, "s_nexttime", &constant_expression);
}

// always [ [ cycle_delay_const_range_expression ] ] property_expr
OSTREL_CASE_RULE(PropertyExpr, PropertyExprAlways, property_expr_always, first_of("always")) {
  return prefix_optional_bracket_form<PropertyExprAlways>(s, "always", &cycle_delay_const_range_expression);
}

// s_always [ cycle_delay_const_range_expression ] property_expr: the range may end in "$".
OSTREL_CASE_RULE(PropertyExpr, PropertyExprSAlways, property_expr_s_always, first_of("s_always")) {
  return prefix_bracket_form<PropertyExprSAlways>(s, "s_always", &cycle_delay_const_range_expression);
}

// eventually [ constant_range ] property_expr
OSTREL_CASE_RULE(PropertyExpr, PropertyExprEventually, property_expr_eventually, first_of("eventually")) {
  return prefix_bracket_form<PropertyExprEventually>(s, "eventually", &constant_range);
}

// s_eventually [ [ cycle_delay_const_range_expression ] ] property_expr
OSTREL_CASE_RULE(PropertyExpr, PropertyExprSEventually, property_expr_s_eventually,
                 first_of("s_eventually")) {
  return prefix_optional_bracket_form<PropertyExprSEventually>(s, "s_eventually",
                                                               &cycle_delay_const_range_expression);
}

// accept_on ( expression_or_dist ) property_expr
OSTREL_CASE_RULE(PropertyExpr, PropertyExprAcceptOn, property_expr_accept_on, first_of("accept_on")) {
  return abort_form<PropertyExprAcceptOn>(s, "accept_on");
}

// reject_on ( expression_or_dist ) property_expr
OSTREL_CASE_RULE(PropertyExpr, PropertyExprRejectOn, property_expr_reject_on, first_of("reject_on")) {
  return abort_form<PropertyExprRejectOn>(s, "reject_on");
}

// sync_accept_on ( expression_or_dist ) property_expr
OSTREL_CASE_RULE(PropertyExpr, PropertyExprSyncAcceptOn, property_expr_sync_accept_on,
                 first_of("sync_accept_on")) {
  return abort_form<PropertyExprSyncAcceptOn>(s, "sync_accept_on");
}

// sync_reject_on ( expression_or_dist ) property_expr
OSTREL_CASE_RULE(PropertyExpr, PropertyExprSyncRejectOn, property_expr_sync_reject_on,
                 first_of("sync_reject_on")) {
  return abort_form<PropertyExprSyncRejectOn>(s, "sync_reject_on");
}

// clocking_event property_expr: reached only where the sequence's own clocking-event form failed.
OSTREL_CASE_RULE(PropertyExpr, PropertyExprClockingEvent, property_expr_clocking_event, FirstSet("@")) {
  OSTREL_TRY(event, clocking_event(s));
  OSTREL_TRY(expr, property_expr(s));
  return ok(s, PropertyExprClockingEvent(std::move(event), std::move(expr)));
}

// property_instance ::= ps_or_hierarchical_property_identifier [ ( [ property_list_of_arguments ] ) ]
// An argument part that does not close leaves the instance as its name.
OSTREL_RULE(PropertyInstance, property_instance, kFirstHierarchical) {
  OSTREL_TRY(name, ps_or_hierarchical_property_identifier(s));
  OSTREL_OPT(args, in_paren([](Span s) { return optional(s, &property_list_of_arguments); }));
  return ok(s, PropertyInstance(std::move(name), std::move(args)));
}

// property_list_of_arguments ::= [ property_actual_arg ] { , [ property_actual_arg ] }
//     { , . identifier ( [ property_actual_arg ] ) }
//   | . identifier ( [ property_actual_arg ] ) { , . identifier ( [ property_actual_arg ] ) }
// The named form is tried first, so a positional argument cannot follow a named one; the ordered form
// can match nothing.
OSTREL_RULE(PropertyListOfArguments, property_list_of_arguments) {
  using U = PropertyListOfArguments;
  Choice<U> c(s);
  if (c.alt_union(&property_list_of_arguments_named)) return c.done();
  if (c.alt_union(&property_list_of_arguments_ordered)) return c.done();
  return c.fail();
}

// . identifier ( [ property_actual_arg ] ) { , . identifier ( [ property_actual_arg ] ) }
OSTREL_CASE_RULE(PropertyListOfArguments, PropertyListOfArgumentsNamed, property_list_of_arguments_named,
                 FirstSet(".")) {
  OSTREL_TRY(named, list(s, ",", &named_property_argument));
  return ok(s, PropertyListOfArgumentsNamed(std::move(named)));
}

// [ property_actual_arg ] { , [ property_actual_arg ] } { , . identifier ( [ property_actual_arg ] ) }
OSTREL_GUARDED_CASE_RULE(PropertyListOfArguments, PropertyListOfArgumentsOrdered,
                         property_list_of_arguments_ordered) {
  OSTREL_TRY(positional, list(s, &positional_comma, &optional_actual_arg));
  OSTREL_MANY(named, &named_property_tail);
  return ok(s, PropertyListOfArgumentsOrdered(std::move(positional), std::move(named)));
}

// property_actual_arg ::= property_expr | sequence_actual_arg
// The sequence argument takes what no property expression does, such as an edge event, and where the
// property expression stops before "or" or "iff" what the sequence argument reads further
// ("a or posedge b").
OSTREL_RULE(PropertyActualArg, property_actual_arg, kFirstPropertyExpr) {
  using U = PropertyActualArg;
  return first_or_event_form<U, U::PropertyExpr, U::SequenceActualArg>(s, &property_expr,
                                                                       &sequence_actual_arg);
}

// property_case_item ::= expression_or_dist { , expression_or_dist } : property_expr ;
//   | default [ : ] property_expr ;
// The final ";" is required in both forms.
OSTREL_RULE(PropertyCaseItem, property_case_item, kFirstExpression) {
  using U = PropertyCaseItem;
  Choice<U> c(s);
  if (c.alt_union(&property_case_item_nondefault)) return c.done();
  if (c.alt_union(&property_case_item_default)) return c.done();
  return c.fail();
}

// expression_or_dist { , expression_or_dist } : property_expr ;
OSTREL_GUARDED_CASE_RULE(PropertyCaseItem, PropertyCaseItemNondefault, property_case_item_nondefault,
                         kFirstExpression) {
  OSTREL_TRY(exprs, list(s, ",", &expression_or_dist));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(expr, property_expr(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s,
            PropertyCaseItemNondefault(std::move(exprs), std::move(colon), std::move(expr), std::move(semi)));
}

// default [ : ] property_expr ;
OSTREL_CASE_RULE(PropertyCaseItem, PropertyCaseItemDefault, property_case_item_default, first_of("default")) {
  OSTREL_TRY(default_keyword, keyword(s, "default"));
  OSTREL_OPT(colon, sym(":"));
  OSTREL_TRY(expr, property_expr(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, PropertyCaseItemDefault(std::move(default_keyword), std::move(colon), std::move(expr),
                                       std::move(semi)));
}

}  // namespace ostrel::parser
