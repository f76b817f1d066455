// Primaries and constant primaries, literals and time literals, casts, selects, class qualifiers and
// module-path primaries.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

constexpr CharSet kCallFollows("(.'");

// The form fn, refused when `after` matches the text that follows it: then the error is the refusal,
// just after the form. The form's own memo entry stays either way.
template <class F, class G>
PResult<node_of<F>> unless_followed(Span s, F&& fn, G&& after) {
  auto r = fn(s);
  if (!r.ok()) return r;
  auto next = not_ahead(r.rest(), after);
  if (!next.ok()) return next.take_failure();
  return r;
}

// What turns a name into a call, a cast or a pattern: "(", "." or "'" right after it, or "with".
PResult<None> call_follows(Span s) {
  if (char_of(s, kCallFollows).ok()) return ok(s, None{});
  return map(s, kw("with"), [](Keyword) { return None{}; });
}

// The hierarchical form of a primary, unless a call, cast or pattern goes on after it.
PResult<Primary> hierarchical_operand(Span s) {
  return unless_followed(s, &primary_hierarchical, &call_follows);
}

// The constant function call form, refused before "[": the name is then a parameter with selects.
PResult<ConstantFunctionCall> constant_call_operand(Span s) {
  return unless_followed(s, &constant_function_call, [](Span s) { return char_is(s, '['); });
}

// The optional range select after a concatenation: "[" range "]".
PResult<Bracket<RangeExpression>> range_select(Span s) { return bracket(s, &range_expression); }

PResult<Bracket<ConstantRangeExpression>> constant_range_select(Span s) {
  return bracket(s, &constant_range_expression);
}

}  // namespace

// The two forms of a time literal, each with a memo entry of its own that holds the TimeLiteral.
OSTREL_RULE(TimeLiteral, time_literal_unsigned) {
  OSTREL_TRY(number, unsigned_number(s));
  OSTREL_TRY(unit, time_unit(s));
  return ok(s, TimeLiteral(TimeLiteral::TimeLiteralUnsigned{},
                           TimeLiteralUnsigned(std::move(number), std::move(unit))));
}

OSTREL_RULE(TimeLiteral, time_literal_fixed_point) {
  OSTREL_TRY(number, fixed_point_number(s));
  OSTREL_TRY(unit, time_unit(s));
  return ok(s, TimeLiteral(TimeLiteral::TimeLiteralFixedPoint{},
                           TimeLiteralFixedPoint(std::move(number), std::move(unit))));
}

namespace {

// Bit selects: "[" index "]", as often as they follow.
PResult<Bracket<Expression>> index(Span s) { return bracket(s, &expression); }
PResult<Bracket<ConstantExpression>> constant_index(Span s) { return bracket(s, &constant_expression); }

template <class Bits>
using MemberStep = Tuple<Symbol, MemberIdentifier, Bits>;
template <class Bits>
using MemberPart = Tuple<Vec<MemberStep<Bits>>, Symbol, MemberIdentifier>;

// A member step (".", member name, bit selects), kept only when another "." follows it, so that the
// last member is left for the end of the member part.
template <class Bits>
PResult<MemberStep<Bits>> member_step(Span s, PResult<Bits> (*bits)(Span)) {
  OSTREL_TRY(step, triple(s, sym("."), &identifier_as<MemberIdentifier>, bits));
  if (auto next = look_ahead(s, sym(".")); !next.ok()) return next.take_failure();
  return ok(s, std::move(step));
}

// { . member_identifier bit_select } . member_identifier: taken whole or not at all.
template <class Bits>
PResult<MemberPart<Bits>> member_part(Span s, PResult<Bits> (*bits)(Span)) {
  Failure f;
  Vec<MemberStep<Bits>> steps;
  if (!many_part(s, steps, [bits](Span s) { return member_step(s, bits); }, f)) return f;
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(last, identifier_as<MemberIdentifier>(s));
  return ok(s, MemberPart<Bits>{std::move(steps), std::move(dot), std::move(last)});
}

PResult<MemberPart<BitSelect>> members(Span s) { return member_part(s, &bit_select); }
PResult<MemberPart<ConstantBitSelect>> constant_members(Span s) {
  return member_part(s, &constant_bit_select);
}

PResult<Bracket<PartSelectRange>> part_select(Span s) { return bracket(s, &part_select_range); }
PResult<Bracket<ConstantPartSelectRange>> constant_part_select(Span s) {
  return bracket(s, &constant_part_select_range);
}

// The implicit class handle "this" "." "super" as one record.
PResult<Tuple<Keyword, Symbol, Keyword>> this_dot_super(Span s) {
  return triple(s, kw("this"), sym("."), kw("super"));
}

}  // namespace

