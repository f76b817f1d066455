// Constraints: declarations, blocks and their items, solve-before lists, constraint expressions and
// sets, prototypes, out-of-class declarations, identifier lists, and distribution lists.
#include "behavioral_statements/looping_statements.hpp"
#include "declarations/plain_value_ranges.hpp"
#include "expressions/name_primary.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "framework/shapes.hpp"
#include "general/first_sets.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// "{" { item } "}" as a part function: an item that does not parse ends the run, and the "}" then
// fails at its start.
template <class F>
constexpr auto braced_run(F fn) {
  return [fn](Span s) { return brace(s, [fn](Span s) { return zero_or_more(s, fn); }); };
}

// An expression whose last operand is "-> { ... }", taken apart: the expression before the "->", the
// "->", and the offset of the "{", where a constraint set may begin.
struct ImplicationIntoBraces {
  Expression left;
  Symbol arrow;
  uint64_t braces = 0;
};

// The offset of the "{" of a primary that is empty braces or a concatenation without a select; 0 where
// it is neither (no brace stands at offset 0 after an expression).
uint64_t brace_offset(const Expression& e) {
  const Primary* primary = e.get_if<Expression::Primary>();
  if (!primary) return 0;
  if (const auto* empty = primary->get_if<Primary::EmptyUnpackedArrayConcatenation>())
    return empty->open.loc.offset;
  if (const auto* concat = primary->get_if<Primary::PrimaryConcatenation>(); concat && !concat->range) {
    return concat->concatenation.items.open.loc.offset;
  }
  return 0;
}

// The "-> { ... }" at the end of e, followed down its last operands: the right operand of a binary
// operator, the false branch of a conditional, the operand of a tagged union member. e's text starts at
// `start`. The operators that nest to the right keep their shape without the implication: in
// "c ? a : b -> { }" the condition is "c ? a : b".
// The implication of `inner` with its condition made the last operand of an outer expression by `wrap`.
template <class F>
Opt<ImplicationIntoBraces> wrapped(Opt<ImplicationIntoBraces> inner, F wrap) {
  if (!inner) return none;
  return ImplicationIntoBraces{wrap(inner->left), inner->arrow, inner->braces};
}

Opt<ImplicationIntoBraces> implication_into_braces(const Expression& e, const Span& start) {
  if (const ExpressionBinary* binary = e.get_if<Expression::ExpressionBinary>()) {
    const Locate& op = binary->op.op.loc;
    if (const uint64_t braces = brace_offset(binary->right); braces != 0) {
      if (!binary->attrs.empty() || start.rest.substr(op.offset - start.offset, op.len) != "->") return none;
      return ImplicationIntoBraces{binary->left, binary->op.op, braces};
    }
    return wrapped(implication_into_braces(binary->right, start), [binary](const Expression& left) {
      return Expression(Expression::ExpressionBinary{},
                        ExpressionBinary(binary->left, binary->op, binary->attrs, left));
    });
  }
  if (const ConditionalExpression* cond = e.get_if<Expression::ConditionalExpression>()) {
    return wrapped(implication_into_braces(cond->if_false, start), [cond](const Expression& left) {
      return Expression(Expression::ConditionalExpression{},
                        ConditionalExpression(cond->predicate, cond->question, cond->attrs, cond->if_true,
                                              cond->colon, left));
    });
  }
  if (const TaggedUnionExpression* tagged = e.get_if<Expression::TaggedUnionExpression>();
      tagged && tagged->expr) {
    return wrapped(implication_into_braces(*tagged->expr, start), [tagged](const Expression& left) {
      return Expression(Expression::TaggedUnionExpression{},
                        TaggedUnionExpression(tagged->tagged, tagged->member, left));
    });
  }
  return none;
}

// The value range at s where it is a plain operand or a bracket of two (plain_value_ranges.hpp), as
// value_range gives it. Absent elsewhere.
Opt<PResult<ValueRange>> plain_value_range(const Span& s) {
  using U = ValueRange;
  if (Opt<PResult<Bracket<Tuple<Expression, Symbol, Expression>>>> range =
          plain_bracket_range<Expression>(s)) {
    const Span end = range->rest();
    return PResult<U>(end, U(U::ValueRangeBinary{}, ValueRangeBinary(range->take_node())));
  }
  Opt<PResult<Expression>> expr = plain_range_operand(s);
  if (!expr) return {};
  const Span end = expr->rest();
  return PResult<U>(end, U(U::Expression{}, expr->take_node()));
}

}  // namespace

