// General, constant, mintypmax, parameter, genvar and module-path expressions, and the ranges.
//
// There is no precedence: a binary form is an operand, an operator and a whole expression, and the
// left-recursion guard refuses a binary form as the left operand of one at the same position, so
// chains nest to the right whatever the operators are.
#include <vector>

#include "expressions/braced_tail.hpp"
#include "expressions/name_primary.hpp"
#include "expressions/plain_bound.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// "+:" or "-:", written without white space between the two characters.
PResult<Symbol> indexed_range_operator(Span s) { return first_symbol(s, "+:", "-:"); }

// expression : expression, the bounds of a value range and of a general colon range.
PResult<Tuple<Expression, Symbol, Expression>> expression_colon_expression(Span s) {
  return triple(s, &expression, sym(":"), &expression);
}

// A primary that a ",", "(", ")", ";", "]", "}" or ":" or the end of the text follows, looked at and left in
// place: the common operand of argument lists, port connections and statements, taken without trying the
// other forms, none of which can go on after it. An attribute, "(*", may go on to a postfix "++", and
// "::" to a scoped name that the primary has cut short ("$unit :: $root . a (* x *) ++").
constexpr CharSet kAfterFastPrimary(",();]}:");
// The first bytes of the names and literals that plain operands start with.
constexpr FirstSet kFirstOperandStart = kFirstSimpleIdentifier | kFirstNumber;
// The first bytes of the parenthesised expressions, concatenations, system calls and string literals.
constexpr FirstSet kFirstGroupedOperand("({$\"");
PResult<Primary> expression_fast_path(Span s) {
  OSTREL_TRY(operand, primary(s));
  if (s.rest.empty()) return ok(s, std::move(operand));
  if (auto next = look_ahead(s, [](Span s) { return char_of(s, kAfterFastPrimary); }); !next.ok()) {
    return next.take_failure();
  }
  if (s.rest.starts_with("(*") || s.rest.starts_with("::")) return fail(s, EntryKind::Unwanted);
  return ok(s, std::move(operand));
}

// inside { open_range_list }, the part of an inside expression after its operand.
PResult<Tuple<Keyword, Brace<OpenRangeList>>> inside_part(Span s) {
  return sequence(s, kw("inside"), in_brace(&open_range_list));
}

// An expression that ends a parameter value in its list: "," or ")" follows it, looked at and left.
PResult<MintypmaxExpression> parameter_value_expression(Span s) {
  return followed_by(&mintypmax_expression, [](Span s) { return first_symbol(s, ",", ")"); })(s);
}

// A data type, where no expression of the kind Expr reads as far at the same place.
template <auto Expr>
PResult<DataType> data_type_past(Span s) {
  auto type = data_type(s);
  if (!type.ok()) return type;
  if (auto expr = Expr(s); expr.ok() && expr.rest().offset >= type.rest().offset) {
    return fail(type.rest(), EntryKind::Unwanted);
  }
  return type;
}

// A constant expression that ends a parameter's value: ",", ";" or ")" follows it, looked at and left.
PResult<ConstantMintypmaxExpression> constant_parameter_value_expression(Span s) {
  return followed_by(&constant_mintypmax_expression,
                     [](Span s) { return first_symbol(s, ",", ";", ")"); })(s);
}

// A binary operator that is not the "&&" of "&&&": inside a predicate "&&&" separates the items.
PResult<BinaryOperator> predicate_binary_operator(const Span& s) {
  if (s.rest.starts_with("&&&")) return fail(s, EntryKind::Unwanted);
  return binary_operator(s);
}

}  // namespace

// cond_predicate ::= expression_or_cond_pattern { &&& expression_or_cond_pattern }
// The conditional operator's predicate, with memo entry and guard apart from the statement's. Its items
// are predicate items: the first "?" after them is the conditional operator's.
OSTREL_GUARDED_RULE(CondPredicate, cond_predicate_ternary, kFirstExpression) {
  OSTREL_TRY(items, list(s, "&&&", &expression_or_cond_pattern_ternary));
  return ok(s, CondPredicate(std::move(items)));
}

// expression : expression : expression
OSTREL_GUARDED_CASE_RULE(MintypmaxExpression, MintypmaxExpressionTernary, mintypmax_expression_ternary,
                         kFirstExpression) {
  return mintypmax_form<MintypmaxExpressionTernary>(s, &expression);
}

// unary_module_path_operator { attribute_instance } module_path_primary
OSTREL_CASE_RULE(ModulePathExpression, ModulePathExpressionUnary, module_path_expression_unary,
                 FirstSet("!&|~^")) {
  OSTREL_TRY(op, unary_module_path_operator(s));
  OSTREL_MANY(attrs, &operand_attribute_instance);
  OSTREL_TRY(operand, module_path_primary(s));
  return ok(s, ModulePathExpressionUnary(std::move(op), std::move(attrs), std::move(operand)));
}

// module_path_expression : module_path_expression : module_path_expression
OSTREL_GUARDED_CASE_RULE(ModulePathMintypmaxExpression, ModulePathMintypmaxExpressionTernary,
                         module_path_mintypmax_expression_ternary) {
  return mintypmax_form<ModulePathMintypmaxExpressionTernary>(s, &module_path_expression);
}

// ---------------------------------------------------------------------------------------------------
// General expressions

namespace {

// tagged member_identifier binary_operator { attribute_instance } expression: a tagged member without
// its value as the left operand of a binary form, with the operator and right operand of that form.
template <auto Op, auto Right>
PResult<ExpressionBinary> tagged_member_binary(Span s) {
  OSTREL_TRY(tagged, keyword(s, "tagged"));
  OSTREL_TRY(member, identifier_as<MemberIdentifier>(s));
  OSTREL_TRY(op, Op(s));
  OSTREL_MANY(attrs, &operand_attribute_instance);
  OSTREL_TRY(right, Right(s));
  Expression left(Expression::TaggedUnionExpression{},
                  TaggedUnionExpression(std::move(tagged), std::move(member), Opt<Expression>{}));
  return ok(s, ExpressionBinary(std::move(left), std::move(op), std::move(attrs), std::move(right)));
}

// The tagged form's result r at s, or the binary form over its bare member where that reads further.
// A member's value is taken greedily, so a value that opens with an operator that is also unary
// ("tagged a + b ++": "+ b") may stop where the binary form over the member ("tagged a" + "b ++") goes
// on. Only where the binary form is not refused at s, and only after a value: the member alone has no
// operator after it. Op and Right are the binary form's operator and right operand.
template <auto Op = &binary_operator, auto Right = &expression>
PResult<Expression> tagged_or_member_binary(Span s, PResult<Expression>&& r) {
  if (!r.ok() || read_guard_flag(s, guard_slot::expression_binary)) return r;
  if (!r.node().get<Expression::TaggedUnionExpression>().expr) return r;
  auto binary = tagged_member_binary<Op, Right>(s);
  if (!binary.ok()) return binary.recoverable() ? std::move(r) : PResult<Expression>(binary.take_failure());
  if (binary.rest().offset <= r.rest().offset) return r;
  return PResult<Expression>(binary.rest(), Expression(Expression::ExpressionBinary{}, binary.take_node()));
}

}  // namespace