// primary ::= primary_literal | [ class_qualifier | package_scope ] hierarchical_identifier select
//   | empty_unpacked_array_concatenation | concatenation [ [ range_expression ] ]
//   | multiple_concatenation [ [ range_expression ] ] | function_subroutine_call | let_expression
//   | ( mintypmax_expression ) | cast | assignment_pattern_expression | streaming_concatenation
//   | sequence_method_call | this | $ | null
// The order decides between names, calls, casts and patterns: a name is the hierarchical form unless
// "(", ".", "'" or "with" follows it; the call form after it takes every name that form refuses.
OSTREL_RULE(Primary, primary, kFirstPrimary) {
  Choice<Primary> c(s);
  if (c.alt_union(&hierarchical_operand)) return c.done();
  if (c.alt<Primary::AssignmentPatternExpression>(&assignment_pattern_expression)) return c.done();
  if (c.alt<Primary::Cast>(&cast)) return c.done();
  if (c.alt<Primary::PrimaryLiteral>(&primary_literal)) return c.done();
  if (c.alt<Primary::EmptyUnpackedArrayConcatenation>(&empty_unpacked_array_concatenation)) return c.done();
  if (c.alt_union(&primary_concatenation)) return c.done();
  if (c.alt_union(&primary_multiple_concatenation)) return c.done();
  if (c.alt<Primary::FunctionSubroutineCall>(&function_subroutine_call)) return c.done();
  if (c.alt<Primary::LetExpression>(&let_expression)) return c.done();
  if (c.alt_union(&primary_mintypmax_expression)) return c.done();
  if (c.alt<Primary::StreamingConcatenation>(&streaming_concatenation)) return c.done();
  if (c.alt<Primary::SequenceMethodCall>(&sequence_method_call)) return c.done();
  if (c.alt<Primary::This>(kw("this"))) return c.done();
  if (c.alt<Primary::Dollar>(kw("$"))) return c.done();
  if (c.alt<Primary::Null>(kw("null"))) return c.done();
  return c.fail();
}

OSTREL_RULE(Primary, primary_hierarchical, kFirstHierarchical | FirstSet("t")) {
  Failure f;
  Opt<ClassQualifierOrPackageScope> qualifier;
  if (!opt_part(s, qualifier, &class_qualifier_or_package_scope, f)) return f;
  OSTREL_TRY(id, hierarchical_identifier(s));
  OSTREL_TRY(sel, select(s));
  return ok(s, Primary(Primary::PrimaryHierarchical{},
                       PrimaryHierarchical(std::move(qualifier), std::move(id), std::move(sel))));
}

OSTREL_RULE(Primary, primary_concatenation, FirstSet("{")) {
  Failure f;
  OSTREL_TRY(concat, concatenation(s));
  Opt<Bracket<RangeExpression>> range;  if (!opt_part(s, range, &range_select, f)) return f;
  return ok(s, Primary(Primary::PrimaryConcatenation{},
                       PrimaryConcatenation(std::move(concat), std::move(range))));
}

OSTREL_RULE(Primary, primary_multiple_concatenation, FirstSet("{")) {
  Failure f;
  OSTREL_TRY(concat, multiple_concatenation(s));
  Opt<Bracket<RangeExpression>> range;  if (!opt_part(s, range, &range_select, f)) return f;
  return ok(s, Primary(Primary::PrimaryMultipleConcatenation{},
                       PrimaryMultipleConcatenation(std::move(concat), std::move(range))));
}

OSTREL_RULE(Primary, primary_mintypmax_expression, FirstSet("(")) {
  OSTREL_TRY(expr, paren(s, &mintypmax_expression));
  return ok(s, Primary(Primary::PrimaryMintypmaxExpression{}, PrimaryMintypmaxExpression(std::move(expr))));
}

// range_expression ::= expression | part_select_range
// A range with ":", "+:" or "-:" is tried first; a single index is the expression.
OSTREL_RULE(RangeExpression, range_expression) {
  Choice<RangeExpression> c(s);
  if (c.alt<RangeExpression::PartSelectRange>(&part_select_range)) return c.done();
  if (c.alt<RangeExpression::Expression>(&expression)) return c.done();
  return c.fail();
}

