// Assertion declarations: sequence declarations with their formal ports, sequence expressions, their
// delays, repetitions and instances, and the expression with an optional distribution.
//
// No sequence operator binds tighter than another: every form that ends with a sequence_expr takes all
// that follows it, so every chain nests to the right.
#include "declarations/assertion_declarations.hpp"

#include "declarations/net_and_variable_types.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

using MatchItems = Vec<Tuple<Symbol, SequenceMatchItem>>;
using SequenceBody = Tuple<SequenceExpr, MatchItems>;
using DelayPairs = Vec<Tuple<CycleDelayRange, SequenceExpr>>;
using SequenceNamedArgument = Tuple<Symbol, Identifier, Paren<Opt<SequenceActualArg>>>;
using SequenceNamedTail = Tuple<Symbol, Symbol, Identifier, Paren<Opt<SequenceActualArg>>>;

// sequence_expr { , sequence_match_item }: a "," without a match item stays for the ")" to meet.
PResult<SequenceBody> sequence_body(Span s) {
  OSTREL_TRY(expr, sequence_expr(s));
  OSTREL_MANY(items, sequence_of(sym(","), &sequence_match_item));
  return ok(s, SequenceBody{std::move(expr), std::move(items)});
}

// "##" and a name with its constant select, as the delay's constant primary.
PResult<CycleDelayRange> cycle_delay_by_name(Span s) {
  OSTREL_TRY(delay, symbol(s, "##"));
  OSTREL_TRY(primary, constant_primary_ps_parameter(s));
  return ok(s, CycleDelayRange(CycleDelayRange::Primary{},
                               CycleDelayRangePrimary(std::move(delay), std::move(primary))));
}

// Whether a delay's constant primary goes on past a name: a call or let expression, which may have
// taken the parentheses of a sequence as its arguments, or a typed assignment pattern, whose pattern
// may be the sequence's.
bool delay_past_name(const CycleDelayRange& delay) {
  const CycleDelayRangePrimary* by_primary = delay.get_if<CycleDelayRange::Primary>();
  return by_primary && (by_primary->primary.get_if<ConstantPrimary::ConstantFunctionCall>() ||
                        by_primary->primary.get_if<ConstantPrimary::ConstantLetExpression>() ||
                        by_primary->primary.get_if<ConstantPrimary::ConstantAssignmentPatternExpression>());
}

// cycle_delay_range sequence_expr. Where no sequence follows a delay whose constant primary goes on
// past a name, the delay is the name alone and the rest starts the sequence: "## p.a.b (x) or y",
// "## v '{a} dist {b}".
PResult<Tuple<CycleDelayRange, SequenceExpr>> delayed_sequence(Span s) {
  const Span start = s;
  OSTREL_TRY(delay, cycle_delay_range(s));
  PResult<SequenceExpr> expr = sequence_expr(s);
  if (expr.ok())
    return ok(expr.rest(), Tuple<CycleDelayRange, SequenceExpr>{std::move(delay), expr.take_node()});
  if (!expr.recoverable() || !delay_past_name(delay)) return expr.take_failure();
  auto by_name = sequence_of(&cycle_delay_by_name, &sequence_expr)(start);
  if (by_name.ok() || !by_name.recoverable()) return by_name;
  return expr.take_failure();
}

// { cycle_delay_range sequence_expr }
PResult<DelayPairs> delay_pairs(Span s) {
  OSTREL_MANY(pairs, &delayed_sequence);
  return ok(s, std::move(pairs));
}

// [ op const_or_range_expression ], op one symbol.
auto counted_bracket(const char* op) {
  return [op](Span s) { return bracket(s, sequence_of(sym(op), &const_or_range_expression)); };
}

PResult<Opt<SequenceActualArg>> optional_actual_arg(Span s) { return optional(s, &sequence_actual_arg); }

PResult<Paren<Opt<SequenceActualArg>>> actual_arg_in_paren(Span s) { return paren(s, &optional_actual_arg); }

// . name ( [ sequence_actual_arg ] )
PResult<SequenceNamedArgument> named_sequence_argument(Span s) {
  return sequence(s, sym("."), &identifier, &actual_arg_in_paren);
}

