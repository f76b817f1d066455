// Assertion declarations: concurrent assertion items and statements, the expect statement, property
// declarations with their ports and formal types, and assertion variable declarations.
#include "declarations/assertion_declarations.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

using CoverSequenceBody = Tuple<Opt<ClockingEvent>, Opt<DisableClause>, SequenceExpr>;
using PropertyHeader = Tuple<Keyword, PropertyIdentifier, Opt<Paren<Opt<PropertyPortList>>>, Symbol>;

// ( property_spec ): the operand of the property statements. Out of line, like the other parts below
// that hold a large record, so that the rule bodies' frames stay small while the operand is parsed.
[[gnu::noinline]] PResult<Paren<PropertySpec>> property_spec_in_paren(Span s) {
  return paren(s, &property_spec);
}

// keyword property ( property_spec ) tail: the assert, assume and cover property statements.
template <class R, class F>
PResult<R> property_statement(Span s, const char* word, F tail) {
  OSTREL_TRY(op, keyword(s, word));
  OSTREL_TRY(property, keyword(s, "property"));
  OSTREL_TRY(spec, property_spec_in_paren(s));
  OSTREL_TRY(after, tail(s));
  return ok(s, R(std::move(op), std::move(property), std::move(spec), std::move(after)));
}

// [ clocking_event ] [ disable iff ( expression_or_dist ) ] sequence_expr
[[gnu::noinline]] PResult<CoverSequenceBody> cover_sequence_body(Span s) {
  OSTREL_OPT(event, &clocking_event);
  OSTREL_OPT(disable, &disable_clause);
  OSTREL_TRY(expr, sequence_expr(s));
  return ok(s, CoverSequenceBody{std::move(event), std::move(disable), std::move(expr)});
}

// ( property_spec ) action_block: what follows "expect".
[[gnu::noinline]] PResult<ExpectPropertyStatement> expect_after(Span s, Keyword expect) {
  OSTREL_TRY(spec, property_spec_in_paren(s));
  OSTREL_TRY(action, action_block(s));
  return ok(s, ExpectPropertyStatement(std::move(expect), std::move(spec), std::move(action)));
}

// sequence ( cover_sequence_body ) statement_or_null: what follows "cover" in a cover sequence.
[[gnu::noinline]] PResult<CoverSequenceStatement> cover_sequence_after(Span s, Keyword cover) {
  OSTREL_TRY(sequence, keyword(s, "sequence"));
  OSTREL_TRY(body, paren(s, &cover_sequence_body));
  OSTREL_TRY(statement, statement_or_null(s));
  return ok(s, CoverSequenceStatement(std::move(cover), std::move(sequence), std::move(body),
                                      std::move(statement)));
}

// property property_identifier [ ( [ property_port_list ] ) ] ;
[[gnu::noinline]] PResult<PropertyHeader> property_header(Span s) {
  OSTREL_TRY(property, keyword(s, "property"));
  OSTREL_TRY(name, identifier_as<PropertyIdentifier>(s));
  OSTREL_OPT(ports, in_paren([](Span s) { return optional(s, &property_port_list); }));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, PropertyHeader{std::move(property), std::move(name), std::move(ports), std::move(semi)});
}

// { assertion_variable_declaration } property_spec [ ; ] endproperty [ : property_identifier ]
[[gnu::noinline]] PResult<PropertyDeclaration> property_declaration_after(Span s, PropertyHeader header) {
  OSTREL_MANY(variables, &assertion_variable_declaration);
  OSTREL_TRY(spec, property_spec(s));
  OSTREL_OPT(terminator, sym(";"));
  OSTREL_TRY(endproperty, keyword(s, "endproperty"));
  OSTREL_OPT(label, colon_label(&identifier_as<PropertyIdentifier>));
  return ok(s, PropertyDeclaration(std::move(header._0), std::move(header._1), std::move(header._2),
                                   std::move(header._3), std::move(variables), std::move(spec),
                                   std::move(terminator), std::move(endproperty), std::move(label)));
}