// constant_primary ::= primary_literal | ps_parameter_identifier constant_select
//   | specparam_identifier [ [ constant_range_expression ] ] | genvar_identifier
//   | formal_port_identifier constant_select | [ package_scope | class_scope ] enum_identifier
//   | constant_concatenation [ [ constant_range_expression ] ]
//   | constant_multiple_concatenation [ [ constant_range_expression ] ] | constant_function_call
//   | constant_let_expression | ( constant_mintypmax_expression ) | constant_cast
//   | constant_assignment_pattern_expression | type_reference | null
// A name is a call unless "[" follows it, and then a parameter with its selects; the name forms after
// the parameter form never get a name it has not taken.
OSTREL_RULE(ConstantPrimary, constant_primary, kFirstPrimary) {
  Choice<ConstantPrimary> c(s);
  if (c.alt<ConstantPrimary::Null>(kw("null"))) return c.done();
  if (c.alt<ConstantPrimary::ConstantAssignmentPatternExpression>(&constant_assignment_pattern_expression)) {
    return c.done();
  }
  if (c.alt<ConstantPrimary::ConstantCast>(&constant_cast)) return c.done();
  if (c.alt<ConstantPrimary::PrimaryLiteral>(&primary_literal)) return c.done();
  if (c.alt_union(&constant_primary_mintypmax_expression)) return c.done();
  if (c.alt<ConstantPrimary::ConstantFunctionCall>(&constant_call_operand)) return c.done();
  if (c.alt_union(&constant_primary_ps_parameter)) return c.done();
  if (c.alt_union(&constant_primary_specparam)) return c.done();
  if (c.alt<ConstantPrimary::GenvarIdentifier>(&identifier_as<GenvarIdentifier>)) return c.done();
  if (c.alt_union(&constant_primary_formal_port)) return c.done();
  if (c.alt_union(&constant_primary_enum)) return c.done();
  if (c.alt_union(&constant_primary_concatenation)) return c.done();
  if (c.alt_union(&constant_primary_multiple_concatenation)) return c.done();
  if (c.alt<ConstantPrimary::ConstantLetExpression>(&constant_let_expression)) return c.done();
  if (c.alt<ConstantPrimary::TypeReference>(&type_reference)) return c.done();
  return c.fail();
}

OSTREL_RULE(ConstantPrimary, constant_primary_ps_parameter) {
  OSTREL_TRY(id, ps_parameter_identifier(s));
  OSTREL_TRY(sel, constant_select(s));
  return ok(s, ConstantPrimary(ConstantPrimary::ConstantPrimaryPsParameter{},
                               ConstantPrimaryPsParameter(std::move(id), std::move(sel))));
}

OSTREL_RULE(ConstantPrimary, constant_primary_specparam) {
  Failure f;
  OSTREL_TRY(id, identifier_as<SpecparamIdentifier>(s));
  Opt<Bracket<ConstantRangeExpression>> range;  if (!opt_part(s, range, &constant_range_select, f)) return f;
  return ok(s, ConstantPrimary(ConstantPrimary::ConstantPrimarySpecparam{},
                               ConstantPrimarySpecparam(std::move(id), std::move(range))));
}

OSTREL_RULE(ConstantPrimary, constant_primary_formal_port) {
  OSTREL_TRY(id, identifier_as<FormalPortIdentifier>(s));
  OSTREL_TRY(sel, constant_select(s));
  return ok(s, ConstantPrimary(ConstantPrimary::ConstantPrimaryFormalPort{},
                               ConstantPrimaryFormalPort(std::move(id), std::move(sel))));
}

// The scope is required here: without it the name is a parameter, taken earlier.
OSTREL_RULE(ConstantPrimary, constant_primary_enum) {
  OSTREL_TRY(scope, package_scope_or_class_scope(s));
  OSTREL_TRY(id, identifier_as<EnumIdentifier>(s));
  return ok(s, ConstantPrimary(ConstantPrimary::ConstantPrimaryEnum{},
                               ConstantPrimaryEnum(std::move(scope), std::move(id))));
}

OSTREL_RULE(ConstantPrimary, constant_primary_concatenation) {
  Failure f;
  OSTREL_TRY(concat, constant_concatenation(s));
  Opt<Bracket<ConstantRangeExpression>> range;  if (!opt_part(s, range, &constant_range_select, f)) return f;
  return ok(s, ConstantPrimary(ConstantPrimary::ConstantPrimaryConcatenation{},
                               ConstantPrimaryConcatenation(std::move(concat), std::move(range))));
}