// constraint_declaration ::= [ static ] constraint constraint_identifier constraint_block
namespace {

// The constraint's name: a simple one made at once (simple_identifier_token gives what identifier
// gives there), without the identifier rule's memo entry, where `plain`; any other by the rule.
PResult<ConstraintIdentifier> constraint_name(const Span& s, bool plain) {
  if (plain) {
    if (PResult<Identifier> id = simple_identifier_token(s); id.ok()) {
      const Span end = id.rest();
      return ok(end, ConstraintIdentifier(id.take_node()));
    }
  }
  return identifier_as<ConstraintIdentifier>(s);
}

template <bool Plain>
PResult<ConstraintDeclaration> constraint_declaration_form(Span s) {
  OSTREL_OPT(static_qualifier, &static_);
  OSTREL_TRY(kw_constraint, keyword(s, "constraint"));
  OSTREL_TRY(id, constraint_name(s, Plain));
  OSTREL_TRY(block, constraint_block(s));
  return ok(s, ConstraintDeclaration(std::move(static_qualifier), std::move(kw_constraint), std::move(id),
                                     std::move(block)));
}

}  // namespace

OSTREL_RULE(ConstraintDeclaration, constraint_declaration, FirstSet("sc")) {
  return with_fast_path<ConstraintDeclaration>(
      "constraint_declaration", s, &constraint_declaration_form<true>, &constraint_declaration_form<false>);
}

// The optional "static" of a constraint declaration, prototype or out-of-class declaration: one rule,
// so that "static" is read once at a place whichever of them asks.
OSTREL_RULE_KEY(Static, static_, "r#static", FirstSet("s")) {
  OSTREL_TRY(kw_static, keyword(s, "static"));
  return ok(s, Static(std::move(kw_static)));
}

// constraint_block ::= { { constraint_block_item } }
// An item that does not parse is reported as the "}" expected at its start.
OSTREL_RULE(ConstraintBlock, constraint_block, FirstSet("{")) {
  OSTREL_TRY(items, braced_run(&constraint_block_item)(s));
  return ok(s, ConstraintBlock(std::move(items)));
}

// constraint_block_item ::= solve solve_before_list before solve_before_list ; | constraint_expression
// An item that starts with "solve" is offered to the solve form first.
namespace {

PResult<ConstraintBlockItem> constraint_block_item_generic(Span s) {
  using U = ConstraintBlockItem;
  Choice<U> c(s);
  if (c.alt<U::ConstraintBlockItemSolve>(&constraint_block_item_solve)) return c.done();
  if (c.alt<U::ConstraintExpression>(&constraint_expression)) return c.done();
  return c.fail();
}

// The constraint expression at s as the case of U that holds it, where it reads; elsewhere generic(s),
// which finds it in the table.
template <class U, PResult<U> (*generic)(Span)>
PResult<U> constraint_expression_case(Span s) {
  PResult<ConstraintExpression> expr = constraint_expression(s);
  if (!expr.ok()) return expr.recoverable() ? generic(s) : expr.take_failure();
  const Span end = expr.rest();
  return ok(end, U(typename U::ConstraintExpression{}, expr.take_node()));
}

// An item that does not begin with the word "solve": the solve form refuses its first token, so the
// constraint expression is the item where it succeeds. Where it fails the generic body runs.
constexpr auto constraint_block_item_fast =
    &constraint_expression_case<ConstraintBlockItem, &constraint_block_item_generic>;

}  // namespace

