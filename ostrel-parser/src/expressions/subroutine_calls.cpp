// Task, function, system and method calls, their roots, bodies and argument lists, and the built-in
// array and randomize methods.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

constexpr CharSet kNotMethodName(".[");

PResult<HierarchicalTfIdentifier> hierarchical_tf_identifier(Span s) {
  return map(s, &hierarchical_identifier,
             [](HierarchicalIdentifier id) { return HierarchicalTfIdentifier(std::move(id)); });
}

PResult<Opt<Expression>> optional_expression(Span s) { return optional(s, &expression); }

// The optional argument list of every call form: "(" list_of_arguments ")".
PResult<Paren<ListOfArguments>> arguments(Span s) { return paren(s, &list_of_arguments); }

using NamedArgument = Tuple<Symbol, Symbol, Identifier, Paren<Opt<Expression>>>;

// , . name ( [ expression ] )
PResult<NamedArgument> named_argument(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(name, identifier(s));
  OSTREL_TRY(expr, paren(s, &optional_expression));
  return ok(s, NamedArgument{std::move(comma), std::move(dot), std::move(name), std::move(expr)});
}

// A "," of the positional arguments: the one before a named argument belongs to that argument.
PResult<Symbol> positional_comma(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  if (auto dot = not_ahead(s, sym(".")); !dot.ok()) return dot.take_failure();
  return ok(s, std::move(comma));
}

// A "," of a system call's expressions: the one before a clocking event belongs to the event.
PResult<Symbol> expression_comma(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  if (auto event = not_ahead(s, &clocking_event); !event.ok()) return event.take_failure();
  return ok(s, std::move(comma));
}

PResult<Tuple<Symbol, Opt<ClockingEvent>>> event_tail(Span s) {
  return sequence(s, sym(","), [](Span s) { return optional(s, &clocking_event); });
}

using SystemExpressions = Tuple<List<Symbol, Opt<Expression>>, Opt<Tuple<Symbol, Opt<ClockingEvent>>>>;

// [ expression ] { , [ expression ] } [ , [ clocking_event ] ]
PResult<SystemExpressions> system_expressions(Span s) {
  Failure f;
  OSTREL_TRY(items, list(s, &expression_comma, &optional_expression));
  Opt<Tuple<Symbol, Opt<ClockingEvent>>> tail;  if (!opt_part(s, tail, &event_tail, f)) return f;
  return ok(s, SystemExpressions{std::move(items), std::move(tail)});
}

PResult<Tuple<Symbol, Expression>> comma_expression(Span s) { return sequence(s, sym(","), &expression); }

// data_type [ , expression ]
PResult<Tuple<DataType, Opt<Tuple<Symbol, Expression>>>> type_and_expression(Span s) {
  Failure f;
  OSTREL_TRY(type, data_type(s));
  Opt<Tuple<Symbol, Expression>> expr;  if (!opt_part(s, expr, &comma_expression, f)) return f;
  return ok(s, Tuple<DataType, Opt<Tuple<Symbol, Expression>>>{std::move(type), std::move(expr)});
}

PResult<Tuple<Keyword, Symbol>> std_prefix(Span s) { return sequence(s, kw("std"), sym("::")); }

// The with-clause of an array method: "with" ( expression ).
PResult<Tuple<Keyword, Paren<Expression>>> array_with(Span s) {
  return sequence(s, kw("with"), [](Span s) { return paren(s, &expression); });
}

using RandomizeWith = Tuple<Keyword, Opt<Paren<Opt<IdentifierList>>>, ConstraintBlock>;

PResult<Paren<Opt<IdentifierList>>> constrained_names(Span s) {
  return paren(s, [](Span s) { return optional(s, &identifier_list); });
}

// The with-part of randomize: "with" [ ( [ identifier_list ] ) ] constraint_block.
PResult<RandomizeWith> randomize_with(Span s) {
  Failure f;
  OSTREL_TRY(with, keyword(s, "with"));
  Opt<Paren<Opt<IdentifierList>>> names;  if (!opt_part(s, names, &constrained_names, f)) return f;
  OSTREL_TRY(block, constraint_block(s));
  return ok(s, RandomizeWith{std::move(with), std::move(names), std::move(block)});
}