// , . name ( [ sequence_actual_arg ] )
PResult<SequenceNamedTail> named_sequence_tail(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(name, identifier(s));
  OSTREL_TRY(arg, actual_arg_in_paren(s));
  return ok(s, SequenceNamedTail{std::move(comma), std::move(dot), std::move(name), std::move(arg)});
}

// A "," of the positional arguments: the one before a named argument belongs to that argument.
PResult<Symbol> positional_comma(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  if (auto dot = not_ahead(s, sym(".")); !dot.ok()) return dot.take_failure();
  return ok(s, std::move(comma));
}

// local [ sequence_lvar_port_direction ]
PResult<Tuple<Keyword, Opt<SequenceLvarPortDirection>>> local_direction(Span s) {
  OSTREL_TRY(local, keyword(s, "local"));
  OSTREL_OPT(direction, &sequence_lvar_port_direction);
  return ok(s, Tuple<Keyword, Opt<SequenceLvarPortDirection>>{std::move(local), std::move(direction)});
}

// The part of a sequence declaration after the ";" of its header, out of line so that the frame of the
// rule's body stays small.
[[gnu::noinline]] PResult<SequenceDeclaration> sequence_declaration_rest(
    Span s, Keyword kw_sequence, SequenceIdentifier id, Opt<Paren<Opt<SequencePortList>>> ports,
    Symbol semi) {
  OSTREL_MANY(variables, &assertion_variable_declaration);
  OSTREL_TRY(expr, sequence_expr(s));
  OSTREL_OPT(end_semi, sym(";"));
  OSTREL_TRY(kw_end, keyword(s, "endsequence"));
  OSTREL_OPT(label, colon_label(&identifier_as<SequenceIdentifier>));
  return ok(s, SequenceDeclaration(std::move(kw_sequence), std::move(id), std::move(ports), std::move(semi),
                                   std::move(variables), std::move(expr), std::move(end_semi),
                                   std::move(kw_end), std::move(label)));
}

}  // namespace

// sequence_declaration ::= sequence sequence_identifier [ ( [ sequence_port_list ] ) ] ;
//   { assertion_variable_declaration } sequence_expr [ ; ] endsequence [ : sequence_identifier ]
// A port list that does not reach its ")" is dropped whole, and the declaration then fails at its "(",
// where ";" is expected. The end label is not compared with the name.
OSTREL_RULE(SequenceDeclaration, sequence_declaration, FirstSet("s")) {
  OSTREL_TRY(kw_sequence, keyword(s, "sequence"));
  OSTREL_TRY(id, identifier_as<SequenceIdentifier>(s));
  OSTREL_OPT(ports, in_paren_optional(&sequence_port_list));
  OSTREL_TRY(semi, symbol(s, ";"));
  return sequence_declaration_rest(s, std::move(kw_sequence), std::move(id), std::move(ports),
                                   std::move(semi));
}

// sequence_port_list ::= sequence_port_item { , sequence_port_item }
OSTREL_RULE(SequencePortList, sequence_port_list, kFirstDataTypeOrImplicit | FirstSet("(")) {
  OSTREL_TRY(items, list(s, ",", &sequence_port_item));
  return ok(s, SequencePortList(std::move(items)));
}

// sequence_port_item ::= { attribute_instance } [ local [ sequence_lvar_port_direction ] ]
//   sequence_formal_type formal_port_identifier { variable_dimension } [ = sequence_actual_arg ]
// A direction is read only after "local": "input", "inout" and "output" are neither types nor names.
OSTREL_RULE(SequencePortItem, sequence_port_item, kFirstDataTypeOrImplicit | FirstSet("(")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_OPT(local, &local_direction);
  OSTREL_TRY(type, sequence_formal_type(s));
  OSTREL_TRY(id, identifier_as<FormalPortIdentifier>(s));
  OSTREL_MANY(dims, &variable_dimension);
  OSTREL_OPT(value, equals_value(&sequence_actual_arg));
  return ok(s, SequencePortItem(std::move(attrs), std::move(local), std::move(type), std::move(id),
                                std::move(dims), std::move(value)));
}

// sequence_lvar_port_direction ::= input | inout | output
OSTREL_RULE(SequenceLvarPortDirection, sequence_lvar_port_direction, FirstSet("io")) {
  return one_of_keywords<SequenceLvarPortDirection>(s, "input", "inout", "output");
}