namespace {

// A constraint primary of a solve list, as the rule gives it, without the rule's memo entry where a word
// starts it.
PResult<ConstraintPrimary> solve_list_primary(Span s);

PResult<SolveBeforeList> solve_list_in_place(Span s) {
  OSTREL_TRY(items, list(s, ",", &solve_list_primary));
  return ok(s, SolveBeforeList(std::move(items)));
}

// solve solve_before_list before solve_before_list ; with the lists read by `solve_list`.
template <auto solve_list>
PResult<ConstraintBlockItemSolve> solve_form(Span s) {
  OSTREL_TRY(kw_solve, keyword(s, "solve"));
  OSTREL_TRY(first, boxed(solve_list)(s));
  OSTREL_TRY(kw_before, keyword(s, "before"));
  OSTREL_TRY(second, boxed(solve_list)(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ConstraintBlockItemSolve(std::move(kw_solve), std::move(first), std::move(kw_before),
                                        std::move(second), std::move(semi)));
}

// An item that begins with "solve": the solve form, tried first, read without the memo entries of its
// rule, its lists and their primaries. Where it fails the generic body runs.
PResult<ConstraintBlockItem> solve_item_fast(Span s) {
  using U = ConstraintBlockItem;
  PResult<ConstraintBlockItemSolve> item = solve_form<&solve_list_in_place>(s);
  if (!item.ok()) return item.recoverable() ? constraint_block_item_generic(s) : item.take_failure();
  const Span end = item.rest();
  return ok(end, U(U::ConstraintBlockItemSolve{}, item.take_node()));
}

}  // namespace

OSTREL_RULE(ConstraintBlockItem, constraint_block_item, kFirstExpression) {
  if (leading_word(s.rest) == "solve") {
    return with_fast_path<ConstraintBlockItem>("constraint_block_item", s, &solve_item_fast,
                                               &constraint_block_item_generic);
  }
  return with_fast_path<ConstraintBlockItem>("constraint_block_item", s, constraint_block_item_fast,
                                             &constraint_block_item_generic);
}

// solve solve_before_list before solve_before_list ;
OSTREL_RULE(ConstraintBlockItemSolve, constraint_block_item_solve, FirstSet("s")) {
  return solve_form<&solve_before_list>(s);
}

// solve_before_list ::= constraint_primary { , constraint_primary }
OSTREL_RULE(SolveBeforeList, solve_before_list, kFirstHierarchical) {
  OSTREL_TRY(items, list(s, ",", &constraint_primary));
  return ok(s, SolveBeforeList(std::move(items)));
}

// constraint_primary ::= [ implicit_class_handle . | class_scope ] hierarchical_identifier select
namespace {

PResult<ConstraintPrimary> constraint_primary_generic(Span s) {
  OSTREL_OPT(scope, &implicit_class_handle_or_class_scope);
  OSTREL_TRY(name, hierarchical_name_select(s));
  return ok(s, ConstraintPrimary(std::move(scope), std::move(name._0), std::move(name._1)));
}

// A simple name at s that neither ":", "#", ".", "[", a directive nor an escaped text follows (after its
// white space): no class scope reads it (a scope needs "::" or "#" after its class name, a class
// handle is a reserved word, whatever the guards), and the name has no steps and no select, so the
// primary is the name alone. The refusals after it lie where it ends. Elsewhere the generic body.
PResult<ConstraintPrimary> constraint_primary_fast(Span s) {
  PResult<Identifier> id = simple_identifier_token(s);
  if (!id.ok()) return id.recoverable() ? constraint_primary_generic(s) : id.take_failure();
  const Span rest = id.rest();
  if (!rest.rest.empty() && CharSet(":#.[`\\").has(static_cast<unsigned char>(rest.rest[0]))) {
    return constraint_primary_generic(s);
  }
  note_refusal(rest, TriedItem::symbol("["));
  return ok(rest, ConstraintPrimary({}, HierarchicalIdentifier({}, {}, id.take_node()),
                                    Select({}, BitSelect({}), {})));
}

}  // namespace

OSTREL_RULE(ConstraintPrimary, constraint_primary, kFirstHierarchical) {
  if (s.rest.empty() || !is_word_start(s.rest[0])) return constraint_primary_generic(s);
  return with_fast_path<ConstraintPrimary>("constraint_primary", s, &constraint_primary_fast,
                                           &constraint_primary_generic);
}

namespace {

PResult<ConstraintPrimary> solve_list_primary(Span s) {
  if (s.rest.empty() || !is_word_start(s.rest[0])) return constraint_primary(s);
  return with_fast_path<ConstraintPrimary>("constraint_primary", s, &constraint_primary_fast,
                                           &constraint_primary_generic);
}

}  // namespace

// constraint_expression ::= [ soft ] expression_or_dist ; | uniqueness_constraint ;
//   | expression -> constraint_set | if ( expression ) constraint_set [ else constraint_set ]
//   | foreach ( ps_or_hierarchical_array_identifier [ loop_variables ] ) constraint_set
//   | disable soft constraint_primary ;
// "->" is an operator of the expression, so the expression form takes "a -> b;" whole; the implication
// is built only where the right side cannot continue an expression ("a -> { b; }", "a -> if ...").
// Last, a form that simulators take beyond these: a distribution in parentheses, "b -> (a dist {0 := 1});"
// (constraint_paren_dist).
namespace {

using ParenDist = Tuple<Opt<Soft>, Symbol, ExpressionOrDist, Symbol, Symbol>;

// [ soft ] ( expression_or_dist ) ;
// Tried after every standard form: no expression reads "dist", so where the parentheses hold one, the
// expression form has failed inside them.
PResult<ParenDist> constraint_paren_dist(Span s) {
  OSTREL_OPT(soft_part, &soft);
  OSTREL_TRY(open, symbol(s, "("));
  OSTREL_TRY(expr, expression_or_dist(s));
  OSTREL_TRY(close, symbol(s, ")"));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ParenDist{std::move(soft_part), std::move(open), std::move(expr), std::move(close),
                         std::move(semi)});
}

PResult<ConstraintExpression> constraint_expression_generic(Span s) {
  using U = ConstraintExpression;
  Choice<U> c(s);
  if (c.alt_union(&constraint_expression_expression)) return c.done();
  if (c.alt<U::Uniqueness>(sequence_of(&uniqueness_constraint, sym(";")))) return c.done();
  if (c.alt_union(&constraint_expression_arrow)) return c.done();
  if (c.alt_union(&constraint_expression_if)) return c.done();
  if (c.alt_union(&constraint_expression_foreach)) return c.done();
  if (c.alt_union(&constraint_expression_disable)) return c.done();
  if (c.alt<U::ParenDist>(&constraint_paren_dist)) return c.done();
  return c.fail();
}

// An item that begins with the reserved "if" or "foreach": no expression begins with either, so the
// expression, uniqueness and implication forms fail at its start (whatever their guard), and the if or
// foreach form is the first to succeed where it reads the item. Elsewhere, and where that form fails,
// the generic body runs.
PResult<ConstraintExpression> constraint_keyword_item_fast(Span s, std::string_view word) {
  PResult<ConstraintExpression> item =
      word == "if" ? constraint_expression_if(s) : constraint_expression_foreach(s);
  if (!item.ok()) return item.recoverable() ? constraint_expression_generic(s) : std::move(item);
  note_refusal(s, TriedItem::token(kIdentifierToken));
  return item;
}

// The ranges of an inside expression: plain ones (plain_value_range) built at once where the list holds
// no other and "}" closes it, else the rule's.
PResult<OpenValueRange> plain_open_value_range(const Span& s) {
  Opt<PResult<ValueRange>> range = plain_value_range(s);
  if (!range) return fail(s, EntryKind::Refused);
  const Span end = range->rest();
  return ok(end, OpenValueRange(range->take_node()));
}

PResult<OpenRangeList> inside_ranges(const Span& s) {
  auto plain = list(s, ",", &plain_open_value_range);
  if (!plain.ok() || !plain.rest().rest.starts_with('}')) return open_range_list(s);
  const Span end = plain.rest();
  return ok(end, OpenRangeList(plain.take_node()));
}

// The primary at s, a simple name where "dist" or "inside" follows it (after its white space): that
// name with no select, as no select, step, call, cast or scope reads a reserved word after the name
// (the name's class qualifier is refused where its guard is set at s, which is left to the rule), its
// refusals where it ends. Elsewhere operand_primary reads it.
PResult<Primary> name_before_word(const Span& s) {
  if (!read_guard_flag(s, guard_slot::class_qualifier)) {
    if (PResult<Identifier> id = simple_identifier_token(s); id.ok()) {
      const Span end = id.rest();
      if (const std::string_view word = leading_keyword(end); word == "dist" || word == "inside") {
        note_refusal(end, TriedItem::symbol("."));
        return ok(end, plain_name_primary(id.take_node()));
      }
    }
  }
  return operand_primary(s);
}

// Whether t begins with a name, dotted or not, with "()" after it or not, and "dist" or "inside" after
// that, blanks between: the look-ahead of plain_item_expression, which most items (an operator after
// the name) fail at once.
bool name_then_dist_or_inside(std::string_view t) {
  size_t n = 0;
  while (n < t.size() && (is_identifier_char(static_cast<unsigned char>(t[n])) || t[n] == '.')) ++n;
  n = after_blanks(t, n);
  if (n < t.size() && t[n] == '(') {
    n = after_blanks(t, n + 1);
    if (n >= t.size() || t[n] != ')') return false;
    n = after_blanks(t, n + 1);
  }
  const std::string_view word = leading_word(t.substr(n));
  return word == "dist" || word == "inside";
}

// The expression at s where a name or a call stands there (a hierarchical or call primary) and "dist",
// or "inside", a braced range list and ";" follow it: the primary, or the inside form over it, as the
// expression rule's operand fast path gives them (expression_operand_fast): a reserved word after the
// primary other than "inside" and "matches" ends the expression; "inside" takes the primary as its
// operand where its guard is not set at s, and at ";" no further "inside" nor operator goes on. The
// refusals after it lie where it ends. Absent elsewhere; a failure that must reach the top is passed up.
Opt<PResult<Expression>> plain_item_expression(const Span& s) {
  using U = Expression;
  if (!kFirstSimpleIdentifier.admits(s) || !name_then_dist_or_inside(s.rest)) return {};
  PResult<Primary> p = name_before_word(s);
  if (!p.ok()) {
    if (p.recoverable()) return {};
    return PResult<U>(p.take_failure());
  }
  const size_t kind = p.node().index();
  if (kind != Primary::PrimaryHierarchical::index && kind != Primary::FunctionSubroutineCall::index)
    return {};
  const Span after = p.rest();
  const std::string_view word = leading_keyword(after);
  if (word == "dist") {
    note_refusal(after, TriedItem::keyword("inside"));
    return PResult<U>(after, U(U::Primary{}, p.take_node()));
  }
  if (word != "inside" || read_guard_flag(s, guard_slot::inside_expression)) return {};
  PResult<Keyword> inside = keyword(after, "inside");
  if (!inside.ok()) return {};
  auto ranges = brace_before_semicolon(inside.rest(), &inside_ranges);
  if (!ranges) return {};
  if (!ranges->ok()) return PResult<U>(ranges->take_failure());
  const Span end = ranges->rest();
  note_refusal(end, TriedItem::keyword("inside"));
  return PResult<U>(end, U(U::InsideExpression{}, InsideExpression(U(U::Primary{}, p.take_node()),
                                                                   inside.take_node(), ranges->take_node())));
}

// An item that begins with no reserved word nor "soft", read as an expression followed by ";" or by
// "dist": the expression form, tried first, reads no "soft", then the same expression (no guard of
// expression_or_dist or of the form is set at this start, since an expression begins no constraint
// item), no distribution where ";" follows it, and the ";". That form succeeds so and gives this
// item. Where "dist" follows, the distribution is read as expression_or_dist reads it. Elsewhere (an
// implication into braces, a missing ";", an expression that fails) the generic body runs. A plain
// expression (plain_item_expression) is built without the expression rule.
PResult<ConstraintExpression> constraint_expression_item_fast(Span s) {
  Opt<PResult<Expression>> plain = plain_item_expression(s);
  PResult<Expression> expr = plain ? std::move(*plain) : expression(s);
  if (!expr.ok()) return expr.recoverable() ? constraint_expression_generic(s) : expr.take_failure();
  Span rest = expr.rest();
  if (PResult<Symbol> semi = symbol(rest, ";"); semi.ok()) {
    note_refusal(rest, TriedItem::keyword("dist"));
    const Span after = semi.rest();
    return ok(after,
              ConstraintExpression(ConstraintExpression::ConstraintExpressionExpression{},
                                   ConstraintExpressionExpression(
                                       none, ExpressionOrDist(expr.take_node(), none), semi.take_node())));
  }
  if (leading_keyword(rest) != "dist") return constraint_expression_generic(s);
  auto dist = sequence_of(kw("dist"), in_brace(&dist_list))(rest);
  if (!dist.ok()) return dist.recoverable() ? constraint_expression_generic(s) : dist.take_failure();
  rest = dist.rest();
  PResult<Symbol> semi = symbol(rest, ";");
  if (!semi.ok()) return constraint_expression_generic(s);
  const Span after = semi.rest();
  return ok(after, ConstraintExpression(
                       ConstraintExpression::ConstraintExpressionExpression{},
                       ConstraintExpressionExpression(
                           none, ExpressionOrDist(expr.take_node(), dist.take_node()), semi.take_node())));
}

}  // namespace