// The property declaration as its case of the item declaration, out of line for its record's size.
[[gnu::noinline]] PResult<AssertionItemDeclaration> property_declaration_case(Span s) {
  return as_case<AssertionItemDeclaration, AssertionItemDeclaration::PropertyDeclaration>(
      s, &property_declaration);
}

}  // namespace

// concurrent_assertion_item ::= [ block_identifier : ] concurrent_assertion_statement
//   | checker_instantiation
OSTREL_RULE(ConcurrentAssertionItem, concurrent_assertion_item, kFirstHierarchical) {
  using U = ConcurrentAssertionItem;
  Choice<U> c(s);
  if (c.alt_union(&concurrent_assertion_item_statement)) return c.done();
  if (c.alt<U::CheckerInstantiation>(&checker_instantiation)) return c.done();
  return c.fail();
}

// [ block_identifier : ] concurrent_assertion_statement
// The label is a name and a ":" with no look-ahead, and a label once read is not given back: in
// `pkg::chk u1(a);` it reads `pkg` and one colon, and the statement then fails.
OSTREL_CASE_RULE(ConcurrentAssertionItem, ConcurrentAssertionItemStatement,
                 concurrent_assertion_item_statement, kFirstIdentifier) {
  OSTREL_OPT(label, sequence_of(&identifier_as<BlockIdentifier>, sym(":")));
  OSTREL_TRY(statement, concurrent_assertion_statement(s));
  return ok(s, ConcurrentAssertionItemStatement(std::move(label), std::move(statement)));
}

// concurrent_assertion_statement ::= assert_property_statement | assume_property_statement
//   | cover_property_statement | cover_sequence_statement | restrict_property_statement
OSTREL_RULE(ConcurrentAssertionStatement, concurrent_assertion_statement,
            first_of("assert") | first_of("cover") | first_of("restrict")) {
  using U = ConcurrentAssertionStatement;
  Choice<U> c(s);
  if (c.alt<U::AssertPropertyStatement>(&assert_property_statement)) return c.done();
  if (c.alt<U::AssumePropertyStatement>(&assume_property_statement)) return c.done();
  if (c.alt<U::CoverPropertyStatement>(&cover_property_statement)) return c.done();
  if (c.alt<U::CoverSequenceStatement>(&cover_sequence_statement)) return c.done();
  if (c.alt<U::RestrictPropertyStatement>(&restrict_property_statement)) return c.done();
  return c.fail();
}

// assert_property_statement ::= assert property ( property_spec ) action_block
OSTREL_RULE(AssertPropertyStatement, assert_property_statement, first_of("assert")) {
  return property_statement<AssertPropertyStatement>(s, "assert", &action_block);
}

// assume_property_statement ::= assume property ( property_spec ) action_block
OSTREL_RULE(AssumePropertyStatement, assume_property_statement, first_of("assume")) {
  return property_statement<AssumePropertyStatement>(s, "assume", &action_block);
}

// cover_property_statement ::= cover property ( property_spec ) statement_or_null
OSTREL_RULE(CoverPropertyStatement, cover_property_statement, first_of("cover")) {
  return property_statement<CoverPropertyStatement>(s, "cover", &statement_or_null);
}

// expect_property_statement ::= expect ( property_spec ) action_block
OSTREL_RULE(ExpectPropertyStatement, expect_property_statement, first_of("expect")) {
  OSTREL_TRY(expect, keyword(s, "expect"));
  return expect_after(s, std::move(expect));
}

// cover_sequence_statement ::= cover sequence ( [ clocking_event ] [ disable iff ( expression_or_dist ) ]
//   sequence_expr ) statement_or_null
// A clocking event after the disable clause belongs to the sequence expression.
OSTREL_RULE(CoverSequenceStatement, cover_sequence_statement, first_of("cover")) {
  OSTREL_TRY(cover, keyword(s, "cover"));
  return cover_sequence_after(s, std::move(cover));
}