namespace {

// Whether a tagged member's value is a brace group alone: a concatenation without a range select, a
// replication, empty braces or a streaming concatenation.
bool is_brace_group(const Expression& value) {
  const auto* p = value.get_if<Expression::Primary>();
  if (!p) return false;
  if (const auto* c = p->get_if<Primary::PrimaryConcatenation>()) return !c->range;
  if (const auto* m = p->get_if<Primary::PrimaryMultipleConcatenation>()) return !m->range;
  return p->get_if<Primary::EmptyUnpackedArrayConcatenation>() ||
         p->get_if<Primary::StreamingConcatenation>();
}

// e without the brace group at its end that its last tagged member holds as its value, the group's first
// token kept in `first`; absent where e does not end so. The group ends e along its right-hand parts:
// the right operand of a binary form, the last operand of a conditional, a member's value.
Opt<Expression> peel_braced_value(const Expression& e, Locate& first) {
  using U = Expression;
  if (const auto* b = e.get_if<U::ExpressionBinary>()) {
    Opt<U> right = peel_braced_value(b->right, first);
    if (!right) return {};
    return U(U::ExpressionBinary{}, ExpressionBinary(b->left, b->op, b->attrs, std::move(*right)));
  }
  if (const auto* c = e.get_if<U::ConditionalExpression>()) {
    Opt<U> if_false = peel_braced_value(c->if_false, first);
    if (!if_false) return {};
    return U(U::ConditionalExpression{}, ConditionalExpression(c->predicate, c->question, c->attrs,
                                                               c->if_true, c->colon, std::move(*if_false)));
  }
  if (const auto* t = e.get_if<U::TaggedUnionExpression>(); t && t->expr) {
    if (Opt<U> value = peel_braced_value(*t->expr, first)) {
      return U(U::TaggedUnionExpression{}, TaggedUnionExpression(t->tagged, t->member, std::move(value)));
    }
    if (!is_brace_group(*t->expr)) return {};
    Iter walk = RefNode(*t->expr).into_iter();
    for (Opt<RefNode> n = walk.next(); n; n = walk.next()) {
      if (const Locate* loc = n->get_if<Locate>()) {
        first = *loc;
        return U(U::TaggedUnionExpression{}, TaggedUnionExpression(t->tagged, t->member, Opt<U>{}));
      }
    }
  }
  return {};
}

}  // namespace

Opt<BracedTail> without_braced_value(const Expression& e, const Span& start) {
  Locate first;
  Opt<Expression> peeled = peel_braced_value(e, first);
  if (!peeled) return {};
  return BracedTail{std::move(*peeled), start.after(first.offset - start.offset, first.line - start.line)};
}

// expression ::= primary | unary_operator { attribute_instance } primary | inc_or_dec_expression
//              | ( operator_assignment ) | expression binary_operator { attribute_instance } expression
//              | conditional_expression | inside_expression | tagged_union_expression
// The left-recursive forms come first, so that a primary is the operand of a binary form rather
// than the whole expression; a primary before ",", "(", ")" or ";" is taken at once.
namespace {

void note_operand_stops(const Span& s);
bool at_operand_end(const Span& s);
bool at_closing_word(const Span& s);
PResult<Expression> expression_operand_fast(Span s);
PResult<Expression> binary_after_unary(Span s, PResult<Expression>& x);

PResult<Expression> expression_generic(Span s) {
  using U = Expression;
  Choice<U> c(s);
  if (c.alt<U::Primary>(&expression_fast_path)) return c.done();
  if (c.alt_union(&expression_binary)) return c.done();
  if (c.alt<U::ConditionalExpression>(&conditional_expression)) return c.done();
  if (c.alt<U::InsideExpression>(&inside_expression)) return c.done();
  if (c.alt_union(&expression_unary)) return c.done();
  if (c.alt<U::IncOrDecExpression>(&inc_or_dec_expression)) return c.done();
  if (c.alt_union(&expression_operator_assignment)) return c.done();
  if (c.alt<U::TaggedUnionExpression>(&tagged_union_expression)) return tagged_or_member_binary(s, c.done());
  if (c.alt<U::Primary>(&primary)) return c.done();
  return c.fail();
}

// The expression at s where the unary form X matches there and a ",", "(", ")", ";", "]", "}" or ":"
// or the end of the text follows it (not "(*" nor "::"), or a reserved word no form takes after an
// operand (at_closing_word): no primary, increment, assignment or tagged
// form starts with a unary operator, and the binary, conditional and inside forms at s take X as their
// left operand (their predicates and operands at s reduce to it, whatever their guards) and then need
// an operator, "?", "&&&", "inside" or "matches" after it, none of which starts there. The refusals
// after X lie where it ends.
PResult<Expression> expression_unary_fast(Span s) {
  PResult<Expression> x = expression_unary(s);
  if (!x.ok()) return x.recoverable() ? expression_generic(s) : x;
  const Span after = x.rest();
  if (at_closing_word(after)) {
    if (auto op = binary_operator(after); !op.ok() && !op.recoverable()) return op.take_failure();
  } else if (!after.rest.empty() && (!kAfterFastPrimary.has(static_cast<unsigned char>(after.rest[0])) ||
                                     after.rest.starts_with("(*") || after.rest.starts_with("::"))) {
    // No primary starts with a unary operator, so the generic body's first form fails at s and a
    // binary form that matches is its result ("~(m & n) | k").
    PResult<Expression> binary = binary_after_unary(s, x);
    if (binary.ok() || !binary.recoverable()) return binary;
    return expression_generic(s);
  }
  note_operand_stops(after);
  return x;
}

}  // namespace

OSTREL_RULE(Expression, expression, kFirstExpression) {
  if (kFirstOperandStart.admits(s) || kFirstGroupedOperand.admits(s)) {
    return with_fast_path<Expression>("expression_operand", s, &expression_operand_fast, &expression_generic);
  }
  if (!kFirstUnaryOperator.admits(s)) return expression_generic(s);
  return with_fast_path<Expression>("expression_unary", s, &expression_unary_fast, &expression_generic);
}

// unary_operator { attribute_instance } primary
OSTREL_CASE_RULE(Expression, ExpressionUnary, expression_unary, kFirstUnaryOperator) {
  OSTREL_TRY(op, unary_operator(s));
  OSTREL_MANY(attrs, &operand_attribute_instance);
  OSTREL_TRY(operand, operand_primary(s));
  return ok(s, ExpressionUnary(std::move(op), std::move(attrs), std::move(operand)));
}