OSTREL_RULE(ConstraintExpression, constraint_expression, kFirstExpression) {
  const std::string_view word = leading_word(s.rest);
  if (word.empty() || (word != "soft" && !is_keyword(word))) {
    return with_fast_path<ConstraintExpression>("constraint_expression", s, &constraint_expression_item_fast,
                                                &constraint_expression_generic);
  }
  if (word != "if" && word != "foreach") return constraint_expression_generic(s);
  return with_fast_path<ConstraintExpression>(
      "constraint_expression", s, [word](Span at) { return constraint_keyword_item_fast(at, word); },
      &constraint_expression_generic);
}

// [ soft ] expression_or_dist ;
// A "soft" taken here is never given back: "soft == 1;" fails where "soft" is no reserved word.
OSTREL_GUARDED_CASE_RULE(ConstraintExpression, ConstraintExpressionExpression,
                         constraint_expression_expression, kFirstExpression) {
  OSTREL_OPT(soft_part, &soft);
  OSTREL_TRY(expr, expression_or_dist(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ConstraintExpressionExpression(std::move(soft_part), std::move(expr), std::move(semi)));
}

// soft
OSTREL_RULE(Soft, soft, FirstSet("s")) {
  OSTREL_TRY(kw_soft, keyword(s, "soft"));
  return ok(s, Soft(std::move(kw_soft)));
}

// uniqueness_constraint ::= unique { open_range_list }
OSTREL_RULE(UniquenessConstraint, uniqueness_constraint, FirstSet("u")) {
  OSTREL_TRY(kw_unique, keyword(s, "unique"));
  OSTREL_TRY(ranges, brace(s, &open_range_list));
  return ok(s, UniquenessConstraint(std::move(kw_unique), std::move(ranges)));
}

// expression -> constraint_set
// The expression reads "-> { ... }" as an operator and a concatenation (or empty braces) where it can;
// where no "->" follows it, an expression that ends so is the implication into the constraint set that
// the braces hold: "a -> { }", "a -> { b -> { } }".
OSTREL_GUARDED_CASE_RULE(ConstraintExpression, ConstraintExpressionArrow, constraint_expression_arrow,
                         kFirstExpression) {
  const Span start = s;
  OSTREL_TRY(expr, expression(s));
  PResult<Symbol> arrow = symbol(s, "->");
  if (!arrow.ok()) {
    Opt<ImplicationIntoBraces> split = implication_into_braces(expr, start);
    if (!split) return arrow.take_failure();
    s = start.after(split->braces - start.offset);
    OSTREL_TRY(set, constraint_set_brace(s));
    return ok(s, ConstraintExpressionArrow(split->left, split->arrow, std::move(set)));
  }
  s = arrow.rest();
  OSTREL_TRY(set, constraint_set(s));
  return ok(s, ConstraintExpressionArrow(std::move(expr), arrow.take_node(), std::move(set)));
}

// if ( expression ) constraint_set [ else constraint_set ]
// The else part is one unit, so an "else" goes to the nearest if that can take it.
OSTREL_CASE_RULE(ConstraintExpression, ConstraintExpressionIf, constraint_expression_if, FirstSet("i")) {
  OSTREL_TRY(kw_if, keyword(s, "if"));
  OSTREL_TRY(condition, paren(s, &expression));
  OSTREL_TRY(set, constraint_set(s));
  OSTREL_OPT(else_part, sequence_of(kw("else"), &constraint_set));
  return ok(s, ConstraintExpressionIf(std::move(kw_if), std::move(condition), std::move(set),
                                      std::move(else_part)));
}

// foreach ( ps_or_hierarchical_array_identifier [ loop_variables ] ) constraint_set
OSTREL_CASE_RULE(ConstraintExpression, ConstraintExpressionForeach, constraint_expression_foreach,
                 FirstSet("f")) {
  OSTREL_TRY(kw_foreach, keyword(s, "foreach"));
  OSTREL_TRY(header, boxed(&foreach_header)(s));
  OSTREL_TRY(set, constraint_set(s));
  return ok(s, ConstraintExpressionForeach(std::move(kw_foreach), std::move(header), std::move(set)));
}

// disable soft constraint_primary ;
OSTREL_CASE_RULE(ConstraintExpression, ConstraintExpressionDisable, constraint_expression_disable,
                 FirstSet("d")) {
  OSTREL_TRY(kw_disable, keyword(s, "disable"));
  OSTREL_TRY(kw_soft, keyword(s, "soft"));
  OSTREL_TRY(primary, boxed(&constraint_primary)(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ConstraintExpressionDisable(std::move(kw_disable), std::move(kw_soft), std::move(primary),
                                           std::move(semi)));
}

// constraint_set ::= constraint_expression | { { constraint_expression } }
// Braces are first offered to the expression, which reads "{a};" as a concatenation; the braced form
// takes only what the expression forms refuse.
namespace {

PResult<ConstraintSet> constraint_set_generic(Span s) {
  using U = ConstraintSet;
  Choice<U> c(s);
  if (c.alt<U::ConstraintExpression>(&constraint_expression)) return c.done();
  if (c.alt_union(&constraint_set_brace)) return c.done();
  return c.fail();
}

// The constraint expression form, tried first, where it reads the set; elsewhere the generic body.
constexpr auto constraint_set_expression =
    &constraint_expression_case<ConstraintSet, &constraint_set_generic>;

}  // namespace

OSTREL_RULE(ConstraintSet, constraint_set, kFirstExpression) {
  return with_fast_path<ConstraintSet>("constraint_set", s, constraint_set_expression,
                                       &constraint_set_generic);
}

// { { constraint_expression } }
OSTREL_CASE_RULE(ConstraintSet, ConstraintSetBrace, constraint_set_brace, FirstSet("{")) {
  OSTREL_TRY(items, braced_run(&constraint_expression)(s));
  return ok(s, ConstraintSetBrace(std::move(items)));
}

// dist_list ::= dist_item { , dist_item }
// A "," whose item fails stays unread, for the caller's "}" to meet.
namespace {

// The dist item at s where its value range is plain and a plain weight or none follows it, the item
// ending before "," or "}": what dist_item gives there, the weight absent where it meets no ":" (the
// weight rule's refusal lies after the range) and one of two forms after ":=" or ":/". Absent elsewhere.
Opt<PResult<DistItem>> plain_dist_item(const Span& s) {
  Opt<PResult<ValueRange>> range = plain_value_range(s);
  if (!range) return {};
  const Span at = range->rest();
  const std::string_view r = at.rest;
  if (r.starts_with(',') || r.starts_with('}')) {
    note_refusal(at, TriedItem::symbol(":="));
    return PResult<DistItem>(at, DistItem(range->take_node(), none));
  }
  const bool divide = r.starts_with(":/");
  if (!divide && !r.starts_with(":=")) return {};
  PResult<Symbol> op = symbol(at, divide ? ":/" : ":=");
  if (!op.ok()) return {};
  Opt<PResult<Expression>> weight = plain_range_operand(op.rest());
  if (!weight || !(weight->rest().rest.starts_with(',') || weight->rest().rest.starts_with('}'))) return {};
  const Span end = weight->rest();
  using W = DistWeight;
  W w = divide ? W(W::DistWeightDivide{}, DistWeightDivide(op.take_node(), weight->take_node()))
               : W(W::DistWeightEqual{}, DistWeightEqual(op.take_node(), weight->take_node()));
  return PResult<DistItem>(end, DistItem(range->take_node(), std::move(w)));
}

// A dist item of the list: a plain one built at once, any other read by the rule. The rule's guard is
// set at s only where it runs there, which a list item's caller does not; it is read all the same.
PResult<DistItem> dist_item_in_list(const Span& s) {
  if (!read_guard_flag(s, guard_slot::dist_item)) {
    if (Opt<PResult<DistItem>> item = plain_dist_item(s)) return std::move(*item);
  }
  return dist_item(s);
}

template <PResult<DistItem> (*item)(const Span&)>
PResult<DistList> dist_list_of(Span s) {
  OSTREL_TRY(items, list(s, ",", item));
  return ok(s, DistList(std::move(items)));
}

}  // namespace

OSTREL_GUARDED_RULE(DistList, dist_list, kFirstExpression | FirstSet("[")) {
  return with_fast_path<DistList>("dist_list", s, &dist_list_of<&dist_item_in_list>,
                                  &dist_list_of<&dist_item>);
}

// dist_item ::= value_range [ dist_weight ]
// A malformed weight is simply absent.
OSTREL_GUARDED_RULE(DistItem, dist_item, kFirstExpression | FirstSet("[")) {
  OSTREL_TRY(range, value_range(s));
  OSTREL_OPT(weight, &dist_weight);
  return ok(s, DistItem(std::move(range), std::move(weight)));
}

// dist_weight ::= := expression | :/ expression
namespace {

PResult<DistWeight> dist_weight_generic(Span s) {
  using U = DistWeight;
  Choice<U> c(s);
  if (c.alt<U::DistWeightEqual>(&dist_weight_equal)) return c.done();
  if (c.alt<U::DistWeightDivide>(&dist_weight_divide)) return c.done();
  return c.fail();
}

// A weight that begins ":/": the ":=" form refuses its first symbol at the start, so the ":/" form is
// the first to succeed where it reads the weight. Where it fails the generic body runs.
PResult<DistWeight> dist_weight_divide_fast(Span s) {
  PResult<DistWeightDivide> divide = dist_weight_divide(s);
  if (!divide.ok()) return divide.recoverable() ? dist_weight_generic(s) : divide.take_failure();
  note_refusal(s, TriedItem::symbol(":="));
  const Span rest = divide.rest();
  return ok(rest, DistWeight(DistWeight::DistWeightDivide{}, divide.take_node()));
}

}  // namespace

OSTREL_RULE(DistWeight, dist_weight, FirstSet(":")) {
  if (s.rest.size() < 2 || s.rest[1] != '/') return dist_weight_generic(s);
  return with_fast_path<DistWeight>("dist_weight", s, &dist_weight_divide_fast, &dist_weight_generic);
}

// := expression
OSTREL_RULE(DistWeightEqual, dist_weight_equal, FirstSet(":")) {
  OSTREL_TRY(op, symbol(s, ":="));
  OSTREL_TRY(expr, expression(s));
  return ok(s, DistWeightEqual(std::move(op), std::move(expr)));
}

// :/ expression
OSTREL_RULE(DistWeightDivide, dist_weight_divide, FirstSet(":")) {
  OSTREL_TRY(op, symbol(s, ":/"));
  OSTREL_TRY(expr, expression(s));
  return ok(s, DistWeightDivide(std::move(op), std::move(expr)));
}

// constraint_prototype ::= [ constraint_prototype_qualifier ] [ static ] constraint constraint_identifier ;
// A constraint with a block fails here at its "{".
OSTREL_RULE(ConstraintPrototype, constraint_prototype, FirstSet("epsc")) {
  OSTREL_OPT(qualifier, &constraint_prototype_qualifier);
  OSTREL_OPT(static_qualifier, &static_);
  OSTREL_TRY(kw_constraint, keyword(s, "constraint"));
  OSTREL_TRY(id, identifier_as<ConstraintIdentifier>(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ConstraintPrototype(std::move(qualifier), std::move(static_qualifier),
                                   std::move(kw_constraint), std::move(id), std::move(semi)));
}

// constraint_prototype_qualifier ::= extern | pure
OSTREL_RULE(ConstraintPrototypeQualifier, constraint_prototype_qualifier, FirstSet("ep")) {
  return one_of_keywords<ConstraintPrototypeQualifier>(s, "extern", "pure");
}

// extern_constraint_declaration ::= [ static ] constraint class_scope constraint_identifier constraint_block
// The class scope takes everything up to the last "::", so an unscoped name fails.
OSTREL_RULE(ExternConstraintDeclaration, extern_constraint_declaration, FirstSet("sc")) {
  OSTREL_OPT(static_qualifier, &static_);
  OSTREL_TRY(kw_constraint, keyword(s, "constraint"));
  OSTREL_TRY(scope, class_scope(s));
  OSTREL_TRY(id, identifier_as<ConstraintIdentifier>(s));
  OSTREL_TRY(block, constraint_block(s));
  return ok(s, ExternConstraintDeclaration(std::move(static_qualifier), std::move(kw_constraint),
                                           std::move(scope), std::move(id), std::move(block)));
}

// identifier_list ::= identifier { , identifier }
OSTREL_RULE(IdentifierList, identifier_list, kFirstIdentifier) {
  OSTREL_TRY(items, list(s, ",", &identifier));
  return ok(s, IdentifierList(std::move(items)));
}

}  // namespace ostrel::parser
