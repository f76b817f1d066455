// Bodies of the shapes that recur across the grammar, and part functions for the bracket and list
// builders. A rule keeps its own name, memo key, guard and first-byte set; a shape is only its body:
//   OSTREL_GUARDED_CASE_RULE(Expression, ExpressionBinary, expression_binary, kFirstExpression) {
//     return binary_form<ExpressionBinary>(s, &expression, &binary_operator, &expression);
//   }
#pragma once

#include <utility>

#include "framework/brackets.hpp"
#include "framework/rule.hpp"
#include "framework/tokens.hpp"
#include "rules.hpp"

namespace ostrel::parser {

// attribute_instance where an operand follows: after a binary or unary operator, "?", a call's name.
// There a "(" most often opens the operand, and the rule fails at its first token; that refusal skips
// the memo protocol (attributes.cpp).
PResult<AttributeInstance> attribute_instance_at_parenthesis(Span s);
inline PResult<AttributeInstance> operand_attribute_instance(Span s) {
  if (s.rest.size() >= 2 && s.rest[0] == '(' && s.rest[1] != '*') return attribute_instance_at_parenthesis(s);
  return attribute_instance(s);
}

// left operator { attribute_instance } right, as R(left, operator, attributes, right).
template <class R, class L, class Op, class Rt>
PResult<R> binary_form(Span s, L&& left, Op&& op, Rt&& right) {
  OSTREL_TRY(l, left(s));
  OSTREL_TRY(o, op(s));
  OSTREL_MANY(attrs, &operand_attribute_instance);
  OSTREL_TRY(r, right(s));
  return ok(s, R(std::move(l), std::move(o), std::move(attrs), std::move(r)));
}

// predicate ? { attribute_instance } operand : operand, as R(predicate, "?", attributes, operand, ":",
// operand).
template <class R, class P, class F>
PResult<R> conditional_form(Span s, P&& predicate, F&& operand) {
  OSTREL_TRY(p, predicate(s));
  OSTREL_TRY(question, symbol(s, "?"));
  OSTREL_MANY(attrs, &operand_attribute_instance);
  OSTREL_TRY(if_true, operand(s));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(if_false, operand(s));
  return ok(s, R(std::move(p), std::move(question), std::move(attrs), std::move(if_true), std::move(colon),
                 std::move(if_false)));
}

// operand : operand : operand, as R(minimum, ":", typical, ":", maximum).
template <class R, class F>
PResult<R> mintypmax_form(Span s, F&& operand) {
  OSTREL_TRY(minimum, operand(s));
  OSTREL_TRY(colon_1, symbol(s, ":"));
  OSTREL_TRY(typical, operand(s));
  OSTREL_TRY(colon_2, symbol(s, ":"));
  OSTREL_TRY(maximum, operand(s));
  return ok(s, R(std::move(minimum), std::move(colon_1), std::move(typical), std::move(colon_2),
                 std::move(maximum)));
}

// ":" name: the label after an end keyword, read with OSTREL_OPT(label, colon_label(&name)).
template <class F>
constexpr auto colon_label(F fn) {
  return [fn](Span s) { return sequence(s, sym(":"), fn); };
}

// "=" value: a default or an attribute's value, read with OSTREL_OPT(value, equals_value(&part)).
template <class F>
constexpr auto equals_value(F fn) {
  return [fn](Span s) { return sequence(s, sym("="), fn); };
}

// { attribute_instance } item as a part function: the item with the attributes in front of it, as one
// (attributes, item) pair. When the item fails, so does the pair, and its attributes stay unread.
template <class F>
constexpr auto attributed(F fn) {
  return [fn](Span s) -> PResult<Tuple<Vec<AttributeInstance>, node_of<F>>> {
    OSTREL_MANY(attrs, &attribute_instance);
    OSTREL_TRY(item, fn(s));
    return ok(s, Tuple<Vec<AttributeInstance>, node_of<F>>{std::move(attrs), std::move(item)});
  };
}

// item { , item } as a part function.
template <class F>
constexpr auto comma_list(F fn) {
  return [fn](Span s) { return list(s, ",", fn); };
}

// fn, taken only where `after` matches the text that follows it; what `after` reads stays unread. A
// failure of `after` is the part's failure, just after fn.
template <class F, class G>
constexpr auto followed_by(F fn, G after) {
  return [fn, after](Span s) -> PResult<node_of<F>> {
    auto r = fn(s);
    if (!r.ok()) return r;
    if (auto next = look_ahead(r.rest(), after); !next.ok()) return next.take_failure();
    return r;
  };
}

// fn, refused where `after` matches the text that follows it; the refusal is then just after fn.
template <class F, class G>
constexpr auto not_followed_by(F fn, G after) {
  return [fn, after](Span s) -> PResult<node_of<F>> {
    auto r = fn(s);
    if (!r.ok()) return r;
    if (auto next = not_ahead(r.rest(), after); !next.ok()) return next.take_failure();
    return r;
  };
}

// ( f ), [ f ] and { f } as part functions.
template <class F>
constexpr auto in_paren(F fn) {
  return [fn](Span s) { return paren(s, fn); };
}
template <class F>
constexpr auto in_bracket(F fn) {
  return [fn](Span s) { return bracket(s, fn); };
}
template <class F>
constexpr auto in_brace(F fn) {
  return [fn](Span s) { return brace(s, fn); };
}

// ( [ f ] ) as a part function: the parentheses are required, what stands between them is optional, so
// "()" gives a Paren whose inner node is absent.
template <class F>
constexpr auto in_paren_optional(F fn) {
  return [fn](Span s) { return paren(s, [fn](Span s) { return optional(s, fn); }); };
}

// Two or three parts in sequence as a part function, a Tuple of their nodes: a group of tokens or
// parts that is optional, repeated or looked at as one (OSTREL_OPT(prefix, sequence_of(kw("std"),
// sym("::")))).
template <class... F>
constexpr auto sequence_of(F... fns) {
  return [fns...](Span s) { return sequence(s, fns...); };
}

// The node of fn held through a Box, as a part function. It keeps small the frames of the rules that build
// large records, which nested declarations recurse through.
template <class F>
constexpr auto boxed(F fn) {
  return [fn](Span s) -> PResult<Box<node_of<F>>> {
    auto r = fn(s);
    if (!r.ok()) return r.take_failure();
    return ok(r.rest(), Box<node_of<F>>(r.take_node()));
  };
}

}  // namespace ostrel::parser