PResult<Paren<Opt<VariableIdentifierListOrNull>>> randomize_variables(Span s) {
  return paren(s, [](Span s) { return optional(s, &variable_identifier_list_or_null); });
}

// A method named randomize with an inline constraint block: read whole by randomize_call, which the
// array method form would stop in front of "with" "{". Without its with-part it is refused here, and
// the call is the array method form.
PResult<RandomizeCall> randomize_with_constraints(Span s) {
  OSTREL_TRY(call, randomize_call(s));
  if (!call.with_part) return fail(s, EntryKind::Unwanted);
  return ok(s, std::move(call));
}

// A method call as the root of the next one: obj.get().m() calls m on obj.get().
MethodCallRoot call_as_root(MethodCall call) {
  FunctionSubroutineCall as_call(SubroutineCall(SubroutineCall::MethodCall{}, std::move(call)));
  Primary primary(Primary::FunctionSubroutineCall{}, std::move(as_call));
  return MethodCallRoot(MethodCallRoot::Primary{}, std::move(primary));
}

PResult<Tuple<Symbol, MethodCallBody>> further_call(Span s) {
  return sequence(s, sym("."), &method_call_body);
}

// A name that goes on with "." or "[": no method's name, since neither follows a method call's name.
PResult<Tuple<Identifier, Span>> name_going_on(Span s) {
  return sequence(s, &identifier, [](Span s) { return char_of(s, kNotMethodName); });
}

PResult<Span> dot_follows(Span s) { return look_ahead(s, [](Span s) { return char_is(s, '.'); }); }

// A step of a root's dotted name, kept only while the name after its "." is no method.
PResult<Tuple<Identifier, ConstantBitSelect, Symbol>> root_step(Span s) {
  OSTREL_TRY(step, triple(s, &identifier, &constant_bit_select, sym(".")));
  if (auto next = look_ahead(s, &name_going_on); !next.ok()) return next.take_failure();
  return ok(s, std::move(step));
}

using MemberStep = Tuple<Symbol, MemberIdentifier, BitSelect>;

PResult<Tuple<Symbol, Identifier, Symbol>> dot_name_dot(Span s) {
  return triple(s, sym("."), &identifier, sym("."));
}

// A member step of a root's select, kept only when "." name "." follows it.
PResult<MemberStep> root_member_step(Span s) {
  OSTREL_TRY(step, triple(s, sym("."), &identifier_as<MemberIdentifier>, &bit_select));
  if (auto next = look_ahead(s, &dot_name_dot); !next.ok()) return next.take_failure();
  return ok(s, std::move(step));
}

using MemberPart = Tuple<Vec<MemberStep>, Symbol, MemberIdentifier>;

// The member part of a root's select; its last member must be followed by ".".
PResult<MemberPart> root_members(Span s) {
  Failure f;
  Vec<MemberStep> steps;  if (!many_part(s, steps, &root_member_step, f)) return f;
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(last, identifier_as<MemberIdentifier>(s));
  if (auto next = look_ahead(s, sym(".")); !next.ok()) return next.take_failure();
  return ok(s, MemberPart{std::move(steps), std::move(dot), std::move(last)});
}

PResult<Bracket<PartSelectRange>> part_select(Span s) { return bracket(s, &part_select_range); }

// The hierarchical form of a root, accepted only where the method's "." follows it.
PResult<Primary> hierarchical_root(Span s) {
  OSTREL_TRY(root, primary_hierarchical_method_call_root(s));
  if (auto next = dot_follows(s); !next.ok()) return next.take_failure();
  return ok(s, std::move(root));
}

PResult<Tuple<Symbol, Keyword>> dot_super(Span s) { return sequence(s, sym("."), kw("super")); }