namespace {

// Where a conditional, inside or pattern form could go on after an operand ending at s.
bool operand_may_go_on(const Span& s) {
  const std::string_view r = s.rest;
  return r.starts_with('?') || r.starts_with("&&&") || r.starts_with("inside") || r.starts_with("matches");
}

// Notes, at s, the tokens that the conditional, inside and pattern forms try there and that the loop
// does not try: the report of a failure names them as the generic body's does.
void note_operand_stops(const Span& s) {
  note_refusal(s, TriedItem::symbol("?"));
  note_refusal(s, TriedItem::symbol("&&&"));
  note_refusal(s, TriedItem::keyword("inside"));
  note_refusal(s, TriedItem::keyword("matches"));
}

// Whether p, read from s, is an expression in parentheses whose text (white space and comments after
// it included) holds no "=": the assignment form's parenthesis would hold an assignment operator.
bool group_without_assignment(const Span& s, const PResult<Primary>& p) {
  return p.node().index() == Primary::PrimaryMintypmaxExpression::index &&
         s.rest.substr(0, p.rest().offset - s.offset).find('=') == std::string_view::npos;
}

// Whether a primary is a concatenation, a system call or a task or function call by name with its
// arguments: no unary operator, "(" or "tagged" starts one, and the increment form's lvalue fails at a
// system name and stops at the concatenation's closing brace (a select after it, "{a, b}[0]", stops it
// too) or at the call's "(" (after its name and attributes), where no "++" or "--" stands. A call with
// no arguments or a method call may be a name that the lvalue reads on past the primary.
bool call_or_braces(const Primary& p) {
  using P = Primary;
  switch (p.index()) {
    case P::PrimaryConcatenation::index:
    case P::PrimaryMultipleConcatenation::index:
      return true;
    case P::FunctionSubroutineCall::index: {
      const SubroutineCall& call = p.get<P::FunctionSubroutineCall>().call;
      if (call.index() == SubroutineCall::SystemTfCall::index) return true;
      const auto* tf = call.get_if<SubroutineCall::TfCall>();
      return tf && tf->args;
    }
    default:
      return false;
  }
}

// Whether a primary is a literal or a name with its qualifier, steps and selects (a "$root", a scope, a
// class handle and member selects included): the lvalue reads such a name by the same rules.
bool literal_or_name(const Primary& p) {
  return p.index() == Primary::PrimaryLiteral::index || p.index() == Primary::PrimaryHierarchical::index;
}

// Whether a primary is a method call that a binary operator's first byte follows: the increment form's
// lvalue, which may read on past a method call only with a select or a member (a "[" or "."), stops
// where the primary does or inside it, before no "++" or "--" (the caller tests the primary's end).
bool method_call_before_operator(const PResult<Primary>& p) {
  const auto* call = p.node().get_if<Primary::FunctionSubroutineCall>();
  return call && call->call.index() == SubroutineCall::MethodCall::index &&
         kFirstBinaryOperator.admits(p.rest());
}

// The first of the unary, increment, assignment, tagged and primary forms that matches at s, where the
// primary there is a literal or a name (literal_or_name) and neither "++", "--", "(*" nor "::" follows
// it: no unary operator, "++", "--", "(" or "tagged" starts a literal or a name, and the increment
// form's lvalue reads no further than the primary's qualifier, name and selects (the same rules at the
// same place; a class scope with parameters, which the lvalue cannot read, stops it sooner), after
// which it needs one of those. So too where the primary is a parenthesis without "="
// (group_without_assignment): the assignment form needs an assignment operator in it, and neither an
// lvalue nor any other of the forms starts with "(". So too where it is a call or a concatenation
// (call_or_braces), or a method call that an operator follows (method_call_before_operator), and no
// "++", "--" or "(*" follows it. Absent elsewhere, p left as it was; where
// present, its node is taken from p.
Opt<PResult<Expression>> plain_operand(Span s, PResult<Primary>& p) {
  if (!p.ok() || !(literal_or_name(p.node()) || call_or_braces(p.node()) || group_without_assignment(s, p) ||
                   method_call_before_operator(p)))
    return {};
  const std::string_view t = p.rest().rest;
  if (t.starts_with("++") || t.starts_with("--") || t.starts_with("(*") || t.starts_with("::")) return {};
  return PResult<Expression>(p.rest(), Expression(Expression::Primary{}, p.take_node()));
}

// The left operand of a binary form at s, whose record refuses the binary form there, taken without
// the conditional and inside forms: where no "?", "&&&", "inside" or "matches" follows the primary
// at s nor the first of the unary, increment, assignment, tagged and primary forms that matches, no
// conditional, inside or pattern form can match at s under any guard flags, so the expression there
// is the primary before a "," ")" ... (the fast path's), or else that first form. Absent where that
// does not hold, where the first form is a tagged member (see below) or nothing matches: the generic
// path decides then. p is the primary at s, read by the caller: no form of a primary tests the binary
// form's guard where it starts, so the primary is the same whether that guard is set at s or not.
Opt<PResult<Expression>> binary_operand(Span s, PResult<Primary>&& p) {
  using U = Expression;
  // Where an expression's end follows the primary, it is the fast path's primary.
  if (!p.ok() && !p.recoverable()) return PResult<U>(p.take_failure());
  if (p.ok() && at_operand_end(p.rest())) return PResult<U>(p.rest(), U(U::Primary{}, p.take_node()));
  Opt<PResult<U>> first = plain_operand(s, p);
  if (!first) {
    Choice<U> c(s);
    const bool decided =
        c.alt_union(&expression_unary) || c.alt<U::IncOrDecExpression>(&inc_or_dec_expression) ||
        c.alt_union(&expression_operator_assignment) ||
        c.alt<U::TaggedUnionExpression>(&tagged_union_expression) || c.alt<U::Primary>(&primary);
    if (!decided) return {};
    first.emplace(c.done());
  }
  PResult<U> r = std::move(*first);
  if (!r.ok()) return r;
  // A tagged member's value is a whole expression, which may take a "?" that a conditional's predicate
  // (whose tagged form ends before it) leaves to the conditional.
  if (r.node().index() == U::TaggedUnionExpression::index) return {};
  if (operand_may_go_on(r.rest())) return {};
  if (r.node().index() != U::Primary::index && p.ok() && operand_may_go_on(p.rest())) return {};
  note_operand_stops(r.rest());
  return r;
}

// The left operand of a binary form at s where the caller has read the unary form r there (binary_operand
// gives it then: no primary starts with a unary operator, so the unary form is the first to match), under
// the same test of what may follow it.
Opt<PResult<Expression>> given_operand(PResult<Expression>&& r) {
  if (!r.ok() || operand_may_go_on(r.rest())) return {};
  note_operand_stops(r.rest());
  return std::move(r);
}

// The stack that a link of a binary chain takes in the generic body (expression, expression_binary and
// their memo frames): the loop meets the depth limit about where that recursion does.
constexpr uintptr_t kBinaryLinkBytes = 512;

// expression binary_operator { attribute_instance } expression, as the generic body gives it: a chain
// operand op operand op ... nests to the right. The loop takes a link at a time: the first operand
// under the rule's record (the binary form refused), each later place first as the fast path's primary,
// then as the operand of a further link under a record refusing the binary form there. Where a link's
// operator is missing, its operand is the whole right side: no conditional or inside form can take it
// further (binary_operand), so the expression there gives that operand too. Where the generic path is
// needed for a right side it is called there; a failure of the first link is left to the generic body,
// whose report it is. Each operand's primary is read once, as the fast path's primary where an
// expression's end follows it and else as the link's left operand; `first`, where given, is the primary
// at s that the caller read, and `first_operand` the unary form there.
PResult<ExpressionBinary> binary_chain_from(Span s, PResult<Primary>* first,
                                            PResult<Expression>* first_operand) {
  using U = Expression;
  auto generic = [&] { return binary_form<ExpressionBinary>(s, &expression, &binary_operator, &expression); };
  // The tree is built as the chain is read: each link's node goes into the right side of the link
  // before it, which stays empty (`hole`) until then, so that no list of links is kept and no node is
  // moved again. `before` is the right side that holds the last link, taken back where that link has
  // no right side.
  Opt<ExpressionBinary> head;
  U* hole = nullptr;
  U* before = nullptr;
  Span after_last_left = s;
  size_t links = 0;
  const ParserState& st = parser_state();
  Span at = s;
  Opt<U> right;
  for (;;) {
    Span here = at;
    Opt<PResult<U>> operand;
    if (links) {
      if (loop_exhausted(st, links, kBinaryLinkBytes)) return too_deep(at);
      PResult<Primary> p = operand_primary(at);
      if (!p.ok() && !p.recoverable()) return p.take_failure();
      if (p.ok() && at_operand_end(p.rest())) {
        at = p.rest();
        right.emplace(U::Primary{}, p.take_node());
        break;
      }
      here.info.clear();
      here.info.position = here.position();
      here.info.set(guard_slot::expression_binary);
      operand = binary_operand(here, std::move(p));
    } else if (first_operand) {
      operand = given_operand(std::move(*first_operand));
    } else {
      operand = binary_operand(here, first ? std::move(*first) : operand_primary(here));
    }
    if (!operand) {
      if (!links) return generic();
      PResult<U> r = expression(at);
      if (r.ok()) {
        at = r.rest();
        right.emplace(r.take_node());
        break;
      }
      if (!r.recoverable()) return r.take_failure();
      // No expression here: the link before has no right side, so its operand is the right side of the
      // one before it.
      if (links == 1) return generic();
      right.emplace(std::move(before->mut<U::ExpressionBinary>().left));
      hole = before;
      at = after_last_left;
      break;
    }
    if (!operand->ok()) return operand->take_failure();
    Span after_left = operand->rest();
    auto op = binary_operator(after_left);
    if (!op.ok()) {
      if (!op.recoverable()) return op.take_failure();
      if (!links) return generic();
      right.emplace(operand->take_node());
      at = after_left;
      break;
    }
    Span next = op.rest();
    Vec<AttributeInstance> attrs;
    if (Failure f; !many_part(next, attrs, &operand_attribute_instance, f)) return f;
    if (!links) {
      head.emplace(operand->take_node(), op.take_node(), std::move(attrs), U(ostrel::detail::NoCase{}));
      hole = &head->right;
    } else {
      *hole = U(U::ExpressionBinary{}, ExpressionBinary(operand->take_node(), op.take_node(),
                                                        std::move(attrs), U(ostrel::detail::NoCase{})));
      before = hole;
      hole = &hole->mut<U::ExpressionBinary>().right;
    }
    after_last_left = after_left;
    ++links;
    at = next;
  }
  *hole = std::move(*right);
  return ok(at, std::move(*head));
}

PResult<ExpressionBinary> binary_chain(Span s) { return binary_chain_from(s, nullptr, nullptr); }

// expression_binary at s, where p is the primary there, without the rule's memo entry (a binary form
// is asked for once at a place): the chain from p under the rule's guard.
PResult<Expression> binary_after_primary(Span s, PResult<Primary>& p) {
  using U = Expression;
  PResult<ExpressionBinary> r = guarded_in_place<ExpressionBinary>(
      s, guard_slot::expression_binary, [&](Span t) { return binary_chain_from(t, &p, nullptr); });
  if (!r.ok()) return r.take_failure();
  return PResult<U>(r.rest(), U(U::ExpressionBinary{}, r.take_node()));
}

// expression_binary at s, where x is the unary form read there, without the rule's memo entry: the chain
// from x under the rule's guard.
PResult<Expression> binary_after_unary(Span s, PResult<Expression>& x) {
  using U = Expression;
  PResult<ExpressionBinary> r = guarded_in_place<ExpressionBinary>(
      s, guard_slot::expression_binary, [&](Span t) { return binary_chain_from(t, nullptr, &x); });
  if (!r.ok()) return r.take_failure();
  return PResult<U>(r.rest(), U(U::ExpressionBinary{}, r.take_node()));
}

// Whether an operand ending at s is the end of every expression form there: a ",", "(", ")", ";",
// "]", "}" or ":" (not "(*" nor "::") or the end of the text follows, as after the fast path's primary.
bool at_operand_end(const Span& s) {
  const std::string_view r = s.rest;
  return r.empty() || (kAfterFastPrimary.has(static_cast<unsigned char>(r[0])) && !r.starts_with("(*") &&
                       !r.starts_with("::"));
}

// Where a reserved word that no expression form takes after an operand follows s ("or", "iff",
// "else", "dist", ...): all but "inside" and "matches".
bool at_closing_word(const Span& s) {
  const std::string_view word = leading_keyword(s);
  return !word.empty() && word != "inside" && word != "matches";
}

// Whether a primary is a literal, a name with its steps and selects, a call, a concatenation or an
// expression in parentheses: where it is followed by "?" or "inside", the increment form's lvalue, if
// it reads at all, stops where the primary does or inside it, before no "++" or "--" (a name's selects
// and steps, a call's "(", a concatenation's closing brace), and the parenthesis of an assignment form
// holds an assignment operator, which no parenthesised expression holds.
bool takes_operand_forms(const Primary& p) {
  using P = Primary;
  switch (p.index()) {
    case P::PrimaryLiteral::index:
    case P::PrimaryHierarchical::index:
    case P::FunctionSubroutineCall::index:
    case P::CallSelect::index:
    case P::PrimaryConcatenation::index:
    case P::PrimaryMultipleConcatenation::index:
    case P::PrimaryMintypmaxExpression::index:
      return true;
    default:
      return false;
  }
}

// The conditional form P ? A : B at s, where the primary p there (takes_operand_forms) has "?" after it and
// neither the conditional form's guard nor its predicate's is set at s, and B ends an expression
// (at_operand_end). The predicate is P alone: its binary form needs an operator after P, its inside and
// pattern forms "inside" or "matches", its increment form "++" or "--" after its lvalue, its assignment
// form an assignment operator in the parenthesis, and no other form starts with what P starts with. At s the
// fast path's primary fails ("?" follows), and the binary form takes this conditional as its left operand
// (its own guard refuses the binary form there, whatever the flag at s) and then finds no operator after B:
// the conditional form is the first to match, whichever way the binary guard stands. Elsewhere the generic
// body decides.
PResult<Expression> conditional_after_operand(Span s, PResult<Primary>& p) {
  using U = Expression;
  if (read_guard_flag(s, guard_slot::conditional_expression) ||
      read_guard_flag(s, guard_slot::cond_predicate_ternary)) {
    return expression_generic(s);
  }
  auto question = symbol(p.rest(), "?");
  if (!question.ok()) return question.recoverable() ? expression_generic(s) : question.take_failure();
  Span t = question.rest();
  Vec<AttributeInstance> attrs;
  if (Failure f; !many_part(t, attrs, &operand_attribute_instance, f)) return f;
  auto if_true = expression(t);
  if (!if_true.ok()) return if_true.recoverable() ? expression_generic(s) : if_true.take_failure();
  auto colon = symbol(if_true.rest(), ":");
  if (!colon.ok()) return colon.recoverable() ? expression_generic(s) : colon.take_failure();
  auto if_false = expression(colon.rest());
  if (!if_false.ok()) return if_false.recoverable() ? expression_generic(s) : if_false.take_failure();
  const Span end = if_false.rest();
  if (!at_operand_end(end)) return expression_generic(s);
  if (auto op = binary_operator(end); !op.ok() && !op.recoverable()) return op.take_failure();
  using I = ExpressionOrCondPattern;
  CondPredicate predicate(List<Symbol, I>{I(I::Expression{}, U(U::Primary{}, p.take_node())), {}});
  return ok(end, U(U::ConditionalExpression{},
                   ConditionalExpression(std::move(predicate), question.take_node(), std::move(attrs),
                                         if_true.take_node(), colon.take_node(), if_false.take_node())));
}

// The inside form P inside { ... } [ inside { ... } ... ] at s, where the primary p there
// (takes_operand_forms) has "inside" after it, the inside form's guard is not set at s, and an expression's
// end follows (at_operand_end). The fast path's primary fails ("inside" follows); the binary form's left
// operand is this inside form (its conditional form finds no "?" after it), after which no operator follows;
// the conditional form's predicate is this inside form too, with no "?" after it; the inside form's operand
// is P (with the inside form refused there, the binary and conditional forms find no operator or "?" after
// P). The result does not depend on the binary or conditional guard at s.
PResult<Expression> inside_after_operand(Span s, PResult<Primary>& p) {
  using U = Expression;
  if (read_guard_flag(s, guard_slot::inside_expression)) return expression_generic(s);
  auto word = keyword(p.rest(), "inside");
  if (!word.ok()) return word.recoverable() ? expression_generic(s) : word.take_failure();
  auto ranges = brace(word.rest(), &open_range_list);
  if (!ranges.ok()) return ranges.recoverable() ? expression_generic(s) : ranges.take_failure();
  Span end = ranges.rest();
  InsideExpression whole(U(U::Primary{}, p.take_node()), word.take_node(), ranges.take_node());
  for (;;) {
    auto more = inside_part(end);
    if (!more.ok()) {
      if (!more.recoverable()) return more.take_failure();
      break;
    }
    end = more.rest();
    Tuple<Keyword, Brace<OpenRangeList>> part = more.take_node();
    whole =
        InsideExpression(U(U::InsideExpression{}, std::move(whole)), std::move(part._0), std::move(part._1));
  }
  if (!at_operand_end(end)) return expression_generic(s);
  if (auto op = binary_operator(end); !op.ok() && !op.recoverable()) return op.take_failure();
  note_operand_stops(end);
  return ok(end, U(U::InsideExpression{}, std::move(whole)));
}

// The binary form after the primary p at s, or the generic body where that fails and may be tried
// around; one named result, so that it is built in the caller's place.
PResult<Expression> binary_or_generic(const Span& s, PResult<Primary>& p) {
  PResult<Expression> binary = binary_after_primary(s, p);
  if (!binary.ok() && binary.recoverable()) binary = expression_generic(s);
  return binary;
}

// The expression at s where a name, a literal, a parenthesis, a brace or a "$" starts there. A primary
// that an expression's end follows is the expression (the generic body's first form); so is a primary
// that a reserved word no form takes follows, or a primary (takes_operand_forms) that a "{" follows (the
// count of a replication, "{4{w}}"): the binary form needs an operator after its left
// operand, the conditional form "?", "&&&" or "matches" after its predicate, the inside form "inside",
// the increment form "++" or "--" after an lvalue that the primary holds, the assignment form an
// assignment operator in the parenthesis, and no other form starts there. A primary (takes_operand_forms)
// with "?" or "inside" after it is the conditional or inside form (conditional_after_operand,
// inside_after_operand); elsewhere a binary form that matches is the result, as the generic body's
// second form, and the generic body decides where it does not.
PResult<Expression> expression_operand_fast(Span s) {
  using U = Expression;
  PResult<Primary> p = operand_primary(s);
  if (!p.ok()) {
    if (!p.recoverable()) return p.take_failure();
    // At a reserved word that begins no expression, every form meets the word as its first token: the
    // name forms refuse it just after it, every other form where it starts (a guard set at s only turns
    // a form's failure into one at s), and the names' failure is the furthest.
    if (const std::string_view word = leading_keyword(s); !word.empty() && !may_begin_expression(word))
      return reserved_word_refusal(s, word.size());
    return expression_generic(s);
  }
  const Span after = p.rest();
  if (at_operand_end(after)) return ok(after, U(U::Primary{}, p.take_node()));
  if (at_closing_word(after) || (after.rest.starts_with('{') && takes_operand_forms(p.node()))) {
    if (auto op = binary_operator(after); !op.ok() && !op.recoverable()) return op.take_failure();
    note_operand_stops(after);
    return ok(after, U(U::Primary{}, p.take_node()));
  }
  if (takes_operand_forms(p.node())) {
    if (after.rest.starts_with('?')) return conditional_after_operand(s, p);
    if (after.rest.starts_with("inside")) return inside_after_operand(s, p);
  }
  return binary_or_generic(s, p);
}

}  // namespace

