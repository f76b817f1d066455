// Patterns of case items and predicates, and assignment patterns with their keys and leading types.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// key : value, the item of a keyed brace list.
template <auto Key, auto Value>
PResult<Tuple<node_of<decltype(Key)>, Symbol, node_of<decltype(Value)>>> keyed_item(Span s) {
  return triple(s, Key, sym(":"), Value);
}

// The count and the braced items of a replication: constant_expression { expression { , expression } }.
PResult<Tuple<ConstantExpression, Brace<List<Symbol, Expression>>>> repeated_items(Span s) {
  return sequence(s, &constant_expression, in_brace(comma_list(&expression)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Patterns

// pattern ::= . variable_identifier | .* | constant_expression | tagged member_identifier [ pattern ]
//   | '{ pattern { , pattern } } | '{ member_identifier : pattern { , member_identifier : pattern } }
// A braced list of expressions is the constant expression (an assignment pattern); the brace forms
// take only lists with an item that is no expression. ".*" is one token: "." then "*" is no pattern.
OSTREL_RULE(Pattern, pattern, kFirstExpression | FirstSet(".")) {
  using U = Pattern;
  Choice<U> c(s);
  if (c.alt_union(&pattern_variable)) return c.done();
  if (c.alt<U::Wildcard>(sym(".*"))) return c.done();
  if (c.alt<U::ConstantExpression>(&constant_expression)) return c.done();
  if (c.alt_union(&pattern_tagged)) return c.done();
  if (c.alt_union(&pattern_list)) return c.done();
  if (c.alt_union(&pattern_identifier_list)) return c.done();
  return c.fail();
}

// . variable_identifier
OSTREL_CASE_RULE(Pattern, PatternVariable, pattern_variable, FirstSet(".")) {
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(id, variable_identifier(s));
  return ok(s, PatternVariable(std::move(dot), std::move(id)));
}

// tagged member_identifier [ pattern ]
OSTREL_CASE_RULE(Pattern, PatternTagged, pattern_tagged, FirstSet("t")) {
  OSTREL_TRY(tagged, keyword(s, "tagged"));
  OSTREL_TRY(member, identifier_as<MemberIdentifier>(s));
  OSTREL_OPT(inner, &pattern);
  return ok(s, PatternTagged(std::move(tagged), std::move(member), std::move(inner)));
}

// '{ pattern { , pattern } }
OSTREL_CASE_RULE(Pattern, PatternList, pattern_list, FirstSet("'")) {
  OSTREL_TRY(items, apostrophe_brace(s, comma_list(&pattern)));
  return ok(s, PatternList(std::move(items)));
}

// '{ member_identifier : pattern { , member_identifier : pattern } }
OSTREL_CASE_RULE(Pattern, PatternIdentifierList, pattern_identifier_list, FirstSet("'")) {
  OSTREL_TRY(items, apostrophe_brace(s, comma_list(&keyed_item<&identifier_as<MemberIdentifier>, &pattern>)));
  return ok(s, PatternIdentifierList(std::move(items)));
}

// ---------------------------------------------------------------------------------------------------
// Assignment patterns

// assignment_pattern ::= '{ expression { , expression } }
//   | '{ structure_pattern_key : expression { , structure_pattern_key : expression } }
//   | '{ array_pattern_key : expression { , array_pattern_key : expression } }
//   | '{ constant_expression { expression { , expression } } }
// Plain items are the list; keyed items the structure where every key reads as a member name, a simple
// type or "default", else the array; the replication is what is left. Last, "'{" "}" without items is
// the empty pattern (the empty array or queue: "x = '{};").
OSTREL_RULE(AssignmentPattern, assignment_pattern, FirstSet("'")) {
  using U = AssignmentPattern;
  Choice<U> c(s);
  if (c.alt_union(&assignment_pattern_list)) return c.done();
  if (c.alt_union(&assignment_pattern_structure)) return c.done();
  if (c.alt_union(&assignment_pattern_array)) return c.done();
  if (c.alt_union(&assignment_pattern_repeat)) return c.done();
  if (c.alt<U::Empty>(sequence_of(sym("'{"), sym("}")))) return c.done();
  return c.fail();
}

// '{ expression { , expression } }
OSTREL_CASE_RULE(AssignmentPattern, AssignmentPatternList, assignment_pattern_list, FirstSet("'")) {
  OSTREL_TRY(items, apostrophe_brace(s, comma_list(&expression)));
  return ok(s, AssignmentPatternList(std::move(items)));
}

// '{ structure_pattern_key : expression { , structure_pattern_key : expression } }
OSTREL_CASE_RULE(AssignmentPattern, AssignmentPatternStructure, assignment_pattern_structure, FirstSet("'")) {
  OSTREL_TRY(items, apostrophe_brace(s, comma_list(&keyed_item<&structure_pattern_key, &expression>)));
  return ok(s, AssignmentPatternStructure(std::move(items)));
}

// '{ array_pattern_key : expression { , array_pattern_key : expression } }
OSTREL_CASE_RULE(AssignmentPattern, AssignmentPatternArray, assignment_pattern_array, FirstSet("'")) {
  OSTREL_TRY(items, apostrophe_brace(s, comma_list(&keyed_item<&array_pattern_key, &expression>)));
  return ok(s, AssignmentPatternArray(std::move(items)));
}

// '{ constant_expression { expression { , expression } } }
OSTREL_CASE_RULE(AssignmentPattern, AssignmentPatternRepeat, assignment_pattern_repeat, FirstSet("'")) {
  OSTREL_TRY(items, apostrophe_brace(s, &repeated_items));
  return ok(s, AssignmentPatternRepeat(std::move(items)));
}

namespace {

// simple_type in its parameter form, for a dotted name only.
PResult<SimpleType> dotted_simple_type(Span s) {
  OSTREL_TRY(id, dotted_parameter_identifier(s));
  return ok(s, SimpleType(SimpleType::PsParameterIdentifier{}, std::move(id)));
}

// A scope, parameters, a step or an index after a name.
PResult<Symbol> name_goes_on(Span s) { return first_symbol(s, "::", "#", ".", "["); }

}  // namespace

// structure_pattern_key ::= member_identifier | assignment_pattern_key
// A name is a member name, type names included, unless a scope, parameters, a step or an index goes on
// after it ("p::t", "c#(1)::t", "blk.P"): those are the simple type of the key.
OSTREL_RULE(StructurePatternKey, structure_pattern_key, kFirstHierarchical) {
  using U = StructurePatternKey;
  Choice<U> c(s);
  if (c.alt<U::MemberIdentifier>(not_followed_by(&identifier_as<MemberIdentifier>, &name_goes_on))) {
    return c.done();
  }
  if (c.alt<U::AssignmentPatternKey>(&assignment_pattern_key)) return c.done();
  return c.fail();
}

// array_pattern_key ::= constant_expression | assignment_pattern_key
OSTREL_RULE(ArrayPatternKey, array_pattern_key, kFirstExpression) {
  using U = ArrayPatternKey;
  Choice<U> c(s);
  if (c.alt<U::ConstantExpression>(&constant_expression)) return c.done();
  if (c.alt<U::AssignmentPatternKey>(&assignment_pattern_key)) return c.done();
  return c.fail();
}

// assignment_pattern_key ::= simple_type | default
// A dotted name ("blk.P") is the parameter form of the simple type, which alone reads its first name
// only: the other callers of simple_type read such a name as a constant expression.
OSTREL_RULE(AssignmentPatternKey, assignment_pattern_key, kFirstHierarchical) {
  using U = AssignmentPatternKey;
  Choice<U> c(s);
  if (c.alt<U::SimpleType>(&dotted_simple_type)) return c.done();
  if (c.alt<U::SimpleType>(&simple_type)) return c.done();
  if (c.alt<U::Default>(kw("default"))) return c.done();
  return c.fail();
}

// assignment_pattern_expression ::= [ assignment_pattern_expression_type ] assignment_pattern
// A type read in front is not given back when no pattern follows it: only "'{" opens a pattern.
OSTREL_RULE(AssignmentPatternExpression, assignment_pattern_expression, kFirstHierarchical | FirstSet("'")) {
  OSTREL_OPT(type, &assignment_pattern_expression_type);
  OSTREL_TRY(pattern, assignment_pattern(s));
  return ok(s, AssignmentPatternExpression(std::move(type), std::move(pattern)));
}

// assignment_pattern_expression_type ::= ps_type_identifier | ps_parameter_identifier | integer_atom_type
//   | type_reference
// Without a symbol table a name is always read as a type name; a dotted name ("blk.P") is a parameter.
OSTREL_RULE(AssignmentPatternExpressionType, assignment_pattern_expression_type, kFirstHierarchical) {
  using U = AssignmentPatternExpressionType;
  Choice<U> c(s);
  if (name_then_step(s) && c.alt<U::PsParameterIdentifier>(&dotted_parameter_identifier)) return c.done();
  if (c.alt<U::PsTypeIdentifier>(&ps_type_identifier)) return c.done();
  if (c.alt<U::PsParameterIdentifier>(&ps_parameter_identifier)) return c.done();
  if (c.alt<U::IntegerAtomType>(&integer_atom_type)) return c.done();
  if (c.alt<U::TypeReference>(&type_reference)) return c.done();
  return c.fail();
}

// constant_assignment_pattern_expression ::= assignment_pattern_expression
OSTREL_RULE(ConstantAssignmentPatternExpression, constant_assignment_pattern_expression,
            kFirstHierarchical | FirstSet("'")) {
  OSTREL_TRY(expr, assignment_pattern_expression(s));
  return ok(s, ConstantAssignmentPatternExpression(std::move(expr)));
}

}  // namespace ostrel::parser