// "this" as a root by itself, but not in front of "." "super": the handle this.super is the root then.
PResult<Keyword> this_root(Span s) {
  OSTREL_TRY(kw_this, keyword(s, "this"));
  if (auto super = not_ahead(s, &dot_super); !super.ok()) return super.take_failure();
  return ok(s, std::move(kw_this));
}

}  // namespace

// subroutine_call ::= tf_call | system_tf_call | method_call | [ std :: ] randomize_call
// The randomize form comes first, then the method call, which takes every dotted name before the task
// or function call could take its first name alone.
OSTREL_RULE(SubroutineCall, subroutine_call) {
  Choice<SubroutineCall> c(s);
  if (c.alt_union(&subroutine_call_randomize)) return c.done();
  if (c.alt<SubroutineCall::MethodCall>(&method_call)) return c.done();
  if (c.alt<SubroutineCall::TfCall>(&tf_call)) return c.done();
  if (c.alt<SubroutineCall::SystemTfCall>(&system_tf_call)) return c.done();
  return c.fail();
}

OSTREL_RULE(SubroutineCall, subroutine_call_randomize) {
  Failure f;
  Opt<Tuple<Keyword, Symbol>> prefix;  if (!opt_part(s, prefix, &std_prefix, f)) return f;
  OSTREL_TRY(call, randomize_call(s));
  return ok(s, SubroutineCall(SubroutineCall::SubroutineCallRandomize{},
                              SubroutineCallRandomize(std::move(prefix), std::move(call))));
}

// method_call ::= method_call_root . method_call_body
// Guarded: a root may be a call, which reaches this rule again at the same position. Every further
// "." and method body makes the call so far the root of the next one.
OSTREL_GUARDED_RULE(MethodCall, method_call) {
  Failure f;
  OSTREL_TRY(root, method_call_root(s));
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(body, method_call_body(s));
  Vec<Tuple<Symbol, MethodCallBody>> more;  if (!many_part(s, more, &further_call, f)) return f;
  MethodCall call(std::move(root), std::move(dot), std::move(body));
  for (const auto& next : more) call = MethodCall(call_as_root(std::move(call)), next._0, next._1);
  return ok(s, std::move(call));
}

// tf_call ::= ps_or_hierarchical_tf_identifier { attribute_instance } [ ( list_of_arguments ) ]
OSTREL_RULE(TfCall, tf_call) {
  Failure f;
  OSTREL_TRY(id, ps_or_hierarchical_tf_identifier(s));
  Vec<AttributeInstance> attrs;       if (!many_part(s, attrs, &attribute_instance, f)) return f;
  Opt<Paren<ListOfArguments>> args;   if (!opt_part(s, args, &arguments, f)) return f;
  return ok(s, TfCall(std::move(id), std::move(attrs), std::move(args)));
}

// ps_or_hierarchical_tf_identifier ::= [ package_scope ] tf_identifier | hierarchical_tf_identifier
// The first form takes the first name of any dotted name; the dotted form is reached for "$root".
OSTREL_RULE(PsOrHierarchicalTfIdentifier, ps_or_hierarchical_tf_identifier) {
  using U = PsOrHierarchicalTfIdentifier;
  Choice<U> c(s);
  if (c.alt_union(&ps_or_hierarchical_tf_identifier_package_scope)) return c.done();
  if (c.alt<U::HierarchicalTfIdentifier>(&hierarchical_tf_identifier)) return c.done();
  return c.fail();
}

OSTREL_RULE(PsOrHierarchicalTfIdentifier, ps_or_hierarchical_tf_identifier_package_scope) {
  Failure f;
  Opt<PackageScope> scope;  if (!opt_part(s, scope, &package_scope, f)) return f;
  OSTREL_TRY(id, identifier_as<TfIdentifier>(s));
  using U = PsOrHierarchicalTfIdentifier;
  return ok(s, U(U::PsOrHierarchicalTfIdentifierPackageScope{},
                 PsOrHierarchicalTfIdentifierPackageScope(std::move(scope), std::move(id))));
}

