// Attribute instances: "(*" name [ = value ] { , name [ = value ] } "*)".
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

PResult<Tuple<Symbol, ConstantExpression>> attr_value(Span s) {
  return sequence(s, [](Span s) { return symbol(s, "="); }, &constant_expression);
}

}  // namespace

// attribute_instance ::= (* attr_spec { , attr_spec } *)
OSTREL_RULE(AttributeInstance, attribute_instance, FirstSet("(")) {
  OSTREL_TRY(open, symbol(s, "(*"));
  OSTREL_TRY(specs, list(s, ",", &attr_spec));
  OSTREL_TRY(close, symbol(s, "*)"));
  return ok(s, AttributeInstance(std::move(open), std::move(specs), std::move(close)));
}

// attr_spec ::= attr_name [ = constant_expression ]
// An "=" without a value after it is left for the caller, where "*)" then fails.
OSTREL_RULE(AttrSpec, attr_spec) {
  Failure f;
  OSTREL_TRY(name, identifier(s));
  Opt<Tuple<Symbol, ConstantExpression>> value;  if (!opt_part(s, value, &attr_value, f)) return f;
  return ok(s, AttrSpec(std::move(name), std::move(value)));
}

}  // namespace ostrel::parser