// expression binary_operator { attribute_instance } expression, by the loop of binary_chain.
OSTREL_GUARDED_CASE_RULE(Expression, ExpressionBinary, expression_binary, kFirstExpression) {
  return with_fast_path<ExpressionBinary>("expression_binary", s, &binary_chain, [](Span s) {
    return binary_form<ExpressionBinary>(s, &expression, &binary_operator, &expression);
  });
}

// ( operator_assignment )
OSTREL_CASE_RULE(Expression, ExpressionOperatorAssignment, expression_operator_assignment, FirstSet("(")) {
  OSTREL_TRY(assignment, paren(s, &operator_assignment));
  return ok(s, ExpressionOperatorAssignment(std::move(assignment)));
}

// tagged_union_expression ::= tagged member_identifier [ expression ]
OSTREL_RULE(TaggedUnionExpression, tagged_union_expression, FirstSet("t")) {
  OSTREL_TRY(tagged, keyword(s, "tagged"));
  OSTREL_TRY(member, identifier_as<MemberIdentifier>(s));
  OSTREL_OPT(value, &expression);
  return ok(s, TaggedUnionExpression(std::move(tagged), std::move(member), std::move(value)));
}

// inc_or_dec_expression ::= inc_or_dec_operator { attribute_instance } variable_lvalue
//                         | variable_lvalue { attribute_instance } inc_or_dec_operator
OSTREL_RULE(IncOrDecExpression, inc_or_dec_expression, kFirstHierarchical | FirstSet("+-{'")) {
  using U = IncOrDecExpression;
  Choice<U> c(s);
  if (c.alt_union(&inc_or_dec_expression_prefix)) return c.done();
  if (c.alt_union(&inc_or_dec_expression_suffix)) return c.done();
  return c.fail();
}