// system_tf_call ::= system_tf_identifier [ ( list_of_arguments ) ]
//   | system_tf_identifier ( data_type [ , expression ] )
//   | system_tf_identifier ( expression { , [ expression ] } [ , [ clocking_event ] ] )
// Tried from the last form: whatever reads as expressions is read as expressions.
OSTREL_RULE(SystemTfCall, system_tf_call) {
  Choice<SystemTfCall> c(s);
  if (c.alt_union(&system_tf_call_arg_expression)) return c.done();
  if (c.alt_union(&system_tf_call_arg_data_type)) return c.done();
  if (c.alt_union(&system_tf_call_arg_optional)) return c.done();
  return c.fail();
}

OSTREL_RULE(SystemTfCall, system_tf_call_arg_expression) {
  OSTREL_TRY(id, system_tf_identifier(s));
  OSTREL_TRY(args, paren(s, &system_expressions));
  return ok(s, SystemTfCall(SystemTfCall::SystemTfCallArgExpression{},
                            SystemTfCallArgExpression(std::move(id), std::move(args))));
}

OSTREL_RULE(SystemTfCall, system_tf_call_arg_data_type) {
  OSTREL_TRY(id, system_tf_identifier(s));
  OSTREL_TRY(args, paren(s, &type_and_expression));
  return ok(s, SystemTfCall(SystemTfCall::SystemTfCallArgDataType{},
                            SystemTfCallArgDataType(std::move(id), std::move(args))));
}

OSTREL_RULE(SystemTfCall, system_tf_call_arg_optional) {
  Failure f;
  OSTREL_TRY(id, system_tf_identifier(s));
  Opt<Paren<ListOfArguments>> args;  if (!opt_part(s, args, &arguments, f)) return f;
  return ok(s, SystemTfCall(SystemTfCall::SystemTfCallArgOptional{},
                            SystemTfCallArgOptional(std::move(id), std::move(args))));
}

OSTREL_RULE(FunctionSubroutineCall, function_subroutine_call) {
  OSTREL_TRY(call, subroutine_call(s));
  return ok(s, FunctionSubroutineCall(std::move(call)));
}

OSTREL_RULE(ConstantFunctionCall, constant_function_call) {
  OSTREL_TRY(call, function_subroutine_call(s));
  return ok(s, ConstantFunctionCall(std::move(call)));
}

// list_of_arguments ::= [ expression ] { , [ expression ] } { , . identifier ( [ expression ] ) }
//   | . identifier ( [ expression ] ) { , . identifier ( [ expression ] ) }
// The named form first: the positional form matches empty text, so it never fails on ordinary text.
OSTREL_RULE(ListOfArguments, list_of_arguments) {
  Choice<ListOfArguments> c(s);
  if (c.alt_union(&list_of_arguments_named)) return c.done();
  if (c.alt_union(&list_of_arguments_ordered)) return c.done();
  return c.fail();
}

OSTREL_RULE(ListOfArguments, list_of_arguments_named) {
  Failure f;
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(name, identifier(s));
  OSTREL_TRY(expr, paren(s, &optional_expression));
  Vec<NamedArgument> named;  if (!many_part(s, named, &named_argument, f)) return f;
  ListOfArgumentsNamed args(std::move(dot), std::move(name), std::move(expr), std::move(named));
  return ok(s, ListOfArguments(ListOfArguments::ListOfArgumentsNamed{}, std::move(args)));
}

// Empty places are absent items; the positional list stops in front of the first ", .".
OSTREL_GUARDED_RULE(ListOfArguments, list_of_arguments_ordered) {
  Failure f;
  OSTREL_TRY(items, list(s, &positional_comma, &optional_expression));
  Vec<NamedArgument> named;  if (!many_part(s, named, &named_argument, f)) return f;
  return ok(s, ListOfArguments(ListOfArguments::ListOfArgumentsOrdered{},
                               ListOfArgumentsOrdered(std::move(items), std::move(named))));
}