// sequence_formal_type ::= data_type_or_implicit | sequence | untyped
// The type comes first: where "sequence" or "untyped" is not reserved, it is a type name.
OSTREL_RULE(SequenceFormalType, sequence_formal_type, kFirstDataTypeOrImplicit) {
  using U = SequenceFormalType;
  Choice<U> c(s);
  if (c.alt<U::DataTypeOrImplicit>(&data_type_or_implicit_sequence_formal_type)) return c.done();
  if (c.alt<U::Sequence>(kw("sequence"))) return c.done();
  if (c.alt<U::Untyped>(kw("untyped"))) return c.done();
  return c.fail();
}

// The type of a sequence formal, kept as a data type only where the formal's name follows it.
OSTREL_RULE(DataTypeOrImplicit, data_type_or_implicit_sequence_formal_type, kFirstDataTypeOrImplicit) {
  return type_or_implicit_form<DataTypeOrImplicit, DataTypeOrImplicit::DataType>(s, &data_type, &identifier);
}

// sequence_expr ::= cycle_delay_range sequence_expr { cycle_delay_range sequence_expr }
//   | sequence_expr cycle_delay_range sequence_expr { cycle_delay_range sequence_expr }
//   | expression_or_dist [ boolean_abbrev ] | sequence_instance [ sequence_abbrev ]
//   | ( sequence_expr { , sequence_match_item } ) [ sequence_abbrev ]
//   | sequence_expr and sequence_expr | sequence_expr intersect sequence_expr | sequence_expr or
//   sequence_expr | first_match ( sequence_expr { , sequence_match_item } ) | expression_or_dist throughout
//   sequence_expr | sequence_expr within sequence_expr | clocking_event sequence_expr
// The order decides every ambiguity: the left-recursive forms first, then the throughout form before
// the plain expression. The expression form is refused where "(" follows it (outside its memo entry),
// so a name whose arguments are no function-call arguments goes on to the instance form.
OSTREL_RULE(SequenceExpr, sequence_expr, kFirstExpression | FirstSet("#@")) {
  using U = SequenceExpr;
  Choice<U> c(s);
  if (c.alt_union(&sequence_expr_binary)) return c.done();
  if (c.alt_union(&sequence_expr_expr_cycle_delay_expr)) return c.done();
  if (c.alt_union(&sequence_expr_cycle_delay_expr)) return c.done();
  if (c.alt_union(&sequence_expr_throughout)) return c.done();
  if (c.alt_union(not_followed_by(&sequence_expr_expression, sym("(")))) return c.done();
  if (c.alt_union(&sequence_expr_instance)) return c.done();
  if (c.alt_union(&sequence_expr_paren)) return c.done();
  if (c.alt_union(&sequence_expr_first_match)) return c.done();
  if (c.alt_union(&sequence_expr_clocking_event)) return c.done();
  return c.fail();
}

// sequence_expr ( and | intersect | or | within ) sequence_expr
OSTREL_GUARDED_CASE_RULE(SequenceExpr, SequenceExprBinary, sequence_expr_binary,
                         kFirstExpression | FirstSet("#@")) {
  OSTREL_TRY(left, sequence_expr(s));
  OSTREL_TRY(op, first_keyword(s, {"and", "intersect", "or", "within"}));
  OSTREL_TRY(right, sequence_expr(s));
  return ok(s, SequenceExprBinary(std::move(left), std::move(op), std::move(right)));
}

// sequence_expr cycle_delay_range sequence_expr { cycle_delay_range sequence_expr }
OSTREL_GUARDED_CASE_RULE(SequenceExpr, SequenceExprExprCycleDelayExpr, sequence_expr_expr_cycle_delay_expr,
                         kFirstExpression | FirstSet("#@")) {
  OSTREL_TRY(left, sequence_expr(s));
  OSTREL_TRY(first, delayed_sequence(s));
  OSTREL_TRY(pairs, delay_pairs(s));
  return ok(s, SequenceExprExprCycleDelayExpr(std::move(left), std::move(first._0), std::move(first._1),
                                              std::move(pairs)));
}