// inc_or_dec_operator { attribute_instance } variable_lvalue
OSTREL_CASE_RULE(IncOrDecExpression, IncOrDecExpressionPrefix, inc_or_dec_expression_prefix, FirstSet("+-")) {
  OSTREL_TRY(op, inc_or_dec_operator(s));
  OSTREL_MANY(attrs, &operand_attribute_instance);
  OSTREL_TRY(lvalue, variable_lvalue(s));
  return ok(s, IncOrDecExpressionPrefix(std::move(op), std::move(attrs), std::move(lvalue)));
}

// variable_lvalue { attribute_instance } inc_or_dec_operator
OSTREL_GUARDED_CASE_RULE(IncOrDecExpression, IncOrDecExpressionSuffix, inc_or_dec_expression_suffix,
                         kFirstHierarchical | FirstSet("{'")) {
  OSTREL_TRY(lvalue, variable_lvalue(s));
  OSTREL_MANY(attrs, &operand_attribute_instance);
  OSTREL_TRY(op, inc_or_dec_operator(s));
  return ok(s, IncOrDecExpressionSuffix(std::move(lvalue), std::move(attrs), std::move(op)));
}

// conditional_expression ::= cond_predicate ? { attribute_instance } expression : expression
OSTREL_GUARDED_RULE(ConditionalExpression, conditional_expression, kFirstExpression) {
  return conditional_form<ConditionalExpression>(s, &cond_predicate_ternary, &expression);
}

// expression_or_cond_pattern ::= expression | cond_pattern, as a predicate item: an expression or
// pattern match that ends before a "?" of its own level and before "&&&". The expression is read once,
// and is the pattern match's where "matches" and a pattern follow it. Where no expression can start,
// the body tries nothing: a failed parse that collects what it tried reports the expression there, not
// the forms of the item.
namespace {

PResult<ExpressionOrCondPattern> predicate_item_generic(Span s) {
  using U = ExpressionOrCondPattern;
  OSTREL_TRY(expr, predicate_operand(s));
  if (auto match = sequence(s, kw("matches"), &predicate_pattern); match.ok()) {
    Tuple<Keyword, Pattern> parts = match.take_node();
    return ok(match.rest(),
              U(U::CondPattern{}, CondPattern(std::move(expr), std::move(parts._0), std::move(parts._1))));
  }
  return ok(s, U(U::Expression{}, std::move(expr)));
}

// The most operands of a chain that the fast path of a predicate item reads.
constexpr size_t kMostPredicateOperands = 8;

// The predicate item at s where the binary guard is not set there and the text is a chain of plain
// primaries (is_plain_primary) joined by binary operators, none of them the "&&" of "&&&" nor followed
// by an attribute, no primary followed by "++", "--", "(*", "?", "&&&", "inside" or "matches", and the
// last one followed by a ",", "(", ")", ";", "]", "}" or ":" (not "::") or the end of the text. Then
// the item is that chain nested to the right: at each operand the binary form of a predicate operand
// takes the primary as its left operand (the inside form needs "inside" after an operand, the
// increment form "++" or "--" after the primary's name and selects, and no other form starts with a
// name or a literal), and the last operand, with no operator after it, is the primary alone; no
// "matches" follows. The refusals after the chain lie where it ends.
PResult<ExpressionOrCondPattern> predicate_item_fast(Span s) {
  using E = Expression;
  if (read_guard_flag(s, guard_slot::expression_binary)) return predicate_item_generic(s);
  struct Link {
    E left;
    BinaryOperator op;
  };
  std::vector<Link> links;
  const ParserState& st = parser_state();
  Span at = s;
  for (;;) {
    if (links.size() >= kMostPredicateOperands || loop_exhausted(st, links.size(), kBinaryLinkBytes))
      return predicate_item_generic(s);
    PResult<Primary> p = operand_primary(at);
    if (!p.ok()) return p.recoverable() ? predicate_item_generic(s) : p.take_failure();
    const std::string_view t = p.rest().rest;
    if (!is_plain_primary(p.node()) || t.starts_with("++") || t.starts_with("--") || t.starts_with("(*") ||
        t.starts_with("::") || operand_may_go_on(p.rest())) {
      return predicate_item_generic(s);
    }
    at = p.rest();
    E operand(E::Primary{}, p.take_node());
    if (t.empty() || kAfterFastPrimary.has(static_cast<unsigned char>(t[0]))) {
      note_operand_stops(at);
      while (!links.empty()) {
        Link& l = links.back();
        operand = E(E::ExpressionBinary{},
                    ExpressionBinary(std::move(l.left), std::move(l.op), {}, std::move(operand)));
        links.pop_back();
      }
      return ok(at, ExpressionOrCondPattern(ExpressionOrCondPattern::Expression{}, std::move(operand)));
    }
    auto op = predicate_binary_operator(at);
    if (!op.ok()) return op.recoverable() ? predicate_item_generic(s) : op.take_failure();
    if (op.rest().rest.starts_with("(*")) return predicate_item_generic(s);
    at = op.rest();
    links.push_back(Link{std::move(operand), op.take_node()});
  }
}

}  // namespace