// method_call_body ::= method_identifier { attribute_instance } [ ( list_of_arguments ) ]
//   | built_in_method_call
// The built-in form takes every method name, so the user form is reached only where no name follows.
OSTREL_RULE(MethodCallBody, method_call_body) {
  Choice<MethodCallBody> c(s);
  if (c.alt<MethodCallBody::BuiltInMethodCall>(&built_in_method_call)) return c.done();
  if (c.alt_union(&method_call_body_user)) return c.done();
  return c.fail();
}

OSTREL_RULE(MethodCallBody, method_call_body_user) {
  Failure f;
  OSTREL_TRY(name, identifier_as<MethodIdentifier>(s));
  Vec<AttributeInstance> attrs;      if (!many_part(s, attrs, &attribute_instance, f)) return f;
  Opt<Paren<ListOfArguments>> args;  if (!opt_part(s, args, &arguments, f)) return f;
  return ok(s, MethodCallBody(MethodCallBody::MethodCallBodyUser{},
                              MethodCallBodyUser(std::move(name), std::move(attrs), std::move(args))));
}

// built_in_method_call ::= array_manipulation_call | randomize_call
// randomize with an inline constraint block comes first; any other method, randomize without one
// included, is an array method.
OSTREL_RULE(BuiltInMethodCall, built_in_method_call) {
  Choice<BuiltInMethodCall> c(s);
  if (c.alt<BuiltInMethodCall::RandomizeCall>(&randomize_with_constraints)) return c.done();
  if (c.alt<BuiltInMethodCall::ArrayManipulationCall>(&array_manipulation_call)) return c.done();
  if (c.alt<BuiltInMethodCall::RandomizeCall>(&randomize_call)) return c.done();
  return c.fail();
}

// array_manipulation_call ::= array_method_name { attribute_instance } [ ( list_of_arguments ) ]
//   [ with ( expression ) ]
OSTREL_RULE(ArrayManipulationCall, array_manipulation_call) {
  Failure f;
  OSTREL_TRY(name, array_method_name(s));
  Vec<AttributeInstance> attrs;                 if (!many_part(s, attrs, &attribute_instance, f)) return f;
  Opt<Paren<ListOfArguments>> args;             if (!opt_part(s, args, &arguments, f)) return f;
  Opt<Tuple<Keyword, Paren<Expression>>> with;  if (!opt_part(s, with, &array_with, f)) return f;
  return ok(s, ArrayManipulationCall(std::move(name), std::move(attrs), std::move(args), std::move(with)));
}

// array_method_name ::= method_identifier | unique | and | or | xor
// The keywords first, so that "unique" is the keyword also where it is no reserved word.
OSTREL_RULE(ArrayMethodName, array_method_name) {
  Choice<ArrayMethodName> c(s);
  if (c.alt<ArrayMethodName::Unique>(kw("unique"))) return c.done();
  if (c.alt<ArrayMethodName::And>(kw("and"))) return c.done();
  if (c.alt<ArrayMethodName::Or>(kw("or"))) return c.done();
  if (c.alt<ArrayMethodName::Xor>(kw("xor"))) return c.done();
  if (c.alt<ArrayMethodName::MethodIdentifier>(&identifier_as<MethodIdentifier>)) return c.done();
  return c.fail();
}

// randomize_call ::= randomize { attribute_instance } [ ( [ variable_identifier_list | null ] ) ]
//   [ with [ ( [ identifier_list ] ) ] constraint_block ]
OSTREL_RULE(RandomizeCall, randomize_call) {
  Failure f;
  OSTREL_TRY(randomize, keyword(s, "randomize"));
  Vec<AttributeInstance> attrs;  if (!many_part(s, attrs, &attribute_instance, f)) return f;
  Opt<Paren<Opt<VariableIdentifierListOrNull>>> vars;
  if (!opt_part(s, vars, &randomize_variables, f)) return f;
  Opt<RandomizeWith> with;  if (!opt_part(s, with, &randomize_with, f)) return f;
  return ok(s, RandomizeCall(std::move(randomize), std::move(attrs), std::move(vars), std::move(with)));
}