// cycle_delay_range sequence_expr { cycle_delay_range sequence_expr }
OSTREL_CASE_RULE(SequenceExpr, SequenceExprCycleDelayExpr, sequence_expr_cycle_delay_expr, FirstSet("#")) {
  OSTREL_TRY(first, delayed_sequence(s));
  OSTREL_TRY(pairs, delay_pairs(s));
  return ok(s, SequenceExprCycleDelayExpr(std::move(first._0), std::move(first._1), std::move(pairs)));
}

// expression_or_dist throughout sequence_expr
OSTREL_GUARDED_CASE_RULE(SequenceExpr, SequenceExprThroughout, sequence_expr_throughout, kFirstExpression) {
  OSTREL_TRY(left, expression_or_dist(s));
  OSTREL_TRY(throughout, keyword(s, "throughout"));
  OSTREL_TRY(right, sequence_expr(s));
  return ok(s, SequenceExprThroughout(std::move(left), std::move(throughout), std::move(right)));
}

// expression_or_dist [ boolean_abbrev ]
OSTREL_GUARDED_CASE_RULE(SequenceExpr, SequenceExprExpression, sequence_expr_expression, kFirstExpression) {
  OSTREL_TRY(expr, expression_or_dist(s));
  OSTREL_OPT(abbrev, &boolean_abbrev);
  return ok(s, SequenceExprExpression(std::move(expr), std::move(abbrev)));
}

// sequence_instance [ sequence_abbrev ]
OSTREL_CASE_RULE(SequenceExpr, SequenceExprInstance, sequence_expr_instance, kFirstHierarchical) {
  OSTREL_TRY(instance, sequence_instance(s));
  OSTREL_OPT(abbrev, &sequence_abbrev);
  return ok(s, SequenceExprInstance(std::move(instance), std::move(abbrev)));
}

// ( sequence_expr { , sequence_match_item } ) [ sequence_abbrev ]
OSTREL_CASE_RULE(SequenceExpr, SequenceExprParen, sequence_expr_paren, FirstSet("(")) {
  OSTREL_TRY(body, paren(s, &sequence_body));
  OSTREL_OPT(abbrev, &sequence_abbrev);
  return ok(s, SequenceExprParen(std::move(body), std::move(abbrev)));
}

// first_match ( sequence_expr { , sequence_match_item } )
OSTREL_CASE_RULE(SequenceExpr, SequenceExprFirstMatch, sequence_expr_first_match, FirstSet("f")) {
  OSTREL_TRY(first_match, keyword(s, "first_match"));
  OSTREL_TRY(body, paren(s, &sequence_body));
  return ok(s, SequenceExprFirstMatch(std::move(first_match), std::move(body)));
}

// clocking_event sequence_expr: the event covers all that follows it.
OSTREL_CASE_RULE(SequenceExpr, SequenceExprClockingEvent, sequence_expr_clocking_event, FirstSet("@")) {
  OSTREL_TRY(event, clocking_event(s));
  OSTREL_TRY(expr, sequence_expr(s));
  return ok(s, SequenceExprClockingEvent(std::move(event), std::move(expr)));
}

// cycle_delay_range ::= ## constant_primary | ## [ cycle_delay_const_range_expression ] | ##[*] | ##[+]
OSTREL_RULE(CycleDelayRange, cycle_delay_range, FirstSet("#")) {
  using U = CycleDelayRange;
  Choice<U> c(s);
  if (c.alt_union(&cycle_delay_range_primary)) return c.done();
  if (c.alt_union(&cycle_delay_range_expression)) return c.done();
  if (c.alt_union(&cycle_delay_range_asterisk)) return c.done();
  if (c.alt_union(&cycle_delay_range_plus)) return c.done();
  return c.fail();
}

// ## constant_primary
OSTREL_CASE_RULE(CycleDelayRange, Primary, cycle_delay_range_primary, FirstSet("#")) {
  OSTREL_TRY(delay, symbol(s, "##"));
  OSTREL_TRY(primary, constant_primary(s));
  return ok(s, CycleDelayRangePrimary(std::move(delay), std::move(primary)));
}

// ## [ cycle_delay_const_range_expression ]
OSTREL_CASE_RULE(CycleDelayRange, Expression, cycle_delay_range_expression, FirstSet("#")) {
  OSTREL_TRY(delay, symbol(s, "##"));
  OSTREL_TRY(range, bracket(s, &cycle_delay_const_range_expression));
  return ok(s, CycleDelayRangeExpression(std::move(delay), std::move(range)));
}