OSTREL_RULE(ExpressionOrCondPattern, expression_or_cond_pattern_ternary, kFirstExpression) {
  if (!kFirstExpression.admits(s)) return fail(s, EntryKind::NoAlternative);
  if (!kFirstOperandStart.admits(s)) return predicate_item_generic(s);
  return with_fast_path<ExpressionOrCondPattern>("expression_or_cond_pattern_ternary", s,
                                                 &predicate_item_fast, &predicate_item_generic);
}

// An expression as a predicate item: the forms of expression but the conditional operator, with a
// binary form whose right operand is a predicate operand again and whose operator is not the "&&" of
// "&&&", so that the item ends before the "?" and the "&&&" that follow it. As the left operand of a
// binary form at the same place the binary form is refused, as it is in an expression: there the
// predicate is that operand alone, and the binary form takes the conditional as its right operand.
// That refusal depends on the caller, so this rule has no memo entry and tests it before the binary
// form's own entry, which holds only what does not.
OSTREL_PLAIN_RULE(Expression, predicate_operand) {
  using U = Expression;
  Choice<U> c(s);
  const bool in_binary = read_guard_flag(s, guard_slot::expression_binary);
  if (!in_binary && c.alt_union(&predicate_operand_binary)) return c.done();
  if (c.alt<U::InsideExpression>(&inside_expression)) return c.done();
  if (c.alt_union(&expression_unary)) return c.done();
  if (c.alt<U::IncOrDecExpression>(&inc_or_dec_expression)) return c.done();
  if (c.alt_union(&expression_operator_assignment)) return c.done();
  if (c.alt<U::TaggedUnionExpression>(&predicate_tagged_union_expression)) {
    return tagged_or_member_binary<&predicate_binary_operator, &predicate_operand>(s, c.done());
  }
  if (c.alt<U::Primary>(&primary)) return c.done();
  return c.fail();
}

// expression binary_operator { attribute_instance } expression, as a predicate item.
OSTREL_GUARDED_CASE_RULE(Expression, ExpressionBinary, predicate_operand_binary, kFirstExpression) {
  return binary_form<ExpressionBinary>(s, &predicate_operand, &predicate_binary_operator, &predicate_operand);
}

// tagged_union_expression ::= tagged member_identifier [ expression ], as a predicate item.
OSTREL_RULE(TaggedUnionExpression, predicate_tagged_union_expression, FirstSet("t")) {
  OSTREL_TRY(tagged, keyword(s, "tagged"));
  OSTREL_TRY(member, identifier_as<MemberIdentifier>(s));
  OSTREL_OPT(value, &predicate_operand);
  return ok(s, TaggedUnionExpression(std::move(tagged), std::move(member), std::move(value)));
}

// pattern, as the end of a predicate item: its constant expression ends before "?" and "&&&".
OSTREL_RULE(Pattern, predicate_pattern, kFirstExpression | FirstSet(".")) {
  using U = Pattern;
  Choice<U> c(s);
  if (c.alt_union(&pattern_variable)) return c.done();
  if (c.alt<U::Wildcard>(sym(".*"))) return c.done();
  if (c.alt<U::ConstantExpression>(&predicate_constant_expression)) return c.done();
  if (c.alt_union(&predicate_pattern_tagged)) return c.done();
  if (c.alt_union(&pattern_list)) return c.done();
  if (c.alt_union(&pattern_identifier_list)) return c.done();
  return c.fail();
}

// tagged member_identifier [ pattern ], as the end of a predicate item.
OSTREL_CASE_RULE(Pattern, PatternTagged, predicate_pattern_tagged, FirstSet("t")) {
  OSTREL_TRY(tagged, keyword(s, "tagged"));
  OSTREL_TRY(member, identifier_as<MemberIdentifier>(s));
  OSTREL_OPT(inner, &predicate_pattern);
  return ok(s, PatternTagged(std::move(tagged), std::move(member), std::move(inner)));
}

// A constant expression as the end of a predicate item: the forms of constant_expression but the
// conditional operator, with a binary operator that is not the "&&" of "&&&".
OSTREL_RULE(ConstantExpression, predicate_constant_expression, kFirstExpression) {
  using U = ConstantExpression;
  Choice<U> c(s);
  if (c.alt_union(&predicate_constant_expression_binary)) return c.done();
  if (c.alt_union(&constant_expression_unary)) return c.done();
  if (c.alt<U::ConstantPrimary>(&constant_primary)) return c.done();
  return c.fail();
}

// constant_expression binary_operator { attribute_instance } constant_expression, as the end of a
// predicate item.
OSTREL_GUARDED_CASE_RULE(ConstantExpression, ConstantExpressionBinary, predicate_constant_expression_binary,
                         kFirstExpression) {
  return binary_form<ConstantExpressionBinary>(s, &predicate_constant_expression, &predicate_binary_operator,
                                               &predicate_constant_expression);
}

// inside_expression ::= expression inside { open_range_list }
// A further "inside" takes the inside expression as its operand: "a inside {b} inside {c}" nests to the
// left, which the guard on the operand would refuse.
OSTREL_GUARDED_RULE(InsideExpression, inside_expression, kFirstExpression) {
  OSTREL_TRY(operand, expression(s));
  OSTREL_TRY(inside, keyword(s, "inside"));
  OSTREL_TRY(ranges, brace(s, &open_range_list));
  InsideExpression whole(std::move(operand), std::move(inside), std::move(ranges));
  for (;;) {
    auto more = inside_part(s);
    if (!more.ok()) {
      if (more.failure().status == Status::Unrecoverable) return more.take_failure();
      break;
    }
    Tuple<Keyword, Brace<OpenRangeList>> part = more.take_node();
    s = more.rest();
    whole = InsideExpression(Expression(Expression::InsideExpression{}, std::move(whole)), std::move(part._0),
                             std::move(part._1));
  }
  return ok(s, std::move(whole));
}

// An expression that is not a type reference alone, which is a data type where one may stand.
OSTREL_PLAIN_RULE(Expression, expression_not_bare_type) {
  if (auto bare = not_ahead(s, &bare_type_reference); !bare.ok()) return bare.take_failure();
  return expression(s);
}

namespace {

// The mintypmax form U at s where the expression E there has no ":" after it: the three-part form reads
// E first (its guard, set only at s, is read by no rule E calls there) and then needs ":", so the single
// expression is the result whatever that guard. The refusal of ":" lies where E ends. Elsewhere, and where
// E fails, the generic body.
template <class U, class Single, auto operand>
PResult<U> single_mintypmax(Span s, PResult<U> (*generic)(const Span&)) {
  auto e = operand(s);
  if (!e.ok()) return e.recoverable() ? generic(s) : PResult<U>(e.take_failure());
  if (e.rest().rest.starts_with(':')) return generic(s);
  note_refusal(e.rest(), TriedItem::symbol(":"));
  return PResult<U>(e.rest(), U(Single{}, e.take_node()));
}

PResult<MintypmaxExpression> mintypmax_expression_generic(const Span& s) {
  using U = MintypmaxExpression;
  Choice<U> c(s);
  if (c.alt_union(&mintypmax_expression_ternary)) return c.done();
  if (c.alt<U::Expression>(&expression)) return c.done();
  return c.fail();
}

PResult<MintypmaxExpression> mintypmax_expression_fast(const Span& s) {
  return single_mintypmax<MintypmaxExpression, MintypmaxExpression::Expression, &expression>(
      s, &mintypmax_expression_generic);
}

PResult<ConstantMintypmaxExpression> constant_mintypmax_expression_generic(const Span& s) {
  using U = ConstantMintypmaxExpression;
  Choice<U> c(s);
  if (c.alt_union(&constant_mintypmax_expression_ternary)) return c.done();
  if (c.alt<U::ConstantExpression>(&constant_expression)) return c.done();
  return c.fail();
}

PResult<ConstantMintypmaxExpression> constant_mintypmax_expression_fast(const Span& s) {
  return single_mintypmax<ConstantMintypmaxExpression, ConstantMintypmaxExpression::ConstantExpression,
                          &constant_expression>(s, &constant_mintypmax_expression_generic);
}

}  // namespace

// mintypmax_expression ::= expression | expression : expression : expression
OSTREL_RULE(MintypmaxExpression, mintypmax_expression, kFirstExpression) {
  return with_fast_path<MintypmaxExpression>("mintypmax_expression", s, &mintypmax_expression_fast,
                                             &mintypmax_expression_generic);
}

