// Attribute instances: "(*" name [ = value ] { , name [ = value ] } "*)".
#include "framework/parser.hpp"

namespace ostrel::parser {

// attribute_instance ::= (* attr_spec { , attr_spec } *)
OSTREL_RULE(AttributeInstance, attribute_instance, FirstSet("(")) {
  OSTREL_TRY(open, symbol(s, "(*"));
  OSTREL_TRY(specs, list(s, ",", &attr_spec));
  OSTREL_TRY(close, symbol(s, "*)"));
  return ok(s, AttributeInstance(std::move(open), std::move(specs), std::move(close)));
}

// attr_spec ::= attr_name [ = constant_expression ]
// An "=" without a value after it is left for the caller, where "*)" then fails.
OSTREL_RULE(AttrSpec, attr_spec, kFirstIdentifier) {
  OSTREL_TRY(name, identifier(s));
  OSTREL_OPT(value, equals_value(&constant_expression));
  return ok(s, AttrSpec(std::move(name), std::move(value)));
}

}  // namespace ostrel::parser
