// Let declarations with their formal ports, and let expressions with their arguments.
//
// A let expression accepts any name: which text becomes one is decided by the choices that call it,
// which try a function call first.
#include "declarations/net_and_variable_types.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

using NamedArgument = Tuple<Symbol, Identifier, Paren<Opt<LetActualArg>>>;
using TrailingNamedArgument = Tuple<Symbol, Symbol, Identifier, Paren<Opt<LetActualArg>>>;

// . identifier ( [ let_actual_arg ] )
PResult<NamedArgument> named_argument(Span s) {
  return sequence(s, sym("."), &identifier, in_paren_optional(&let_actual_arg));
}

// , . identifier ( [ let_actual_arg ] ), a named argument after the positional ones.
PResult<TrailingNamedArgument> trailing_named_argument(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(arg, named_argument(s));
  return ok(s,
            TrailingNamedArgument{std::move(comma), std::move(arg._0), std::move(arg._1), std::move(arg._2)});
}

// A "," of the positional arguments: the one before a named argument belongs to that argument.
PResult<Symbol> positional_comma(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  if (auto dot = not_ahead(s, sym(".")); !dot.ok()) return dot.take_failure();
  return ok(s, std::move(comma));
}

// [ let_actual_arg ]: a positional argument, absent where no expression stands.
PResult<Opt<LetActualArg>> positional_argument(Span s) { return optional(s, &let_actual_arg); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Let declarations

// let_declaration ::= let let_identifier [ ( [ let_port_list ] ) ] = expression ;
// The keyword is read as text in every word set. A port list that does not parse is dropped whole, and
// the declaration then fails at its "(", where "=" is expected.
OSTREL_RULE(LetDeclaration, let_declaration, FirstSet("l")) {
  OSTREL_TRY(kw_let, keyword(s, "let"));
  OSTREL_TRY(id, let_identifier(s));
  OSTREL_OPT(ports, in_paren_optional(&let_port_list));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(expr, expression(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, LetDeclaration(std::move(kw_let), std::move(id), std::move(ports), std::move(eq),
                              std::move(expr), std::move(semi)));
}

// let_identifier ::= identifier
OSTREL_RULE(LetIdentifier, let_identifier, kFirstIdentifier) {
  OSTREL_TRY(id, identifier(s));
  return ok(s, LetIdentifier(std::move(id)));
}

// let_port_list ::= let_port_item { , let_port_item }
OSTREL_RULE(LetPortList, let_port_list, kFirstDataTypeOrImplicit | FirstSet("(")) {
  OSTREL_TRY(items, list(s, ",", &let_port_item));
  return ok(s, LetPortList(std::move(items)));
}

// let_port_item ::= { attribute_instance } let_formal_type formal_port_identifier { variable_dimension }
//   [ = expression ]
OSTREL_RULE(LetPortItem, let_port_item, kFirstDataTypeOrImplicit | FirstSet("(")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(type, let_formal_type(s));
  OSTREL_TRY(id, identifier_as<FormalPortIdentifier>(s));
  OSTREL_MANY(dims, &variable_dimension);
  OSTREL_OPT(value, equals_value(&expression));
  return ok(s,
            LetPortItem(std::move(attrs), std::move(type), std::move(id), std::move(dims), std::move(value)));
}

// let_formal_type ::= data_type_or_implicit | untyped
// "untyped" is reached only where it is reserved (IEEE 1800-2009 on); before, it is a type name.
OSTREL_RULE(LetFormalType, let_formal_type, kFirstDataTypeOrImplicit) {
  using U = LetFormalType;
  Choice<U> c(s);
  if (c.alt<U::DataTypeOrImplicit>(&data_type_or_implicit_let_formal_type)) return c.done();
  if (c.alt<U::Untyped>(kw("untyped"))) return c.done();
  return c.fail();
}

// The type of a let port, kept as a data type only where the port's name follows it.
OSTREL_RULE(DataTypeOrImplicit, data_type_or_implicit_let_formal_type, kFirstDataTypeOrImplicit) {
  return type_or_implicit_form<DataTypeOrImplicit, DataTypeOrImplicit::DataType>(s, &data_type, &identifier);
}

// ---------------------------------------------------------------------------------------------------
// Let expressions

// let_expression ::= [ package_scope ] let_identifier [ ( [ let_list_of_arguments ] ) ]
// A scope once read is not given up; an argument list that does not close is left to the caller.
OSTREL_RULE(LetExpression, let_expression, kFirstHierarchical) {
  OSTREL_OPT(scope, &package_scope);
  OSTREL_TRY(id, let_identifier(s));
  OSTREL_OPT(args, in_paren_optional(&let_list_of_arguments));
  return ok(s, LetExpression(std::move(scope), std::move(id), std::move(args)));
}

// let_list_of_arguments ::= [ let_actual_arg ] { , [ let_actual_arg ] } { , . identifier ( [ let_actual_arg ]
// ) }
//   | . identifier ( [ let_actual_arg ] ) { , . identifier ( [ let_actual_arg ] ) }
// The named form first: a list whose first argument starts with "." is named, every other one ordered.
OSTREL_RULE(LetListOfArguments, let_list_of_arguments) {
  Choice<LetListOfArguments> c(s);
  if (c.alt_union(&let_list_of_arguments_named)) return c.done();
  if (c.alt_union(&let_list_of_arguments_ordered)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(LetListOfArguments, LetListOfArgumentsNamed, let_list_of_arguments_named, FirstSet(".")) {
  OSTREL_TRY(items, list(s, ",", &named_argument));
  return ok(s, LetListOfArgumentsNamed(std::move(items)));
}

// The positional list takes every "," but one before a "." (an absent argument where no expression
// follows it); the named arguments after it take the rest: "f(a, .b(c))", "f(, .b(c))".
OSTREL_GUARDED_CASE_RULE(LetListOfArguments, LetListOfArgumentsOrdered, let_list_of_arguments_ordered) {
  OSTREL_TRY(positional, list(s, &positional_comma, &positional_argument));
  OSTREL_MANY(named, &trailing_named_argument);
  return ok(s, LetListOfArgumentsOrdered(std::move(positional), std::move(named)));
}

// let_actual_arg ::= expression
OSTREL_RULE(LetActualArg, let_actual_arg, kFirstExpression) {
  OSTREL_TRY(expr, expression(s));
  return ok(s, LetActualArg(std::move(expr)));
}

}  // namespace ostrel::parser