// param_expression ::= mintypmax_expression | data_type | $
// A type reference alone is the data type.
// An expression that "," or ")" follows is taken as one, type names included. Elsewhere it may be the
// name of a parameterised class type cut short (the "C" of "C #(8)"): then the data type at the same
// place is taken where it reads further, and the expression kept where it does not.
OSTREL_RULE(ParamExpression, param_expression, kFirstExpression) {
  using U = ParamExpression;
  Choice<U> c(s);
  if (c.alt<U::DataType>(&bare_type_reference)) return c.done();
  if (c.alt<U::MintypmaxExpression>(&parameter_value_expression)) return c.done();
  if (c.alt<U::DataType>(&data_type_past<&mintypmax_expression>)) return c.done();
  if (c.alt<U::MintypmaxExpression>(&mintypmax_expression)) return c.done();
  if (c.alt<U::Dollar>(sym("$"))) return c.done();
  return c.fail();
}

// ---------------------------------------------------------------------------------------------------
// Constant expressions

// constant_expression ::= constant_primary
//   | unary_operator { attribute_instance } constant_primary
//   | constant_expression binary_operator { attribute_instance } constant_expression
//   | constant_expression ? { attribute_instance } constant_expression : constant_expression
// Simulators also take an inside expression among constant expressions: every constant expression read
// takes the "inside" parts that follow it (constant_inside_tail), so an operand of the binary and
// conditional forms does too, as the general inside expression is their operand.
namespace {

// x, then each "inside" { open_range_list } that follows it, each further one taking the whole before it
// as its operand, as the general inside expression nests. Where no "inside" follows, x as it is.
PResult<ConstantExpression> constant_inside_tail(PResult<ConstantExpression>&& x) {
  using U = ConstantExpression;
  while (x.ok() && x.rest().rest.starts_with("inside")) {
    auto part = inside_part(x.rest());
    if (!part.ok()) {
      if (!part.recoverable()) return part.take_failure();
      break;
    }
    Tuple<Keyword, Brace<OpenRangeList>> inside = part.take_node();
    x = PResult<U>(part.rest(),
                   U(U::Inside{}, Tuple<U, Keyword, Symbol, OpenRangeList, Symbol>{
                                      x.take_node(), std::move(inside._0), std::move(inside._1.open),
                                      std::move(inside._1.inner), std::move(inside._1.close)}));
  }
  return x;
}

PResult<ConstantExpression> constant_expression_choice(Span s) {
  using U = ConstantExpression;
  Choice<U> c(s);
  if (c.alt_union(&constant_expression_binary)) return c.done();
  if (c.alt_union(&constant_expression_ternary)) return c.done();
  if (c.alt_union(&constant_expression_unary)) return c.done();
  if (c.alt<U::ConstantPrimary>(&constant_primary)) return c.done();
  return c.fail();
}

PResult<ConstantExpression> constant_expression_generic(Span s) {
  return constant_inside_tail(constant_expression_choice(s));
}

// The generic body at s with neither guard flag of the binary and conditional forms set there: both
// forms' left operand is refused the form itself, so with X the unary form or else the primary at s,
// the conditional form's left operand is X, and the binary form's is L: X ? ... : ... where that
// follows, else X. The binary form L op R wins; where it fails, the conditional form under its own
// flag gives L again (its left operand, X op ..., fails where "?" follows X, and is X where L is), so
// the result is L. Where X fails, every form fails: the generic body gives that failure and its report.
// The rule has read both flags before it calls this.
PResult<ConstantExpression> constant_expression_fast(Span s) {
  using U = ConstantExpression;
  PResult<U> x = constant_expression_unary(s);
  if (!x.ok() && x.recoverable()) {
    auto p = constant_primary(s);
    if (!p.ok()) return p.recoverable() ? constant_expression_generic(s) : p.take_failure();
    x = PResult<U>(p.rest(), U(U::ConstantPrimary{}, p.take_node()));
  } else if (!x.ok()) {
    return x;
  }
  // Each form's left operand is a constant expression whose body gives X, and it takes the "inside" parts
  // after X.
  PResult<U> left = constant_inside_tail(std::move(x));
  if (!left.ok()) return left;
  if (auto question = symbol(left.rest(), "?"); question.ok()) {
    Span t = question.rest();
    Vec<AttributeInstance> attrs;
    if (Failure f; !many_part(t, attrs, &operand_attribute_instance, f)) return f;
    auto if_true = constant_expression(t);
    if (!if_true.ok()) {
      if (!if_true.recoverable()) return if_true.take_failure();
    } else if (auto colon = symbol(if_true.rest(), ":"); !colon.ok()) {
      if (!colon.recoverable()) return colon.take_failure();
    } else if (auto if_false = constant_expression(colon.rest()); !if_false.ok()) {
      if (!if_false.recoverable()) return if_false.take_failure();
    } else {
      left = PResult<U>(
          if_false.rest(),
          U(U::ConstantExpressionTernary{},
            ConstantExpressionTernary(left.take_node(), question.take_node(), std::move(attrs),
                                      if_true.take_node(), colon.take_node(), if_false.take_node())));
    }
  } else if (!question.recoverable()) {
    return question.take_failure();
  }
  Span after = left.rest();
  auto op = binary_operator(after);
  if (!op.ok()) {
    if (!op.recoverable()) return op.take_failure();
    return left;
  }
  Span next = op.rest();
  Vec<AttributeInstance> attrs;
  if (Failure f; !many_part(next, attrs, &operand_attribute_instance, f)) return f;
  auto right = constant_expression(next);
  if (!right.ok()) {
    if (!right.recoverable()) return right.take_failure();
    return left;
  }
  return ok(right.rest(),
            U(U::ConstantExpressionBinary{}, ConstantExpressionBinary(left.take_node(), op.take_node(),
                                                                      std::move(attrs), right.take_node())));
}

}  // namespace

OSTREL_RULE(ConstantExpression, constant_expression, kFirstExpression) {
  // Both flags are read whichever body runs: the result depends on them.
  const bool binary_refused = read_guard_flag(s, guard_slot::constant_expression_binary);
  const bool ternary_refused = read_guard_flag(s, guard_slot::constant_expression_ternary);
  if (binary_refused || ternary_refused) return constant_expression_generic(s);
  return with_fast_path<ConstantExpression>("constant_expression", s, &constant_expression_fast,
                                            &constant_expression_generic);
}

// constant_expression binary_operator { attribute_instance } constant_expression
OSTREL_GUARDED_CASE_RULE(ConstantExpression, ConstantExpressionBinary, constant_expression_binary,
                         kFirstExpression) {
  return binary_form<ConstantExpressionBinary>(s, &constant_expression, &binary_operator,
                                               &constant_expression);
}

// constant_expression ? { attribute_instance } constant_expression : constant_expression
OSTREL_GUARDED_CASE_RULE(ConstantExpression, ConstantExpressionTernary, constant_expression_ternary,
                         kFirstExpression) {
  return conditional_form<ConstantExpressionTernary>(s, &constant_expression, &constant_expression);
}

// unary_operator { attribute_instance } constant_primary
OSTREL_CASE_RULE(ConstantExpression, ConstantExpressionUnary, constant_expression_unary,
                 kFirstUnaryOperator) {
  OSTREL_TRY(op, unary_operator(s));
  OSTREL_MANY(attrs, &operand_attribute_instance);
  OSTREL_TRY(operand, constant_primary(s));
  return ok(s, ConstantExpressionUnary(std::move(op), std::move(attrs), std::move(operand)));
}

// constant_mintypmax_expression ::= constant_expression
//                                 | constant_expression : constant_expression : constant_expression
OSTREL_RULE(ConstantMintypmaxExpression, constant_mintypmax_expression, kFirstExpression) {
  return with_fast_path<ConstantMintypmaxExpression>("constant_mintypmax_expression", s,
                                                     &constant_mintypmax_expression_fast,
                                                     &constant_mintypmax_expression_generic);
}