// ## [ * ]
OSTREL_CASE_RULE(CycleDelayRange, Asterisk, cycle_delay_range_asterisk, FirstSet("#")) {
  OSTREL_TRY(delay, symbol(s, "##"));
  OSTREL_TRY(asterisk, bracket(s, sym("*")));
  return ok(s, CycleDelayRangeAsterisk(std::move(delay), std::move(asterisk)));
}

// ## [ + ]
OSTREL_CASE_RULE(CycleDelayRange, Plus, cycle_delay_range_plus, FirstSet("#")) {
  OSTREL_TRY(delay, symbol(s, "##"));
  OSTREL_TRY(plus, bracket(s, sym("+")));
  return ok(s, CycleDelayRangePlus(std::move(delay), std::move(plus)));
}

// cycle_delay_const_range_expression ::= constant_expression : constant_expression
//   | constant_expression : $
// A constant expression is never "$" alone, so a "$" bound always reaches the second form.
OSTREL_RULE(CycleDelayConstRangeExpression, cycle_delay_const_range_expression, kFirstExpression) {
  using U = CycleDelayConstRangeExpression;
  Choice<U> c(s);
  if (c.alt_union(&cycle_delay_const_range_expression_binary)) return c.done();
  if (c.alt_union(&cycle_delay_const_range_expression_dollar)) return c.done();
  return c.fail();
}

// constant_expression : constant_expression
OSTREL_GUARDED_CASE_RULE(CycleDelayConstRangeExpression, Binary, cycle_delay_const_range_expression_binary,
                         kFirstExpression) {
  OSTREL_TRY(left, constant_expression(s));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(right, constant_expression(s));
  return ok(s, CycleDelayConstRangeExpressionBinary(std::move(left), std::move(colon), std::move(right)));
}

// constant_expression : $
OSTREL_GUARDED_CASE_RULE(CycleDelayConstRangeExpression, Dollar, cycle_delay_const_range_expression_dollar,
                         kFirstExpression) {
  OSTREL_TRY(left, constant_expression(s));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(dollar, symbol(s, "$"));
  return ok(s, CycleDelayConstRangeExpressionDollar(std::move(left), std::move(colon), std::move(dollar)));
}

// boolean_abbrev ::= consecutive_repetition | non_consecutive_repetition | goto_repetition
OSTREL_RULE(BooleanAbbrev, boolean_abbrev, FirstSet("[")) {
  using U = BooleanAbbrev;
  Choice<U> c(s);
  if (c.alt<U::ConsecutiveRepetition>(&consecutive_repetition)) return c.done();
  if (c.alt<U::NonConsecutiveRepetition>(&non_consecutive_repetition)) return c.done();
  if (c.alt<U::GotoRepetition>(&goto_repetition)) return c.done();
  return c.fail();
}

// sequence_abbrev ::= consecutive_repetition
OSTREL_RULE(SequenceAbbrev, sequence_abbrev, FirstSet("[")) {
  OSTREL_TRY(repetition, consecutive_repetition(s));
  return ok(s, SequenceAbbrev(std::move(repetition)));
}

// consecutive_repetition ::= [* const_or_range_expression ] | [*] | [+]
OSTREL_RULE(ConsecutiveRepetition, consecutive_repetition, FirstSet("[")) {
  using U = ConsecutiveRepetition;
  Choice<U> c(s);
  if (c.alt_union(&consecutive_repetition_expression)) return c.done();
  if (c.alt_union(&consecutive_repetition_asterisk)) return c.done();
  if (c.alt_union(&consecutive_repetition_plus)) return c.done();
  return c.fail();
}

// [* const_or_range_expression ]
OSTREL_CASE_RULE(ConsecutiveRepetition, Expression, consecutive_repetition_expression, FirstSet("[")) {
  OSTREL_TRY(repetition, counted_bracket("*")(s));
  return ok(s, ConsecutiveRepetitionExpression(std::move(repetition)));
}

// [*]
OSTREL_CASE_RULE(ConsecutiveRepetition, Asterisk, consecutive_repetition_asterisk, FirstSet("[")) {
  OSTREL_TRY(repetition, bracket(s, sym("*")));
  return ok(s, ConsecutiveRepetitionAsterisk(std::move(repetition)));
}