OSTREL_RULE(ConstantPrimary, constant_primary_multiple_concatenation) {
  Failure f;
  OSTREL_TRY(concat, constant_multiple_concatenation(s));
  Opt<Bracket<ConstantRangeExpression>> range;  if (!opt_part(s, range, &constant_range_select, f)) return f;
  return ok(s, ConstantPrimary(ConstantPrimary::ConstantPrimaryMultipleConcatenation{},
                               ConstantPrimaryMultipleConcatenation(std::move(concat), std::move(range))));
}

OSTREL_RULE(ConstantPrimary, constant_primary_mintypmax_expression, FirstSet("(")) {
  OSTREL_TRY(expr, paren(s, &constant_mintypmax_expression));
  return ok(s, ConstantPrimary(ConstantPrimary::ConstantPrimaryMintypmaxExpression{},
                               ConstantPrimaryMintypmaxExpression(std::move(expr))));
}

// primary_literal ::= number | time_literal | unbased_unsized_literal | string_literal
// The time literal comes first, so that a number followed by a unit is one literal.
OSTREL_RULE(PrimaryLiteral, primary_literal, kFirstNumber | FirstSet("\"")) {
  Choice<PrimaryLiteral> c(s);
  if (c.alt<PrimaryLiteral::TimeLiteral>(&time_literal)) return c.done();
  if (c.alt<PrimaryLiteral::Number>(&number)) return c.done();
  if (c.alt<PrimaryLiteral::UnbasedUnsizedLiteral>(&unbased_unsized_literal)) return c.done();
  if (c.alt<PrimaryLiteral::StringLiteral>(&string_literal)) return c.done();
  return c.fail();
}

// time_literal ::= unsigned_number time_unit | fixed_point_number time_unit
// White space may stand between the number and its unit, but not around the "." of a fixed-point number.
OSTREL_RULE(TimeLiteral, time_literal, kFirstDigit) {
  Choice<TimeLiteral> c(s);
  if (c.alt_union(&time_literal_unsigned)) return c.done();
  if (c.alt_union(&time_literal_fixed_point)) return c.done();
  return c.fail();
}

// time_unit ::= s | ms | us | ns | ps | fs, each a whole word in lower case.
OSTREL_RULE(TimeUnit, time_unit) { return one_of_keywords<TimeUnit>(s, "s", "ms", "us", "ns", "ps", "fs"); }

// cast ::= casting_type ' ( expression )
// Guarded: the casting type may be a constant primary, which may be a cast again at this position.
OSTREL_GUARDED_RULE(Cast, cast, kFirstPrimary) {
  OSTREL_TRY(type, casting_type(s));
  OSTREL_TRY(apostrophe, symbol(s, "'"));
  OSTREL_TRY(expr, paren(s, &expression));
  return ok(s, Cast(std::move(type), std::move(apostrophe), std::move(expr)));
}

// constant_cast ::= casting_type ' ( constant_expression )
OSTREL_GUARDED_RULE(ConstantCast, constant_cast, kFirstPrimary) {
  OSTREL_TRY(type, casting_type(s));
  OSTREL_TRY(apostrophe, symbol(s, "'"));
  OSTREL_TRY(expr, paren(s, &constant_expression));
  return ok(s, ConstantCast(std::move(type), std::move(apostrophe), std::move(expr)));
}

OSTREL_RULE(ConstantLetExpression, constant_let_expression) {
  OSTREL_TRY(let, let_expression(s));
  return ok(s, ConstantLetExpression(std::move(let)));
}

// bit_select ::= { [ expression ] }
// A bracket that holds no index (a part-select such as [3:0]) ends the repetition before its "[".
OSTREL_RULE(BitSelect, bit_select) {
  Failure f;
  Vec<Bracket<Expression>> indices;  if (!many_part(s, indices, &index, f)) return f;
  return ok(s, BitSelect(std::move(indices)));
}

// constant_bit_select ::= { [ constant_expression ] }
OSTREL_RULE(ConstantBitSelect, constant_bit_select) {
  Failure f;
  Vec<Bracket<ConstantExpression>> indices;  if (!many_part(s, indices, &constant_index, f)) return f;
  return ok(s, ConstantBitSelect(std::move(indices)));
}

