// Attribute instances: "(*" name [ = value ] { , name [ = value ] } "*)".
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"

namespace ostrel::parser {

// attribute_instance ::= (* attr_spec { , attr_spec } *)
OSTREL_RULE(AttributeInstance, attribute_instance, FirstSet("(")) {
  OSTREL_TRY(open, symbol(s, "(*"));
  OSTREL_TRY(specs, list(s, ",", &attr_spec));
  OSTREL_TRY(close, symbol(s, "*)"));
  return ok(s, AttributeInstance(std::move(open), std::move(specs), std::move(close)));
}

namespace {

// The body's failure at a "(" that is not "(*": its first token refused. Noting that again where the
// body noted it before changes nothing, and the failure the memo protocol would store only spares this
// test. Near the memo mark the protocol runs, which widens the table or meets the depth limit there.
PResult<AttributeInstance> refuse_parenthesis(Span s) {
  if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < parser_state().memo_mark) [[unlikely]]
    return attribute_instance(s);
  note_refusal(s, TriedItem::symbol("(*"));
  return fail(s, EntryKind::TextMismatch);
}

}  // namespace

PResult<AttributeInstance> attribute_instance_at_parenthesis(Span s) {
  // A trace shows the rule's lookup and result, and a run that collects what was tried runs its body.
  if (parser_state().events) [[unlikely]]
    return attribute_instance(s);
  return with_fast_path<AttributeInstance>("attribute_instance", s, &refuse_parenthesis, &attribute_instance);
}

// attr_spec ::= attr_name [ = constant_expression ]
// An "=" without a value after it is left for the caller, where "*)" then fails.
OSTREL_RULE(AttrSpec, attr_spec, kFirstIdentifier) {
  OSTREL_TRY(name, identifier(s));
  OSTREL_OPT(value, equals_value(&constant_expression));
  return ok(s, AttrSpec(std::move(name), std::move(value)));
}

}  // namespace ostrel::parser