// [+]
OSTREL_CASE_RULE(ConsecutiveRepetition, Plus, consecutive_repetition_plus, FirstSet("[")) {
  OSTREL_TRY(repetition, bracket(s, sym("+")));
  return ok(s, ConsecutiveRepetitionPlus(std::move(repetition)));
}

// non_consecutive_repetition ::= [= const_or_range_expression ]
OSTREL_RULE(NonConsecutiveRepetition, non_consecutive_repetition, FirstSet("[")) {
  OSTREL_TRY(repetition, counted_bracket("=")(s));
  return ok(s, NonConsecutiveRepetition(std::move(repetition)));
}

// goto_repetition ::= [-> const_or_range_expression ]
OSTREL_RULE(GotoRepetition, goto_repetition, FirstSet("[")) {
  OSTREL_TRY(repetition, counted_bracket("->")(s));
  return ok(s, GotoRepetition(std::move(repetition)));
}

// const_or_range_expression ::= constant_expression | cycle_delay_const_range_expression
// The range is tried first, so a range is taken whole.
OSTREL_RULE(ConstOrRangeExpression, const_or_range_expression, kFirstExpression) {
  using U = ConstOrRangeExpression;
  Choice<U> c(s);
  if (c.alt<U::CycleDelayConstRangeExpression>(&cycle_delay_const_range_expression)) return c.done();
  if (c.alt<U::ConstantExpression>(&constant_expression)) return c.done();
  return c.fail();
}

// sequence_match_item ::= operator_assignment | inc_or_dec_expression | subroutine_call
OSTREL_RULE(SequenceMatchItem, sequence_match_item, kFirstExpression) {
  using U = SequenceMatchItem;
  Choice<U> c(s);
  if (c.alt<U::OperatorAssignment>(&operator_assignment)) return c.done();
  if (c.alt<U::IncOrDecExpression>(&inc_or_dec_expression)) return c.done();
  if (c.alt<U::SubroutineCall>(&subroutine_call)) return c.done();
  return c.fail();
}

// sequence_instance ::= ps_or_hierarchical_sequence_identifier [ ( [ sequence_list_of_arguments ] ) ]
// An argument part that does not close leaves the instance as its name.
OSTREL_RULE(SequenceInstance, sequence_instance, kFirstHierarchical) {
  OSTREL_TRY(name, ps_or_hierarchical_sequence_identifier(s));
  OSTREL_OPT(args, in_paren([](Span s) { return optional(s, &sequence_list_of_arguments); }));
  return ok(s, SequenceInstance(std::move(name), std::move(args)));
}

// sequence_list_of_arguments ::= [ sequence_actual_arg ] { , [ sequence_actual_arg ] }
//     { , . identifier ( [ sequence_actual_arg ] ) }
//   | . identifier ( [ sequence_actual_arg ] ) { , . identifier ( [ sequence_actual_arg ] ) }
// The named form is tried first; the ordered form can match nothing.
OSTREL_RULE(SequenceListOfArguments, sequence_list_of_arguments) {
  using U = SequenceListOfArguments;
  Choice<U> c(s);
  if (c.alt_union(&sequence_list_of_arguments_named)) return c.done();
  if (c.alt_union(&sequence_list_of_arguments_ordered)) return c.done();
  return c.fail();
}

// . identifier ( [ sequence_actual_arg ] ) { , . identifier ( [ sequence_actual_arg ] ) }
OSTREL_CASE_RULE(SequenceListOfArguments, SequenceListOfArgumentsNamed, sequence_list_of_arguments_named,
                 FirstSet(".")) {
  OSTREL_TRY(named, list(s, ",", &named_sequence_argument));
  return ok(s, SequenceListOfArgumentsNamed(std::move(named)));
}

// [ sequence_actual_arg ] { , [ sequence_actual_arg ] } { , . identifier ( [ sequence_actual_arg ] ) }
OSTREL_GUARDED_CASE_RULE(SequenceListOfArguments, SequenceListOfArgumentsOrdered,
                         sequence_list_of_arguments_ordered) {
  OSTREL_TRY(positional, list(s, &positional_comma, &optional_actual_arg));
  OSTREL_MANY(named, &named_sequence_tail);
  return ok(s, SequenceListOfArgumentsOrdered(std::move(positional), std::move(named)));
}