// select ::= [ { . member_identifier bit_select } . member_identifier ] bit_select
//   [ [ part_select_range ] ]
// The bit selects after the last member are the select's own; every part may be empty.
OSTREL_RULE(Select, select) {
  Failure f;
  Opt<MemberPart<BitSelect>> member;  if (!opt_part(s, member, &members, f)) return f;
  OSTREL_TRY(bits, bit_select(s));
  Opt<Bracket<PartSelectRange>> part;  if (!opt_part(s, part, &part_select, f)) return f;
  return ok(s, Select(std::move(member), std::move(bits), std::move(part)));
}

// nonrange_select ::= [ { . member_identifier bit_select } . member_identifier ] bit_select
OSTREL_RULE(NonrangeSelect, nonrange_select) {
  Failure f;
  Opt<MemberPart<BitSelect>> member;  if (!opt_part(s, member, &members, f)) return f;
  OSTREL_TRY(bits, bit_select(s));
  return ok(s, NonrangeSelect(std::move(member), std::move(bits)));
}

// constant_select ::= [ { . member_identifier constant_bit_select } . member_identifier ]
//   constant_bit_select [ [ constant_part_select_range ] ]
OSTREL_RULE(ConstantSelect, constant_select) {
  Failure f;
  Opt<MemberPart<ConstantBitSelect>> member;  if (!opt_part(s, member, &constant_members, f)) return f;
  OSTREL_TRY(bits, constant_bit_select(s));
  Opt<Bracket<ConstantPartSelectRange>> part;  if (!opt_part(s, part, &constant_part_select, f)) return f;
  return ok(s, ConstantSelect(std::move(member), std::move(bits), std::move(part)));
}

// class_qualifier or package_scope: the qualifier matches empty text, so the package scope is reached
// only when the qualifier's guard refuses it.
OSTREL_RULE(ClassQualifierOrPackageScope, class_qualifier_or_package_scope) {
  Choice<ClassQualifierOrPackageScope> c(s);
  if (c.alt<ClassQualifierOrPackageScope::ClassQualifier>(&class_qualifier)) return c.done();
  if (c.alt<ClassQualifierOrPackageScope::PackageScope>(&package_scope)) return c.done();
  return c.fail();
}

// class_qualifier ::= [ local :: ] [ implicit_class_handle . | class_scope ]
// A name followed by "::" is a class scope here, whether it names a class or a package.
OSTREL_GUARDED_RULE(ClassQualifier, class_qualifier) {
  Failure f;
  Opt<Local> loc;  if (!opt_part(s, loc, &local, f)) return f;
  Opt<ImplicitClassHandleOrClassScope> scope;
  if (!opt_part(s, scope, &implicit_class_handle_or_class_scope, f)) return f;
  return ok(s, ClassQualifier(std::move(loc), std::move(scope)));
}

// implicit_class_handle ::= this | super | this . super
OSTREL_RULE(ImplicitClassHandle, implicit_class_handle, FirstSet("ts")) {
  Choice<ImplicitClassHandle> c(s);
  if (c.alt<ImplicitClassHandle::ThisSuper>(&this_dot_super)) return c.done();
  if (c.alt<ImplicitClassHandle::This>(kw("this"))) return c.done();
  if (c.alt<ImplicitClassHandle::Super>(kw("super"))) return c.done();
  return c.fail();
}

// module_path_primary ::= number | identifier | module_path_concatenation
//   | module_path_multiple_concatenation | function_subroutine_call | ( module_path_mintypmax_expression )
// The identifier takes a name before any call could: only calls that no identifier starts reach the
// call form.
OSTREL_RULE(ModulePathPrimary, module_path_primary) {
  using U = ModulePathPrimary;
  Choice<U> c(s);
  if (c.alt<U::Number>(&number)) return c.done();
  if (c.alt<U::Identifier>(&identifier)) return c.done();
  if (c.alt<U::ModulePathConcatenation>(&module_path_concatenation)) return c.done();
  if (c.alt<U::ModulePathMultipleConcatenation>(&module_path_multiple_concatenation)) return c.done();
  if (c.alt<U::FunctionSubroutineCall>(&function_subroutine_call)) return c.done();
  if (c.alt_union(&module_path_primary_mintypmax_expression)) return c.done();
  return c.fail();
}

OSTREL_RULE(ModulePathPrimary, module_path_primary_mintypmax_expression) {
  OSTREL_TRY(expr, paren(s, &module_path_mintypmax_expression));
  return ok(s, ModulePathPrimary(ModulePathPrimary::ModulePathPrimaryMintypmax{},
                                 ModulePathPrimaryMintypmax(std::move(expr))));
}

}  // namespace ostrel::parser