// constant_expression : constant_expression : constant_expression
OSTREL_GUARDED_CASE_RULE(ConstantMintypmaxExpression, ConstantMintypmaxExpressionTernary,
                         constant_mintypmax_expression_ternary, kFirstExpression) {
  return mintypmax_form<ConstantMintypmaxExpressionTernary>(s, &constant_expression);
}

// constant_param_expression ::= constant_mintypmax_expression | data_type | $
// As in param_expression: an expression that ends the value is taken as one; elsewhere a data type that
// reads further than the expression ("t []", "c #(8)") is the data type.
OSTREL_RULE(ConstantParamExpression, constant_param_expression) {
  using U = ConstantParamExpression;
  Choice<U> c(s);
  if (c.alt<U::ConstantMintypmaxExpression>(&constant_parameter_value_expression)) return c.done();
  if (c.alt<U::DataType>(&data_type_past<&constant_mintypmax_expression>)) return c.done();
  if (c.alt<U::ConstantMintypmaxExpression>(&constant_mintypmax_expression)) return c.done();
  if (c.alt<U::DataType>(&data_type)) return c.done();
  if (c.alt<U::Dollar>(sym("$"))) return c.done();
  return c.fail();
}

// ---------------------------------------------------------------------------------------------------
// Ranges: the range forms come before a bare expression, so that a:b is one range.

// constant_range_expression ::= constant_expression | constant_part_select_range
OSTREL_RULE(ConstantRangeExpression, constant_range_expression, kFirstExpression) {
  using U = ConstantRangeExpression;
  Choice<U> c(s);
  if (c.alt<U::ConstantPartSelectRange>(&constant_part_select_range)) return c.done();
  if (c.alt<U::ConstantExpression>(&constant_expression)) return c.done();
  return c.fail();
}

// constant_part_select_range ::= constant_range | constant_indexed_range
OSTREL_RULE(ConstantPartSelectRange, constant_part_select_range, kFirstExpression) {
  using U = ConstantPartSelectRange;
  Choice<U> c(s);
  if (c.alt<U::ConstantRange>(&constant_range)) return c.done();
  if (c.alt<U::ConstantIndexedRange>(&constant_indexed_range)) return c.done();
  return c.fail();
}

// constant_range ::= constant_expression : constant_expression
OSTREL_GUARDED_RULE(ConstantRange, constant_range, kFirstExpression) {
  OSTREL_TRY(left, constant_bound(s));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(right, constant_bound(s));
  return ok(s, ConstantRange(std::move(left), std::move(colon), std::move(right)));
}

// constant_indexed_range ::= constant_expression +: constant_expression
//                          | constant_expression -: constant_expression
OSTREL_GUARDED_RULE(ConstantIndexedRange, constant_indexed_range, kFirstExpression) {
  OSTREL_TRY(base, constant_expression(s));
  OSTREL_TRY(op, indexed_range_operator(s));
  OSTREL_TRY(width, constant_expression(s));
  return ok(s, ConstantIndexedRange(std::move(base), std::move(op), std::move(width)));
}

// value_range ::= expression | [ expression : expression ]
OSTREL_RULE(ValueRange, value_range, kFirstExpression | FirstSet("[")) {
  using U = ValueRange;
  Choice<U> c(s);
  if (c.alt_union(&value_range_binary)) return c.done();
  if (c.alt<U::Expression>(&expression)) return c.done();
  return c.fail();
}

// [ expression : expression ]
OSTREL_CASE_RULE(ValueRange, ValueRangeBinary, value_range_binary, FirstSet("[")) {
  OSTREL_TRY(range, bracket(s, &expression_colon_expression));
  return ok(s, ValueRangeBinary(std::move(range)));
}

// part_select_range ::= constant_range | indexed_range
// A colon range over constant expressions wins over an indexed range over a general one. A colon range
// over general expressions comes last: it takes only the bounds no constant expression reads, such as
// the "$" of a queue slice (q[1:$], q[$-1:$]).
OSTREL_RULE(PartSelectRange, part_select_range, kFirstExpression) {
  using U = PartSelectRange;
  Choice<U> c(s);
  if (c.alt<U::ConstantRange>(&constant_range)) return c.done();
  if (c.alt<U::IndexedRange>(&indexed_range)) return c.done();
  if (c.alt<U::ExpressionRange>(&expression_colon_expression)) return c.done();
  return c.fail();
}

// indexed_range ::= expression +: constant_expression | expression -: constant_expression
OSTREL_GUARDED_RULE(IndexedRange, indexed_range, kFirstExpression) {
  OSTREL_TRY(base, expression(s));
  OSTREL_TRY(op, indexed_range_operator(s));
  OSTREL_TRY(width, constant_expression(s));
  return ok(s, IndexedRange(std::move(base), std::move(op), std::move(width)));
}

// genvar_expression ::= constant_expression
OSTREL_RULE(GenvarExpression, genvar_expression, kFirstExpression) {
  OSTREL_TRY(value, constant_expression(s));
  return ok(s, GenvarExpression(std::move(value)));
}

// ---------------------------------------------------------------------------------------------------
// Module-path expressions

// module_path_expression ::= module_path_primary | unary_module_path_operator { attribute_instance }
//     module_path_primary | module_path_expression binary_module_path_operator { attribute_instance }
//     module_path_expression | module_path_conditional_expression
OSTREL_RULE(ModulePathExpression, module_path_expression) {
  using U = ModulePathExpression;
  Choice<U> c(s);
  if (c.alt_union(&module_path_expression_binary)) return c.done();
  if (c.alt<U::ModulePathConditionalExpression>(&module_path_conditional_expression)) return c.done();
  if (c.alt<U::ModulePathPrimary>(&module_path_primary)) return c.done();
  if (c.alt_union(&module_path_expression_unary)) return c.done();
  return c.fail();
}

// module_path_expression binary_module_path_operator { attribute_instance } module_path_expression
OSTREL_GUARDED_CASE_RULE(ModulePathExpression, ModulePathExpressionBinary, module_path_expression_binary) {
  return binary_form<ModulePathExpressionBinary>(s, &module_path_expression, &binary_module_path_operator,
                                                 &module_path_expression);
}

// module_path_conditional_expression ::= module_path_expression ? { attribute_instance }
//     module_path_expression : module_path_expression
// The predicate ends before the "?" ("a | b ? c : d"), as a conditional expression's does.
OSTREL_GUARDED_RULE(ModulePathConditionalExpression, module_path_conditional_expression) {
  return conditional_form<ModulePathConditionalExpression>(s, &module_path_predicate,
                                                           &module_path_expression);
}

// A module path expression as a conditional's predicate: its forms but the conditional, with a binary
// form whose right operand is a predicate again, so that it ends before the "?". As the left operand of
// a binary form at the same place the binary form is refused, as in module_path_expression: there the
// binary form takes the conditional as its right operand. That refusal depends on the caller, so this
// rule has no memo entry.
OSTREL_PLAIN_RULE(ModulePathExpression, module_path_predicate) {
  using U = ModulePathExpression;
  Choice<U> c(s);
  const bool in_binary = read_guard_flag(s, guard_slot::module_path_expression_binary);
  if (!in_binary && c.alt_union(&module_path_predicate_binary)) return c.done();
  if (c.alt<U::ModulePathPrimary>(&module_path_primary)) return c.done();
  if (c.alt_union(&module_path_expression_unary)) return c.done();
  return c.fail();
}

// module_path_expression binary_module_path_operator { attribute_instance } module_path_expression, as a
// conditional's predicate.
OSTREL_GUARDED_CASE_RULE(ModulePathExpression, ModulePathExpressionBinary, module_path_predicate_binary) {
  return binary_form<ModulePathExpressionBinary>(s, &module_path_predicate, &binary_module_path_operator,
                                                 &module_path_predicate);
}

// module_path_mintypmax_expression ::= module_path_expression
//     | module_path_expression : module_path_expression : module_path_expression
OSTREL_RULE(ModulePathMintypmaxExpression, module_path_mintypmax_expression) {
  using U = ModulePathMintypmaxExpression;
  Choice<U> c(s);
  if (c.alt_union(&module_path_mintypmax_expression_ternary)) return c.done();
  if (c.alt<U::ModulePathExpression>(&module_path_expression)) return c.done();
  return c.fail();
}

}  // namespace ostrel::parser