OSTREL_RULE(VariableIdentifierListOrNull, variable_identifier_list_or_null) {
  Choice<VariableIdentifierListOrNull> c(s);
  if (c.alt<VariableIdentifierListOrNull::VariableIdentifierList>(&variable_identifier_list)) return c.done();
  if (c.alt<VariableIdentifierListOrNull::Null>(kw("null"))) return c.done();
  return c.fail();
}

// method_call_root ::= primary | implicit_class_handle
OSTREL_RULE(MethodCallRoot, method_call_root) {
  Choice<MethodCallRoot> c(s);
  if (c.alt<MethodCallRoot::Primary>(&primary_method_call_root)) return c.done();
  if (c.alt<MethodCallRoot::ImplicitClassHandle>(&implicit_class_handle)) return c.done();
  return c.fail();
}

// The forms of a primary, ordered for a root. The hierarchical form stops in front of the method's
// name, is taken only where the method's "." follows it, and comes before "this", so that this.a.m()
// has the root this.a and this.m() the root this. A name followed by "(" is left to the call form,
// whose call is then the root.
OSTREL_RULE(Primary, primary_method_call_root) {
  Choice<Primary> c(s);
  if (c.alt<Primary::Dollar>(kw("$"))) return c.done();
  if (c.alt<Primary::Null>(kw("null"))) return c.done();
  if (c.alt<Primary::AssignmentPatternExpression>(&assignment_pattern_expression)) return c.done();
  if (c.alt<Primary::PrimaryLiteral>(&primary_literal)) return c.done();
  if (c.alt<Primary::Cast>(&cast)) return c.done();
  if (c.alt_union(&hierarchical_root)) return c.done();
  if (c.alt<Primary::This>(&this_root)) return c.done();
  if (c.alt<Primary::EmptyUnpackedArrayConcatenation>(&empty_unpacked_array_concatenation)) return c.done();
  if (c.alt_union(&primary_concatenation)) return c.done();
  if (c.alt_union(&primary_multiple_concatenation)) return c.done();
  if (c.alt<Primary::FunctionSubroutineCall>(&function_subroutine_call)) return c.done();
  if (c.alt<Primary::LetExpression>(&let_expression)) return c.done();
  if (c.alt_union(&primary_mintypmax_expression)) return c.done();
  if (c.alt<Primary::StreamingConcatenation>(&streaming_concatenation)) return c.done();
  if (c.alt<Primary::SequenceMethodCall>(&sequence_method_call)) return c.done();
  return c.fail();
}

OSTREL_RULE(Primary, primary_hierarchical_method_call_root) {
  Failure f;
  Opt<ClassQualifierOrPackageScope> qualifier;
  if (!opt_part(s, qualifier, &class_qualifier_or_package_scope, f)) return f;
  OSTREL_TRY(id, hierarchical_identifier_method_call_root(s));
  OSTREL_TRY(sel, select_method_call_root(s));
  return ok(s, Primary(Primary::PrimaryHierarchical{},
                       PrimaryHierarchical(std::move(qualifier), std::move(id), std::move(sel))));
}

// A dotted name without its last "." name when that is the method: a step is taken only when the name
// after it goes on with "." or "[".
OSTREL_RULE(HierarchicalIdentifier, hierarchical_identifier_method_call_root) {
  Failure f;
  Opt<Root> top;                                            if (!opt_part(s, top, &root, f)) return f;
  Vec<Tuple<Identifier, ConstantBitSelect, Symbol>> steps;  if (!many_part(s, steps, &root_step, f)) return f;
  OSTREL_TRY(id, identifier(s));
  return ok(s, HierarchicalIdentifier(std::move(top), std::move(steps), std::move(id)));
}

// A select that leaves the method's "." name unread.
OSTREL_RULE(Select, select_method_call_root) {
  Failure f;
  Opt<MemberPart> member;              if (!opt_part(s, member, &root_members, f)) return f;
  OSTREL_TRY(bits, bit_select(s));
  Opt<Bracket<PartSelectRange>> part;  if (!opt_part(s, part, &part_select, f)) return f;
  return ok(s, Select(std::move(member), std::move(bits), std::move(part)));
}

}  // namespace ostrel::parser