// restrict_property_statement ::= restrict property ( property_spec ) ;
OSTREL_RULE(RestrictPropertyStatement, restrict_property_statement, first_of("restrict")) {
  return property_statement<RestrictPropertyStatement>(s, "restrict", sym(";"));
}

// assertion_item_declaration ::= property_declaration | sequence_declaration | let_declaration
OSTREL_RULE(AssertionItemDeclaration, assertion_item_declaration,
            first_of("property") | first_of("sequence") | first_of("let")) {
  using U = AssertionItemDeclaration;
  Choice<U> c(s);
  if (c.alt_union(&property_declaration_case)) return c.done();
  if (c.alt<U::SequenceDeclaration>(&sequence_declaration)) return c.done();
  if (c.alt<U::LetDeclaration>(&let_declaration)) return c.done();
  return c.fail();
}

// property_declaration ::= property property_identifier [ ( [ property_port_list ] ) ] ;
//   { assertion_variable_declaration } property_spec [ ; ] endproperty [ : property_identifier ]
// The port group is all or nothing, so a bad port list leaves ";" expected at the "("; the local
// variables are taken greedily and never given back to the body; the end label is not compared.
OSTREL_RULE(PropertyDeclaration, property_declaration, first_of("property")) {
  OSTREL_TRY(header, property_header(s));
  return property_declaration_after(s, std::move(header));
}

// property_port_list ::= property_port_item { , property_port_item }
OSTREL_RULE(PropertyPortList, property_port_list, kFirstDataTypeOrImplicit | FirstSet("(")) {
  OSTREL_TRY(items, list(s, ",", &property_port_item));
  return ok(s, PropertyPortList(std::move(items)));
}

// property_port_item ::= { attribute_instance } [ local [ property_lvar_port_direction ] ]
//   property_formal_type formal_port_identifier { variable_dimension } [ = property_actual_arg ]
// "local" is a keyword token: a type name that begins with those letters is left whole to the type.
OSTREL_RULE(PropertyPortItem, property_port_item, kFirstDataTypeOrImplicit | FirstSet("(")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_OPT(local,
             sequence_of(kw("local"), [](Span s) { return optional(s, &property_lvar_port_direction); }));
  OSTREL_TRY(type, property_formal_type(s));
  OSTREL_TRY(name, identifier_as<FormalPortIdentifier>(s));
  OSTREL_MANY(dims, &variable_dimension);
  OSTREL_OPT(value, equals_value(&property_actual_arg));
  return ok(s, PropertyPortItem(std::move(attrs), std::move(local), std::move(type), std::move(name),
                                std::move(dims), std::move(value)));
}

// property_lvar_port_direction ::= input
OSTREL_RULE(PropertyLvarPortDirection, property_lvar_port_direction, first_of("input")) {
  using U = PropertyLvarPortDirection;
  Choice<U> c(s);
  if (c.alt<U::Input>(kw("input"))) return c.done();
  return c.fail();
}

// property_formal_type ::= sequence_formal_type | property
// A bare port name gets the empty implicit type of the first form; "property" is reached only where
// that form fails on the reserved word.
OSTREL_RULE(PropertyFormalType, property_formal_type, kFirstDataTypeOrImplicit) {
  using U = PropertyFormalType;
  Choice<U> c(s);
  if (c.alt<U::SequenceFormalType>(&sequence_formal_type)) return c.done();
  if (c.alt<U::Property>(kw("property"))) return c.done();
  return c.fail();
}

// assertion_variable_declaration ::= var_data_type list_of_variable_decl_assignments ;
OSTREL_RULE(AssertionVariableDeclaration, assertion_variable_declaration, kFirstDataType) {
  OSTREL_TRY(type, var_data_type(s));
  OSTREL_TRY(assignments, list_of_variable_decl_assignments(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, AssertionVariableDeclaration(std::move(type), std::move(assignments), std::move(semi)));
}

}  // namespace ostrel::parser