// sequence_actual_arg ::= event_expression | sequence_expr
// The sequence expression is tried first and wins with whatever prefix it reads, but where it stops
// before "or" or "iff" and the event expression reads further ("a iff b", "a or posedge b").
OSTREL_RULE(SequenceActualArg, sequence_actual_arg, kFirstExpression | FirstSet("#@")) {
  using U = SequenceActualArg;
  return first_or_event_form<U, U::SequenceExpr, U::EventExpression>(s, &sequence_expr,
                                                                     &event_expression_sequence_actual_arg);
}

// An event expression as a sequence argument: the or, expression, sequence and parenthesised forms,
// without the comma form, so that a comma at its top separates arguments.
OSTREL_RULE(EventExpression, event_expression_sequence_actual_arg, kFirstExpression) {
  using U = EventExpression;
  Choice<U> c(s);
  if (c.alt_union(&event_expression_or_sequence_actual_arg)) return c.done();
  if (c.alt_union(&event_expression_single)) return c.done();
  if (c.alt_union(&event_expression_sequence)) return c.done();
  if (c.alt_union(&event_expression_paren)) return c.done();
  return c.fail();
}

// event_expression_sequence_actual_arg or event_expression_sequence_actual_arg, nesting to the right.
OSTREL_GUARDED_CASE_RULE(EventExpression, EventExpressionOr, event_expression_or_sequence_actual_arg,
                         kFirstExpression) {
  OSTREL_TRY(left, event_expression_sequence_actual_arg(s));
  OSTREL_TRY(or_keyword, keyword(s, "or"));
  OSTREL_TRY(right, event_expression_sequence_actual_arg(s));
  return ok(s, EventExpressionOr(std::move(left), std::move(or_keyword), std::move(right)));
}

// sequence_method_call ::= sequence_instance . method_identifier
// Any name is taken as the method. An instance that is a dotted name alone, with no "." after it, gives
// its last name to the method: "a.b.triggered" is the instance a.b and its method.
OSTREL_RULE(SequenceMethodCall, sequence_method_call, kFirstHierarchical) {
  using Name = PsOrHierarchicalSequenceIdentifier;
  OSTREL_TRY(instance, sequence_instance(s));
  if (PResult<Symbol> dot = symbol(s, "."); dot.ok()) {
    s = dot.rest();
    OSTREL_TRY(method, identifier_as<MethodIdentifier>(s));
    return ok(s, SequenceMethodCall(std::move(instance), dot.take_node(), std::move(method)));
  } else {
    const HierarchicalSequenceIdentifier* dotted =
        instance.args ? nullptr : instance.name.get_if<Name::HierarchicalSequenceIdentifier>();
    if (!dotted || dotted->id.steps.empty() || !dotted->id.steps.back()._1.indices.empty()) {
      return dot.take_failure();
    }
    HierarchicalIdentifier whole = dotted->id;
    auto last = whole.steps.back();
    whole.steps.pop_back();
    // What is left is named as the sequence instance alone would read it.
    Name head =
        whole.root || !whole.steps.empty()
            ? Name(Name::HierarchicalSequenceIdentifier{},
                   HierarchicalSequenceIdentifier(HierarchicalIdentifier(whole.root, whole.steps, last._0)))
            : Name(Name::PsOrHierarchicalSequenceIdentifierPackageScope{},
                   PsOrHierarchicalSequenceIdentifierPackageScope(none, SequenceIdentifier(last._0)));
    return ok(s, SequenceMethodCall(SequenceInstance(std::move(head), none), std::move(last._2),
                                    MethodIdentifier(whole.id)));
  }
}

// expression_or_dist ::= expression [ dist { dist_list } ]
// The distribution is all or nothing and belongs to the whole expression.
OSTREL_GUARDED_RULE(ExpressionOrDist, expression_or_dist, kFirstExpression) {
  OSTREL_TRY(expr, expression(s));
  OSTREL_OPT(dist, sequence_of(kw("dist"), in_brace(&dist_list)));
  return ok(s, ExpressionOrDist(std::move(expr), std::move(dist)));
}

}  // namespace ostrel::parser
