// Primaries and constant primaries, literals and time literals, casts, selects, class qualifiers and
// module-path primaries.
#include <cctype>
#include <limits>

#include "behavioral_statements/statement_shapes.hpp"
#include "expressions/casts.hpp"
#include "expressions/name_primary.hpp"
#include "expressions/numbers.hpp"
#include "expressions/plain_bound.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

static PResult<PrimaryMintypmaxExpression> primary_mintypmax_expression_rule_body_(Span s);
static PResult<ConstantPrimaryMintypmaxExpression> constant_primary_mintypmax_expression_rule_body_(Span s);

namespace {

constexpr CharSet kCallFollows("(.'");

// The parenthesised form of the union U at s, as its case rule `rule` gives it, for a shape of a fast
// path: the rule's body run in place, without the case rule's memo entry, where no trace hears the
// rule's steps. The fast path's caller stores its own result at the same place and reads the same guard
// flags there, and the generic body, which asks the case rule, runs only where the shape is refused.
template <class U, class Case, auto rule, auto body>
PResult<U> paren_form_in_place(const Span& s) {
  if (parser_state().events) [[unlikely]]
    return rule(s);
  PResult<U> q = case_body<U, Case, body>(s);
  if (q.ok()) q.set_rest_info(s.info);
  return q;
}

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

// What turns a name into a call, a cast or a pattern: "(", "." or "'" right after it, or the "with" of
// an array method or randomize call; the "with [" of a stream expression's range is none.
PResult<None> call_follows(Span s) {
  if (char_of(s, kCallFollows).ok()) return ok(s, None{});
  OSTREL_TRY(with, keyword(s, "with"));
  if (s.rest.starts_with('[')) return fail(s, EntryKind::Unwanted);
  return ok(s, None{});
}

// The hierarchical form of a primary, unless a call, cast or pattern goes on after it.
PResult<Primary> hierarchical_operand(Span s) {
  return unless_followed(s, &primary_hierarchical, &call_follows);
}

// Whether the text from `from` to `to`, white space after it left out, ends with ")": a call with its
// arguments rather than a bare name read as a call.
bool ends_with_paren(const Span& from, const Span& to) {
  std::string_view t = from.rest.substr(0, to.offset - from.offset);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  return t.ends_with(')');
}

// A call, with the selects on its result where "[" follows it (f(a)[3:0], obj.get()[i]): a form that
// simulators accept. Selects that read nothing leave the call alone ("seq(a) [*2]").
PResult<Primary> call_operand(Span s) {
  OSTREL_TRY(call, function_subroutine_call(s));
  if (char_is(s, '[').ok()) {
    auto sel = select(s);
    if (sel.ok() && sel.rest().offset != s.offset) {
      return ok(sel.rest(), Primary(Primary::CallSelect{},
                                    Tuple<FunctionSubroutineCall, Select>{std::move(call), sel.take_node()}));
    }
  }
  return ok(s, Primary(Primary::FunctionSubroutineCall{}, std::move(call)));
}

// The constant function call form. Before "[" a call with its arguments takes the selects on its result
// (f(P)[3:0]); a bare name is refused there, and is then a parameter with selects.
PResult<ConstantPrimary> constant_call_operand(Span s) {
  const Span start = s;
  OSTREL_TRY(call, constant_function_call(s));
  auto next = not_ahead(s, [](Span s) { return char_is(s, '['); });
  if (next.ok()) return ok(s, ConstantPrimary(ConstantPrimary::ConstantFunctionCall{}, std::move(call)));
  if (ends_with_paren(start, s)) {
    auto sel = constant_select(s);
    if (sel.ok() && sel.rest().offset != s.offset) {
      return ok(sel.rest(),
                ConstantPrimary(ConstantPrimary::CallSelect{}, Tuple<ConstantFunctionCall, ConstantSelect>{
                                                                   std::move(call), sel.take_node()}));
    }
  }
  return next.take_failure();
}

// concatenation [ [ range ] ], as R: a concatenation and the one range select that may follow it.
template <class R, class C, class G>
PResult<R> concatenation_range_form(Span s, C&& concatenation, G&& range) {
  OSTREL_TRY(concat, concatenation(s));
  OSTREL_OPT(sel, in_bracket(range));
  return ok(s, R(std::move(concat), std::move(sel)));
}

// The deepest nesting of brackets that a look-ahead for the end of a group reads through. A look-ahead
// runs at every level of a nesting, so one that read a whole deep group at each would take time
// quadratic in its depth; past this depth the group is not told, and the callers then take the forms
// that do not need its end.
constexpr int kMostLookAheadNesting = 32;

// The end of the bracketed group that opens the text (its matching bracket, one past it), or 0 when it
// has none. Strings, comments and escaped identifiers are stepped over whole, as the tokens that hold
// them are, so a bracket inside them does not count. Where the brackets nest deeper than `most` (the
// group's own counted), 0 too.
size_t bracket_group_end(std::string_view t, int most = kMostLookAheadNesting) {
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    switch (t[i]) {
      case '"':
        for (++i; i < t.size() && t[i] != '"'; ++i) {
          if (t[i] == '\\') ++i;
        }
        if (i >= t.size()) return 0;
        break;
      case '\\':
        while (i < t.size() && !std::isspace(static_cast<unsigned char>(t[i]))) ++i;
        break;
      case '/':
        if (t.substr(i).starts_with("//")) {
          i += line_comment_length(t.substr(i));
          if (i == t.size()) return 0;
        } else if (t.substr(i).starts_with("/*")) {
          i = t.find("*/", i + 2);
          if (i == std::string_view::npos) return 0;
          ++i;
        }
        break;
      case '(':
      case '[':
      case '{':
        if (++depth > most) return 0;
        break;
      case ')':
      case ']':
      case '}':
        if (--depth == 0) return i + 1;
        break;
      default:
        break;
    }
  }
  return 0;
}

// The offset of the first byte at or after j that is neither white space nor in a comment; the end of
// the text where only those follow or a comment does not close.
size_t skip_blanks(std::string_view t, size_t j) {
  for (;;) {
    while (j < t.size() && is_blank(t[j])) ++j;
    if (t.substr(j).starts_with("//")) {
      j += line_comment_length(t.substr(j));
      if (j == t.size()) return t.size();
    } else if (t.substr(j).starts_with("/*")) {
      j = t.find("*/", j + 2);
      if (j == std::string_view::npos) return t.size();
      j += 2;
    } else {
      return j;
    }
  }
}

// Whether a cast can start at s. A casting type that opens with "(" or "{" can only be a constant
// primary, which ends at the matching bracket (a concatenation may have a range select after it), so a
// cast needs the "'" right there; where something else follows, the cast fails without parsing the group
// as a constant (which, for every parenthesised operand and concatenation, would be parsed again as the
// primary's own form). Where the group cannot be told, the cast is tried.
bool cast_may_start(const Span& s) {
  const char open = s.rest.empty() ? 0 : s.rest[0];
  if (open != '(' && open != '{') return true;
  const size_t end = bracket_group_end(s.rest);
  if (end == 0) return true;
  const std::string_view t = s.rest;
  const size_t j = skip_blanks(t, end);
  if (j >= t.size()) return false;
  return t[j] == '\'' || t[j] == '`' || (open == '{' && t[j] == '[');
}

// skip_blanks, with white space alone stepped over in line.
inline size_t skip_blanks_quickly(std::string_view t, size_t j) {
  while (j < t.size() && is_blank(t[j])) ++j;
  return j < t.size() && t[j] == '/' ? skip_blanks(t, j) : j;
}

// Bytes that no constant primary reads on to: operators and closing punctuation.
constexpr CharSet kEndsConstantPrimary(";,)]}+-*/%&|^=<>!~?");

// The most steps that quote_may_follow takes before it gives up and answers that a "'" may follow.
constexpr int kMostPrimarySteps = 16;

// Whether a "'" may follow a constant primary that starts at the start of t with a name, or with what
// follows a name. Outside brackets such a primary reads only words, ".", "::", "#" and whole bracket
// groups (selects, parameters, arguments, attributes, the parts of "with"), with white space and
// comments between them. The walk steps over exactly those and stops at the first other byte; wherever
// the primary ends, the next byte after it is a step the walk took on, none of which is "'", or the
// byte it stopped at. So only where that byte is an operator or closing punctuation, or the text ends,
// can no "'" follow. A group that does not close, or a walk too long, may be followed by one.
bool quote_may_follow(std::string_view t) {
  size_t j = 0;
  for (int step = 0; step < kMostPrimarySteps; ++step) {
    j = skip_blanks_quickly(t, j);
    if (j >= t.size()) return false;
    const auto c = static_cast<unsigned char>(t[j]);
    if (is_identifier_char(c)) {
      while (j < t.size() && is_identifier_char(static_cast<unsigned char>(t[j]))) ++j;
    } else if (c == '.' || c == '#') {
      ++j;
    } else if (c == ':' && j + 1 < t.size() && t[j + 1] == ':') {
      j += 2;
    } else if (c == '(' || c == '[' || c == '{') {
      const size_t end = bracket_group_end(t.substr(j));
      if (end == 0) return true;
      j += end;
    } else {
      return !kEndsConstantPrimary.has(c);
    }
  }
  return true;
}

// Whether a constant primary that starts with a name may read on past the name that ends at `after`
// and have the "'" of a cast after it: where no "'" can follow it (quote_may_follow), the primary is
// not worth reading.
bool may_read_on_past_name(const Span& after) { return quote_may_follow(after.rest); }

// casting_type ' ( operand ), as R.
template <class R, class F>
PResult<R> cast_form(Span s, F&& operand) {
  if (!cast_may_start(s)) return fail(s, EntryKind::NoAlternative);
  OSTREL_TRY(type, casting_type(s));
  OSTREL_TRY(apostrophe, symbol(s, "'"));
  OSTREL_TRY(expr, paren(s, operand));
  return ok(s, R(std::move(type), std::move(apostrophe), std::move(expr)));
}

template <class Bits>
using MemberStep = Tuple<Symbol, MemberIdentifier, Bits>;
template <class Bits>
using MemberPart = Tuple<Vec<MemberStep<Bits>>, Symbol, MemberIdentifier>;

// A member step (".", member name, bit selects) as a part function, kept only when another "."
// follows it, so that the last member is left for the end of the member part.
template <class Bits>
constexpr auto member_step(PResult<Bits> (*bits)(const Span&)) {
  return [bits](Span s) -> PResult<MemberStep<Bits>> {
    OSTREL_TRY(step, triple(s, sym("."), &identifier_as<MemberIdentifier>, bits));
    if (auto next = look_ahead(s, sym(".")); !next.ok()) return next.take_failure();
    return ok(s, std::move(step));
  };
}

// { . member_identifier bit_select } . member_identifier as a part function: taken whole or not at all.
template <class Bits>
constexpr auto member_part(PResult<Bits> (*bits)(const Span&)) {
  return [bits](Span s) -> PResult<MemberPart<Bits>> {
    OSTREL_MANY(steps, member_step(bits));
    OSTREL_TRY(dot, symbol(s, "."));
    OSTREL_TRY(last, identifier_as<MemberIdentifier>(s));
    return ok(s, MemberPart<Bits>{std::move(steps), std::move(dot), std::move(last)});
  };
}

// [ member part ] bits [ [ part ] ], as R: the selects of the member part are of the kind of bits.
template <class R, class Bits, class P>
PResult<R> select_form(Span s, PResult<Bits> (*bits)(const Span&), P&& part) {
  OSTREL_OPT(members, member_part(bits));
  OSTREL_TRY(indices, bits(s));
  OSTREL_OPT(range, in_bracket(part));
  return ok(s, R(std::move(members), std::move(indices), std::move(range)));
}

// fn, refused where a "." follows it: the root of a method call, left to the call form ("null.m",
// "\"a\".len()", "(a).m").
template <class F>
constexpr auto not_before_dot(F fn) {
  return [fn](Span s) -> PResult<node_of<F>> {
    auto r = fn(s);
    if (r.ok() && r.rest().rest.starts_with('.')) return fail(r.rest(), EntryKind::Unwanted);
    return r;
  };
}

// "null" and an assignment pattern, each left to the cast form where the "'" and "(" of a cast follow it
// ("null'(x)", "'{a}'(x)"), and to the call form where a method's "." follows it ("t'{a}.m()").
constexpr auto kCastOpen = sequence_of(sym("'"), sym("("));
constexpr auto kNullNotCast = not_before_dot(not_followed_by(kw("null"), kCastOpen));
constexpr auto kConstantPatternNotCast =
    not_before_dot(not_followed_by(&constant_assignment_pattern_expression, kCastOpen));
constexpr auto kPatternNotCast = not_before_dot(not_followed_by(&assignment_pattern_expression, kCastOpen));

// A name of a module path primary, where no call goes on from it.
PResult<Identifier> module_path_name(Span s) {
  auto r = identifier(s);
  if (!r.ok()) return r;
  const std::string_view next = r.rest().rest;
  if (next.starts_with('(') || next.starts_with('.') || next.starts_with("::")) {
    return fail(r.rest(), EntryKind::Unwanted);
  }
  return r;
}

// The choice of constant_primary, its cast form tried only where `with_cast` is set.
PResult<ConstantPrimary> constant_primary_form(Span s, bool with_cast) {
  using U = ConstantPrimary;
  Choice<U> c(s);
  if (with_cast) {
    if (c.alt<U::Null>(kNullNotCast)) return c.done();
    if (c.alt<U::ConstantAssignmentPatternExpression>(kConstantPatternNotCast)) return c.done();
  } else {
    if (c.alt<U::Null>(kw("null"))) return c.done();
    if (c.alt<U::ConstantAssignmentPatternExpression>(
            not_before_dot(&constant_assignment_pattern_expression)))
      return c.done();
  }
  if (with_cast && c.alt<U::ConstantCast>(&constant_cast)) return c.done();
  if (c.alt<U::PrimaryLiteral>(not_before_dot(&primary_literal))) return c.done();
  if (c.alt_union(not_before_dot(&constant_primary_mintypmax_expression))) return c.done();
  if (c.alt_union(&constant_call_operand)) return c.done();
  if (c.alt_union(&constant_primary_ps_parameter)) return c.done();
  if (c.alt_union(&constant_primary_specparam)) return c.done();
  if (c.alt<U::GenvarIdentifier>(&identifier_as<GenvarIdentifier>)) return c.done();
  if (c.alt_union(&constant_primary_formal_port)) return c.done();
  if (c.alt_union(&constant_primary_enum)) return c.done();
  if (c.alt_union(&constant_primary_concatenation)) return c.done();
  if (c.alt_union(&constant_primary_multiple_concatenation)) return c.done();
  if (c.alt<U::EmptyUnpackedArrayConcatenation>(&empty_unpacked_array_concatenation)) return c.done();
  if (c.alt<U::ConstantLetExpression>(&constant_let_expression)) return c.done();
  if (c.alt<U::TypeReference>(&type_reference)) return c.done();
  return c.fail();
}

// The call form's result r at s, or the sequence method call there where r leaves a "(" that the call's
// arguments did not read ("u (a throughout b) . t": a sequence's arguments) and the method call reads
// further.
PResult<Primary> sequence_method_call_past(Span s, PResult<Primary>&& r) {
  if (!r.ok() || !r.rest().rest.starts_with('(') || r.rest().rest.starts_with("(*")) return r;
  auto seq = sequence_method_call(s);
  if (!seq.ok()) return seq.recoverable() ? std::move(r) : PResult<Primary>(seq.take_failure());
  if (seq.rest().offset <= r.rest().offset) return r;
  return PResult<Primary>(seq.rest(), Primary(Primary::SequenceMethodCall{}, seq.take_node()));
}

// The deepest nesting of brackets in the selects or the parenthesis that a fast path of a primary reads
// through the memoised rules: a shape that nests deeper is left to the generic body, so that a checking
// build, which runs both at every level of a shape, does not run both along a whole deep nesting.
constexpr int kMostShapeNesting = 4;

// The parenthesised shapes being read on this thread, one inside the other.
thread_local int paren_shapes_open = 0;

// The parenthesised form of the union U at s, read in place (paren_form_in_place), where it succeeds
// and no ".", "'", "[" or "(" follows the group (nor a directive or escaped text): the case of U that
// the shapes of its primary take. Its failure where no form can go on past it. Absent elsewhere, and
// inside kMostShapeNesting such groups, where the generic body decides.
template <class U, class Case, auto rule, auto body>
Opt<PResult<U>> paren_shape(const Span& s) {
  if (paren_shapes_open >= kMostShapeNesting) return {};
  struct Open {
    Open() noexcept { ++paren_shapes_open; }
    ~Open() { --paren_shapes_open; }
  };
  PResult<U> group = [&] {
    Open open;
    return paren_form_in_place<U, Case, rule, body>(s);
  }();
  // A failure past which no form can go on (the depth limit) is the generic body's too, which would
  // read the group again to meet it; the others are left to that body.
  if (!group.ok()) return group.recoverable() ? Opt<PResult<U>>{} : Opt<PResult<U>>(std::move(group));
  const std::string_view after = group.rest().rest;
  if (!after.empty() && kGroupGoesOn.has(static_cast<unsigned char>(after[0]))) return {};
  return group;
}

// Whether the bracket groups that follow one another from the start of t all close and nest no deeper
// than kMostShapeNesting.
bool shallow_selects(std::string_view t) {
  size_t at = 0;
  while (at < t.size() && t[at] == '[') {
    const size_t end = bracket_group_end(t.substr(at), kMostShapeNesting);
    if (end == 0) return false;
    at = skip_blanks(t, at + end);
  }
  return true;
}

// Whether the text at s, after a name, its selects and their white space, could make the hierarchical
// form of a primary read on or refuse the name: a member, a step or a call (".", "(", "'", "with"), a
// select ("["), a class or package scope ("::", "#"); a directive or an escaped text is left alone too.
bool name_may_go_on(const Span& s) {
  const std::string_view t = s.rest;
  if (t.empty()) return false;
  switch (t[0]) {
    case '.':
    case '(':
    case '\'':
    case '[':
    case '#':
    case '`':
    case '\\':
    case '$':
      return true;
    case ':':
      return t.starts_with("::");
    case 'w':
      return t.starts_with("with");
    default:
      return false;
  }
}

// The hierarchical form of a primary at s, where a simple name stands there, or simple names joined by
// "." alone (plain_dotted_name), with nothing or only brackets of selects after it, and nothing after
// those that name_may_go_on names. The qualifier is the class qualifier that reads nothing (no "local",
// "this" or "super" is a name, and no "::" or "#" follows the first name), unless its guard refuses it
// at s, which is left to the generic body. The dotted name ends at the last name and the select has no
// members: a step needs a "." right after the constant selects that it takes from the same brackets as
// the select, and no "." follows the select; each earlier name is a step, the "." after it starting no
// select. The refusals after the form lie where it ends.
// The dotted name whose first name `first` is read and "." follows: each name that "." follows is a step
// with the constant select that reads nothing, and the last one the name's own. Absent where a "." is
// followed by anything but a simple name, or past kMostPrimarySteps steps.
Opt<PResult<HierarchicalIdentifier>> plain_dotted_name(PResult<Identifier>&& first) {
  using Step = Tuple<Identifier, ConstantBitSelect, Symbol>;
  std::vector<Step> steps;
  for (int n = 0; n < kMostPrimarySteps; ++n) {
    PResult<Symbol> dot = symbol(first.rest(), ".");
    if (!dot.ok() || !kFirstSimpleIdentifier.admits(dot.rest())) return {};
    PResult<Identifier> next = simple_identifier_token(dot.rest());
    if (!next.ok()) return {};
    steps.push_back(Step{first.take_node(), ConstantBitSelect({}), dot.take_node()});
    first = std::move(next);
    if (!first.rest().rest.starts_with('.')) {
      return PResult<HierarchicalIdentifier>(
          first.rest(), HierarchicalIdentifier({}, Vec<Step>(std::move(steps)), first.take_node()));
    }
  }
  return {};
}

bool name_chain_before_paren(std::string_view t);

// The tail of primary_name_shape for the dotted name that starts with `first` (plain_dotted_name): the
// same selects after the last name. Kept apart, and written out in both, because a shared helper costs
// the common case of a name alone measurably.
[[gnu::noinline]] Opt<PResult<Primary>> dotted_name_and_select(PResult<Identifier>&& first) {
  Opt<PResult<HierarchicalIdentifier>> name = plain_dotted_name(std::move(first));
  if (!name) return {};
  const Span after_name = name->rest();
  if (after_name.rest.starts_with('[') && !shallow_selects(after_name.rest)) return {};
  PResult<Select> sel = after_name.rest.starts_with('[')
                            ? select(after_name)
                            : PResult<Select>(after_name, Select({}, BitSelect({}), {}));
  if (!sel.ok() || sel.node().members || name_may_go_on(sel.rest())) return {};
  note_refusal(sel.rest(), TriedItem::symbol("."));
  return PResult<Primary>(sel.rest(), name_primary(name->take_node(), sel.take_node()));
}

[[gnu::noinline]] Opt<PResult<Primary>> primary_name_shape(Span s) {
  if (read_guard_flag(s, guard_slot::class_qualifier)) return {};
  PResult<Identifier> id = simple_identifier_token(s);
  if (!id.ok()) {
    // At a reserved word that begins no primary, the name forms refuse it just after it and every other
    // form where it starts (a guard set at s only turns a form's failure into one at s).
    if (const std::string_view word = leading_keyword(s); !word.empty() && !may_begin_expression(word))
      return PResult<Primary>(reserved_word_refusal(s, word.size()));
    return {};
  }
  if (id.rest().rest.starts_with('.')) {
    // A method call's dotted name ("t.randomize()", "box.put(t)") is no name: its "(" is seen first.
    if (name_chain_before_paren(s.rest)) return {};
    return dotted_name_and_select(std::move(id));
  }
  const Span after_name = id.rest();
  if (after_name.rest.starts_with('[') && !shallow_selects(after_name.rest)) return {};
  PResult<Select> sel = after_name.rest.starts_with('[')
                            ? select(after_name)
                            : PResult<Select>(after_name, Select({}, BitSelect({}), {}));
  if (!sel.ok() || sel.node().members || name_may_go_on(sel.rest())) return {};
  note_refusal(sel.rest(), TriedItem::symbol("."));
  return PResult<Primary>(sel.rest(), name_primary(id.take_node(), sel.take_node()));
}

constexpr CharSet kUnbasedDigits("01xXzZ");

// Whether the text at s, after a literal and its white space, could make a primary or constant primary
// read it otherwise: as the casting type of a cast ("'"), the root of a method call ("."), a time
// literal or a longer number (a word or a digit); a directive or an escaped text is left alone too.
bool literal_may_go_on(const Span& s) {
  if (s.rest.empty()) return false;
  const auto c = static_cast<unsigned char>(s.rest[0]);
  return c == '\'' || c == '.' || c == '`' || c == '\\' || is_identifier_char(c);
}

// The literal at s where it is an unbased unsized literal or a number of a common shape
// (number_common_shape) and nothing after it that literal_may_go_on names: then the primary and the
// constant primary at s are that literal. No name, pattern or concatenation form starts with a digit or
// "'" but before "{"; a cast would need "'" after the literal that its casting type reads (the same one:
// no simple type starts so, and a longer number or a time literal would need more digits or a word); no
// time literal has a based number, and a plain number's unit would follow it. The refusals after the
// literal lie where it ends.
[[gnu::noinline]] Opt<PResult<PrimaryLiteral>> literal_operand_shape(Span s) {
  using U = PrimaryLiteral;
  const std::string_view t = s.rest;
  Opt<PResult<U>> lit;
  if (t.size() >= 2 && t[0] == '\'' && kUnbasedDigits.has(static_cast<unsigned char>(t[1]))) {
    PResult<Symbol> sym = symbol(s, t.substr(0, 2));
    if (!sym.ok()) return {};
    lit.emplace(sym.rest(), U(U::UnbasedUnsizedLiteral{}, UnbasedUnsizedLiteral(sym.take_node())));
  } else if (Opt<PResult<Number>> number = number_common_shape(s)) {
    if (!number->ok()) return {};
    lit.emplace(number->rest(), U(U::Number{}, number->take_node()));
  } else {
    return {};
  }
  if (literal_may_go_on(lit->rest())) return {};
  note_refusal(lit->rest(), TriedItem::symbol("'"));
  return lit;
}

// The constant primary at s where it is a literal of literal_operand_shape, or a simple name that
// nothing follows that name_may_go_on names. Such a name is the constant function call of the name
// alone, the form the choice reaches first: it is no "null", a pattern's type needs "'" after it, a
// cast's casting type reads no more than the name before "'", and no literal or parenthesis starts
// there; the call is neither the randomize form (the names "randomize" and "std" are left to the
// generic body) nor a method call, which needs "." after its root, and its name takes no attribute,
// arguments, step or scope. None of these forms' guards changes that. The refusals after the name lie
// where it ends.
[[gnu::noinline]] Opt<PResult<ConstantPrimary>> constant_primary_shape(Span s) {
  using U = ConstantPrimary;
  if (!kFirstSimpleIdentifier.admits(s)) {
    Opt<PResult<PrimaryLiteral>> lit = literal_operand_shape(s);
    if (!lit) return {};
    return PResult<U>(lit->rest(), U(U::PrimaryLiteral{}, lit->take_node()));
  }
  size_t len = 1;
  while (len < s.rest.size() && is_identifier_char(static_cast<unsigned char>(s.rest[len]))) ++len;
  const std::string_view word = s.rest.substr(0, len);
  if (word == "randomize" || word == "std") return {};
  PResult<Identifier> id = simple_identifier_token(s);
  if (!id.ok() || name_may_go_on(id.rest())) return {};
  note_refusal(id.rest(), TriedItem::symbol("."));
  const Span rest = id.rest();
  return PResult<U>(rest, U(U::ConstantFunctionCall{}, plain_name_call(id.take_node())));
}

template <bool with_cast>
PResult<ConstantPrimary> constant_primary_generic(Span s) {
  return constant_primary_form(s, with_cast);
}

// The parenthesised form of a constant primary at s (paren_shape). "null", a pattern, a literal and the
// name forms do not start with "("; a cast, whose casting type would be the group, needs "'" after it.
// The choice notes nothing where the group ends.
[[gnu::noinline]] Opt<PResult<ConstantPrimary>> constant_primary_paren_shape(Span s) {
  using U = ConstantPrimary;
  return paren_shape<U, U::ConstantPrimaryMintypmaxExpression, &constant_primary_mintypmax_expression,
                     &constant_primary_mintypmax_expression_rule_body_>(s);
}

// Whether s opens a group that the fast paths of the primaries read: "(", and not "(*".
bool at_paren_group(const Span& s) { return s.rest.starts_with('(') && !s.rest.starts_with("(*"); }

template <bool with_cast>
PResult<ConstantPrimary> constant_primary_fast(Span s) {
  if (at_paren_group(s)) {
    if (Opt<PResult<ConstantPrimary>> r = constant_primary_paren_shape(s)) return std::move(*r);
  } else if (Opt<PResult<ConstantPrimary>> r = constant_primary_shape(s)) {
    return std::move(*r);
  }
  return constant_primary_form(s, with_cast);
}

PResult<Primary> primary_generic(Span s);

// The first bytes of the names and literals that the fast paths of the primaries read.
constexpr FirstSet kFirstOperandShape = kFirstSimpleIdentifier | kFirstNumber;
constexpr FirstSet kFirstPrimaryShape = kFirstOperandShape | FirstSet("(\"{$");

// The parenthesised form of a primary at s (paren_shape). No name, literal, pattern or concatenation
// form starts with "("; the cast needs "'" after the group, and so does a cast as the root of a method
// call; a method call needs "." after its root, which at "(" is the group itself where no select or call
// follows it. The refusals after the group lie where it ends.
[[gnu::noinline]] Opt<PResult<Primary>> primary_paren_shape(Span s) {
  Opt<PResult<Primary>> group =
      paren_shape<Primary, Primary::PrimaryMintypmaxExpression, &primary_mintypmax_expression,
                  &primary_mintypmax_expression_rule_body_>(s);
  if (group && group->ok()) note_refusal(group->rest(), TriedItem::symbol("."));
  return group;
}

// The literal form of a primary at s, where a string literal stands there and nothing after it that
// literal_may_go_on names. No name, pattern or concatenation form starts with a double quote; a cast
// would need "'" after the literal that its casting type reads as a constant primary (or a method call
// on it, which needs "."), and a method call on the literal needs "." too; the other literal forms need
// a digit or "'" first. The refusals after the literal lie where it ends. Absent elsewhere.
[[gnu::noinline]] Opt<PResult<Primary>> primary_string_shape(Span s) {
  PResult<StringLiteral> str = string_literal(s);
  if (!str.ok() || literal_may_go_on(str.rest())) return {};
  note_refusal(str.rest(), TriedItem::symbol("'"));
  using L = PrimaryLiteral;
  return PResult<Primary>(str.rest(),
                          Primary(Primary::PrimaryLiteral{}, L(L::StringLiteral{}, str.take_node())));
}

// Whether t, at a "{", holds one word or number (letters, digits, "_" and "$") and then "{", past blanks.
bool replication_count_first(std::string_view t) {
  size_t i = skip_blanks_quickly(t, 1);
  const size_t word = i;
  while (i < t.size() && is_identifier_char(static_cast<unsigned char>(t[i]))) ++i;
  if (i == word) return false;
  i = skip_blanks_quickly(t, i);
  return i < t.size() && t[i] == '{';
}

// The concatenation or replication form of a primary at s, where "{" opens a group there that neither
// "{}" nor a stream operator starts, and no ".", "'", "[" or "(" follows it (nor a directive or escaped
// text). No name, literal or parenthesis starts with "{", an assignment pattern needs "'" before it, the
// cast "'" after the group (its casting type, a constant primary, ends there), a method call "." after
// its root, and the range select of either concatenation form "[": so the concatenation form, else the
// replication form, that ends at the group is the primary. The refusals after the group lie where it
// ends. Absent elsewhere.
[[gnu::noinline]] Opt<PResult<Primary>> primary_brace_shape(Span s) {
  const std::string_view inner = s.rest.substr(1);
  if (inner.starts_with('}') || inner.starts_with("<<") || inner.starts_with(">>")) return {};
  const size_t end = bracket_group_end(s.rest, kMostShapeNesting);
  if (end == 0) return {};
  const size_t j = skip_blanks(s.rest, end);
  if (j < s.rest.size() && kGroupGoesOn.has(static_cast<unsigned char>(s.rest[j]))) return {};
  // A count of one word or number with "{" after it ("{4{w}}", "{N {a, b}}") is no concatenation's
  // first expression, which ends at that "{" where the concatenation then needs "," or "}".
  const bool replication = replication_count_first(s.rest);
  PResult<Primary> group = replication ? primary_multiple_concatenation(s) : primary_concatenation(s);
  if (!group.ok() && group.recoverable() && !replication) group = primary_multiple_concatenation(s);
  if (!group.ok())
    return group.recoverable() ? Opt<PResult<Primary>>{} : Opt<PResult<Primary>>(std::move(group));
  if (group.rest().offset != s.offset + j) return {};
  note_refusal(group.rest(), TriedItem::symbol("."));
  return group;
}

// Whether t opens with names joined by "." or "::", white space and comments between them allowed,
// and a "(" (not an attribute's) after the last one.
bool name_chain_before_paren(std::string_view t) {
  size_t j = 0;
  for (int step = 0; step < kMostPrimarySteps; ++step) {
    if (j >= t.size() || !is_identifier_char(static_cast<unsigned char>(t[j]))) return false;
    while (j < t.size() && is_identifier_char(static_cast<unsigned char>(t[j]))) ++j;
    j = skip_blanks_quickly(t, j);
    if (t.substr(j).starts_with("::")) {
      j = skip_blanks_quickly(t, j + 2);
    } else if (t.substr(j).starts_with('.')) {
      j = skip_blanks_quickly(t, j + 1);
    } else {
      return t.substr(j).starts_with('(') && !t.substr(j).starts_with("(*");
    }
  }
  return false;
}

// The call form of a primary at s, where s holds a system name, or a name that is no reserved word (or
// a class handle and its ".") with more names after it joined by "." or "::" and then "(", and no "'" can
// follow a constant primary there (quote_may_follow). The forms before the call form all fail: the
// hierarchical form reads no "(" and no system name, and is refused where "(" follows it; a pattern's type
// needs "'{" after it; the cast's casting type is a simple type or constant primary read from s, which "'"
// would have to follow; no literal or concatenation starts with a name. Absent where the call form fails.
[[gnu::noinline]] Opt<PResult<Primary>> primary_call_shape(Span s) {
  if (quote_may_follow(s.rest)) return {};
  // A call that nothing reads on past is the result at once: no select follows it, no sequence method
  // call's "(", and the function call's two rules only wrap it.
  if (Opt<PResult<SubroutineCall>> plain = subroutine_call_in_place(s)) {
    if (!plain->ok()) return Opt<PResult<Primary>>(plain->take_failure());
    return PResult<Primary>(plain->rest(), Primary(Primary::FunctionSubroutineCall{},
                                                   FunctionSubroutineCall(plain->take_node())));
  }
  PResult<Primary> call = call_operand(s);
  if (!call.ok())
    return call.recoverable() ? Opt<PResult<Primary>>{} : Opt<PResult<Primary>>(std::move(call));
  return sequence_method_call_past(s, std::move(call));
}

// Whether the text at s opens the shape of primary_call_shape. A system call with a select on its
// result ("$bits(y)[1]") is left to the generic body, whose casting type reads it first.
[[gnu::noinline]] bool call_shape_at(const Span& s) {
  if (s.rest.starts_with('$')) {
    const std::string_view t = s.rest;
    const size_t n = shapes::system_name_length(t);
    if (n == 0) return false;
    size_t j = skip_blanks(t, n);
    if (t.substr(j).starts_with('(')) {
      const size_t end = bracket_group_end(t.substr(j));
      if (end == 0) return false;
      j = skip_blanks(t, j + end);
    }
    return !t.substr(j).starts_with('[');
  }
  if (!kFirstSimpleIdentifier.admits(s) || !name_chain_before_paren(s.rest)) return false;
  if (leading_keyword(s).empty()) return true;
  // A class handle, "this" or "super", with its ".", opens the name as a qualifier does; a select or a
  // step after the call's parentheses is left to the generic body.
  if (!shapes::starts_with_class_handle(s.rest)) return false;
  const std::string_view t = s.rest;
  const size_t open = t.find('(');
  const size_t end = bracket_group_end(t.substr(open));
  if (end == 0) return false;
  const size_t j = skip_blanks(t, open + end);
  return j >= t.size() || (t[j] != '[' && t[j] != '.');
}

PResult<Primary> primary_fast(Span s) {
  if (at_paren_group(s)) {
    if (Opt<PResult<Primary>> r = primary_paren_shape(s)) return std::move(*r);
  } else if (s.rest.starts_with('{')) {
    if (Opt<PResult<Primary>> r = primary_brace_shape(s)) return std::move(*r);
  } else if (s.rest.starts_with('"')) {
    if (Opt<PResult<Primary>> r = primary_string_shape(s)) return std::move(*r);
  } else if (kFirstSimpleIdentifier.admits(s)) {
    if (Opt<PResult<Primary>> r = primary_name_shape(s)) return std::move(*r);
    if (call_shape_at(s)) {
      if (Opt<PResult<Primary>> r = primary_call_shape(s)) return std::move(*r);
    }
  } else if (s.rest[0] == '$') {
    if (call_shape_at(s)) {
      if (Opt<PResult<Primary>> r = primary_call_shape(s)) return std::move(*r);
    }
  } else if (Opt<PResult<PrimaryLiteral>> lit = literal_operand_shape(s)) {
    return PResult<Primary>(lit->rest(), Primary(Primary::PrimaryLiteral{}, lit->take_node()));
  }
  return primary_generic(s);
}

}  // namespace

// primary ::= primary_literal | [ class_qualifier | package_scope ] hierarchical_identifier select
//   | empty_unpacked_array_concatenation | concatenation [ [ range_expression ] ]
//   | multiple_concatenation [ [ range_expression ] ] | function_subroutine_call | let_expression
//   | ( mintypmax_expression ) | cast | assignment_pattern_expression | streaming_concatenation
//   | sequence_method_call | this | $ | null
// The order decides between names, calls, casts and patterns: a name is the hierarchical form unless
// "(", ".", "'" or "with" follows it; the call form after it takes every name that form refuses, and the
// selects on a call's result. A pattern, literal or concatenation that a "." follows is left to the
// call form too, as the root of a method call. A type reference is an operand too, of a type comparison
// (type(T) == type(logic [12:0])) or a case over types. After the other forms of names, the hierarchical
// form whatever follows: a name that no call form reads before "with" ("local :: c with (d)",
// "this . super . $root . a [1] with (d)", a cross set before the with of a select expression) is a
// name, and "this" is taken alone only after it.
OSTREL_RULE(Primary, primary, kFirstPrimary) {
  if (!kFirstPrimaryShape.admits(s)) return primary_generic(s);
  return with_fast_path<Primary>("primary", s, &primary_fast, &primary_generic);
}

namespace {

// How far flat_primary_at looks for the end of a primary's first words.
constexpr size_t kFlatPrimaryScan = 64;

// Whether w is word, whose first letter and length w has: the letters after the first, compared in
// turn (most names differ at the second).
bool rest_is(std::string_view w, const char* word) noexcept {
  for (size_t k = 1; k < w.size(); ++k) {
    if (w[k] != word[k]) return false;
  }
  return true;
}

// The reserved words that begin an expression (may_begin_expression), told apart by their length and
// first letter first: this runs at every operand, whose names are mostly no such word. A word missing
// here only costs the memo entry it would have kept, and changes no result.
bool reserved_operand_word(std::string_view w) noexcept {
  switch (w.size()) {
    case 3:
      switch (w[0]) {
        case 'b':
          return rest_is(w, "bit");
        case 'i':
          return rest_is(w, "int");
        case 'r':
          return rest_is(w, "reg");
        case 's':
          return rest_is(w, "std");
        case 'n':
          return rest_is(w, "new");
        default:
          return false;
      }
    case 4:
      switch (w[0]) {
        case 'b':
          return rest_is(w, "byte");
        case 'r':
          return rest_is(w, "real");
        case 't':
          return rest_is(w, "time") || rest_is(w, "type") || rest_is(w, "this");
        case 'n':
          return rest_is(w, "null");
        case 'v':
          return rest_is(w, "void");
        default:
          return false;
      }
    case 5:
      switch (w[0]) {
        case 'l':
          return rest_is(w, "logic") || rest_is(w, "local");
        case 'c':
          return rest_is(w, "const");
        case 's':
          return rest_is(w, "super");
        default:
          return false;
      }
    case 6:
      switch (w[0]) {
        case 's':
          return rest_is(w, "signed") || rest_is(w, "string");
        case 't':
          return rest_is(w, "tagged");
        default:
          return false;
      }
    case 7:
      switch (w[0]) {
        case 'l':
          return rest_is(w, "longint");
        case 'i':
          return rest_is(w, "integer");
        default:
          return false;
      }
    case 8:
      switch (w[0]) {
        case 's':
          return rest_is(w, "shortint");
        case 'r':
          return rest_is(w, "realtime");
        case 'u':
          return rest_is(w, "unsigned");
        default:
          return false;
      }
    case 9:
      switch (w[0]) {
        case 's':
          return rest_is(w, "shortreal");
        case 'r':
          return rest_is(w, "randomize");
        default:
          return false;
      }
    default:
      return false;
  }
}

// Whether the primary at the start of t can hold no bracket and is read by the name or literal shapes
// of the fast path: t opens with names, numbers, "'" and "." (a literal, an unbased digit, a dotted
// name), the first of them no reserved word that begins an expression ("this", "null", a type's word:
// the generic body reads those, at a cost its memo entry saves where they are asked for again), and
// the first other byte, past blanks and further words, is an operator or a closing byte, where no
// select, call, group, scope, parameter list, pattern, comment or directive can go on. The look is
// short: a longer run is left to the rule.
bool flat_primary_at(std::string_view t) noexcept {
  if (t.empty() || t[0] == '$') return false;
  const size_t n = std::min(t.size(), kFlatPrimaryScan);
  size_t i = 0;
  while (i < n && is_identifier_char(static_cast<unsigned char>(t[i]))) ++i;
  const size_t first_word = i;
  while (i < n) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (!is_identifier_char(c) && c != '\'' && c != '.' && !is_blank(c)) break;
    ++i;
  }
  if (i == 0 || (i == n && i != t.size())) return false;
  if (i < t.size()) {
    switch (t[i]) {
      case ';':
      case ',':
      case ')':
      case ']':
      case '}':
      case '+':
      case '-':
      case '*':
      case '%':
      case '&':
      case '|':
      case '^':
      case '~':
      case '!':
      case '=':
      case '<':
      case '>':
      case '?':
      case '@':
        break;
      case ':':
        if (i + 1 < t.size() && t[i + 1] == ':') return false;
        break;
      case '/':
        if (i + 1 < t.size() && (t[i + 1] == '/' || t[i + 1] == '*')) return false;
        break;
      default:
        return false;
    }
  }
  return first_word == 0 || !is_word_start(t[0]) || !reserved_operand_word(t.substr(0, first_word));
}

}  // namespace

PResult<Primary> operand_primary(Span s) {
  ParserState& st = parser_state();
  // The rule's protocol where it does more than run the body: a trace or a collecting run hears its
  // events, a recovering parse may read an inserted token, and deep frames widen the table.
  const bool protocol = st.events || st.recovery || st.furthest.collecting() || !kFirstPrimary.admits(s) ||
                        reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < st.memo_mark ||
                        !flat_primary_at(s.rest);
  // One named result, built in the caller's place.
  PResult<Primary> r = protocol ? primary(s) : primary_rule_body_(s);
  if (!protocol && r.ok()) r.set_rest_info(s.info);
  return r;
}

namespace {
PResult<Primary> primary_generic(Span s) {
  using U = Primary;
  Choice<U> c(s);
  if (c.alt_union(&hierarchical_operand)) return c.done();
  if (c.alt<U::AssignmentPatternExpression>(kPatternNotCast)) return c.done();
  if (c.alt<U::Cast>(&cast)) return c.done();
  if (c.alt<U::PrimaryLiteral>(not_before_dot(&primary_literal))) return c.done();
  if (c.alt<U::EmptyUnpackedArrayConcatenation>(not_before_dot(&empty_unpacked_array_concatenation))) {
    return c.done();
  }
  if (c.alt_union(not_before_dot(&primary_concatenation))) return c.done();
  if (c.alt_union(not_before_dot(&primary_multiple_concatenation))) return c.done();
  if (c.alt_union(&call_operand)) return sequence_method_call_past(s, c.done());
  if (c.alt<U::LetExpression>(&let_expression)) return c.done();
  if (c.alt_union(&primary_mintypmax_expression)) return c.done();
  if (c.alt<U::StreamingConcatenation>(&streaming_concatenation)) return c.done();
  if (c.alt<U::SequenceMethodCall>(&sequence_method_call)) return c.done();
  if (c.alt_union(&primary_hierarchical)) return c.done();
  if (c.alt<U::This>(kw("this"))) return c.done();
  if (c.alt<U::Dollar>(kw("$"))) return c.done();
  if (c.alt<U::Null>(kw("null"))) return c.done();
  if (c.alt<U::TypeReference>(&type_reference)) return c.done();
  return c.fail();
}

// The name and select at s read by the steps that let the select read furthest: apart from
// primary_hierarchical, so that its frame stays out of that recursive rule's.
template <class Q>
[[gnu::noinline]] PResult<PrimaryHierarchical> primary_hierarchical_past_dot(Span s, Q qualifier) {
  OSTREL_TRY(name, hierarchical_name_select(s));
  return ok(s, PrimaryHierarchical(std::move(qualifier), std::move(name._0), std::move(name._1)));
}
}  // namespace

// [ class_qualifier | package_scope ] hierarchical_identifier select
// Where a "." is left after the select, a name with fewer steps whose select reads them as members
// ("a.b[x].c" with a bit select the name's steps cannot hold) goes further and wins.
OSTREL_CASE_RULE(Primary, PrimaryHierarchical, primary_hierarchical, kFirstHierarchical) {
  OSTREL_OPT(qualifier, &class_qualifier_or_package_scope);
  const Span at = s;
  OSTREL_TRY(id, hierarchical_identifier(s));
  OSTREL_TRY(sel, select(s));
  if (s.rest.starts_with('.')) return primary_hierarchical_past_dot(at, std::move(qualifier));
  return ok(s, PrimaryHierarchical(std::move(qualifier), std::move(id), std::move(sel)));
}

// concatenation [ [ range_expression ] ]
OSTREL_CASE_RULE(Primary, PrimaryConcatenation, primary_concatenation, FirstSet("{")) {
  return concatenation_range_form<PrimaryConcatenation>(s, &concatenation, &range_expression);
}

// multiple_concatenation [ [ range_expression ] ]
OSTREL_CASE_RULE(Primary, PrimaryMultipleConcatenation, primary_multiple_concatenation, FirstSet("{")) {
  return concatenation_range_form<PrimaryMultipleConcatenation>(s, &multiple_concatenation,
                                                                &range_expression);
}

// ( mintypmax_expression )
OSTREL_CASE_RULE(Primary, PrimaryMintypmaxExpression, primary_mintypmax_expression, FirstSet("(")) {
  OSTREL_TRY(expr, paren(s, &mintypmax_expression));
  return ok(s, PrimaryMintypmaxExpression(std::move(expr)));
}

// range_expression ::= expression | part_select_range
// A range with ":", "+:" or "-:" is tried first; a single index is the expression.
OSTREL_RULE(RangeExpression, range_expression, kFirstExpression) {
  using U = RangeExpression;
  Choice<U> c(s);
  if (c.alt<U::PartSelectRange>(&part_select_range)) return c.done();
  if (c.alt<U::Expression>(&expression)) return c.done();
  return c.fail();
}

// constant_primary ::= primary_literal | ps_parameter_identifier constant_select
//   | specparam_identifier [ [ constant_range_expression ] ] | genvar_identifier
//   | formal_port_identifier constant_select | [ package_scope | class_scope ] enum_identifier
//   | constant_concatenation [ [ constant_range_expression ] ]
//   | constant_multiple_concatenation [ [ constant_range_expression ] ] | constant_function_call
//   | constant_let_expression | ( constant_mintypmax_expression ) | constant_cast
//   | constant_assignment_pattern_expression | type_reference | null
// Empty braces are a constant value too (the empty array of a parameter: "= { }"), tried after the
// concatenations, which need an item.
// A name is a call unless "[" follows it, and then a parameter with its selects; the name forms after
// the parameter form never get a name it has not taken.
OSTREL_RULE(ConstantPrimary, constant_primary, kFirstPrimary) {
  if (!kFirstOperandShape.admits(s) && !at_paren_group(s)) return constant_primary_form(s, true);
  return with_fast_path<ConstantPrimary>("constant_primary", s, &constant_primary_fast<true>,
                                         &constant_primary_generic<true>);
}

// constant_primary without its cast form: the constant primary of a casting type, which is never a cast
// that starts at the same position. Apart from the memo entries of constant_primary and constant_cast,
// so that what the casting type reads there, under the guards of the cast around it, is never served
// to a constant primary elsewhere.
OSTREL_RULE(ConstantPrimary, casting_type_constant_primary, kFirstPrimary) {
  if (!kFirstOperandShape.admits(s) && !at_paren_group(s)) return constant_primary_form(s, false);
  return with_fast_path<ConstantPrimary>("casting_type_constant_primary", s, &constant_primary_fast<false>,
                                         &constant_primary_generic<false>);
}

// The constant primary of a casting type that "'" follows, where a simple type reads a name there and the
// primary may read on past that name to a "'" (may_read_on_past_name). Where no simple type is read, the
// casting type's last form reads the same primary; where the primary can only be the name itself, the simple
// type has taken it. Either way the primary is not parsed here, which spares a constant parse of every call
// that a cast is tried on.
PResult<ConstantPrimary> constant_primary_past_simple_type(Span s) {
  auto type = simple_type(s);
  if (!type.ok() || !may_read_on_past_name(type.rest())) return fail(s, EntryKind::NoAlternative);
  return followed_by(&casting_type_constant_primary, sym("'"))(s);
}

namespace {

template <auto id_rule>
PResult<ConstantPrimaryPsParameter> ps_parameter_and_select(Span s) {
  OSTREL_TRY(id, id_rule(s));
  OSTREL_TRY(sel, constant_select(s));
  return ok(s, ConstantPrimaryPsParameter(std::move(id), std::move(sel)));
}

// ps_parameter_identifier without its dotted generate form: the first name, whose select then reads the
// steps.
PResult<PsParameterIdentifier> ps_parameter_identifier_first_name(Span s) {
  using U = PsParameterIdentifier;
  Choice<U> c(s);
  if (c.alt_union(&ps_parameter_identifier_scope)) return c.done();
  if (c.alt_union(&ps_parameter_identifier_generate)) return c.done();
  return c.fail();
}

}  // namespace

// ps_parameter_identifier constant_select. Where a "." is left after a dotted parameter name and its
// select ("a.n[1][2].x[3]": a step takes one index), a name with fewer steps, down to the first name,
// whose select reads the rest as members goes further and wins; on a tie the name with more steps.
OSTREL_CASE_RULE(ConstantPrimary, ConstantPrimaryPsParameter, constant_primary_ps_parameter,
                 kFirstHierarchical) {
  PResult<ConstantPrimaryPsParameter> best = ps_parameter_and_select<&ps_parameter_identifier>(s);
  if (!best.ok() || !best.rest().rest.starts_with('.')) return best;
  using Generate = PsParameterIdentifier::PsParameterIdentifierGenerate;
  const auto* dotted = best.node().id.get_if<Generate>();
  for (size_t k = dotted ? dotted->steps.size() : 0; k-- > 1;) {
    PResult<PsParameterIdentifier> id = parameter_identifier_with_steps(s, k);
    if (!id.ok()) continue;
    PResult<ConstantSelect> sel = constant_select(id.rest());
    if (sel.ok() && sel.rest().offset > best.rest().offset) {
      best = ok(sel.rest(), ConstantPrimaryPsParameter(id.take_node(), sel.take_node()));
    }
  }
  PResult<ConstantPrimaryPsParameter> first = ps_parameter_and_select<&ps_parameter_identifier_first_name>(s);
  if (first.ok() && first.rest().offset > best.rest().offset) return first;
  return best;
}

// specparam_identifier [ [ constant_range_expression ] ]
OSTREL_CASE_RULE(ConstantPrimary, ConstantPrimarySpecparam, constant_primary_specparam, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<SpecparamIdentifier>(s));
  OSTREL_OPT(range, in_bracket(&constant_range_expression));
  return ok(s, ConstantPrimarySpecparam(std::move(id), std::move(range)));
}

// formal_port_identifier constant_select
OSTREL_CASE_RULE(ConstantPrimary, ConstantPrimaryFormalPort, constant_primary_formal_port, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<FormalPortIdentifier>(s));
  OSTREL_TRY(sel, constant_select(s));
  return ok(s, ConstantPrimaryFormalPort(std::move(id), std::move(sel)));
}

// [ package_scope | class_scope ] enum_identifier
// The scope is required here: without it the name is a parameter, taken earlier.
OSTREL_CASE_RULE(ConstantPrimary, ConstantPrimaryEnum, constant_primary_enum, kFirstHierarchical) {
  OSTREL_TRY(scope, package_scope_or_class_scope(s));
  OSTREL_TRY(id, identifier_as<EnumIdentifier>(s));
  return ok(s, ConstantPrimaryEnum(std::move(scope), std::move(id)));
}

// constant_concatenation [ [ constant_range_expression ] ]
OSTREL_CASE_RULE(ConstantPrimary, ConstantPrimaryConcatenation, constant_primary_concatenation,
                 FirstSet("{")) {
  return concatenation_range_form<ConstantPrimaryConcatenation>(s, &constant_concatenation,
                                                                &constant_range_expression);
}

// constant_multiple_concatenation [ [ constant_range_expression ] ]
OSTREL_CASE_RULE(ConstantPrimary, ConstantPrimaryMultipleConcatenation,
                 constant_primary_multiple_concatenation, FirstSet("{")) {
  return concatenation_range_form<ConstantPrimaryMultipleConcatenation>(s, &constant_multiple_concatenation,
                                                                        &constant_range_expression);
}

// ( constant_mintypmax_expression )
OSTREL_CASE_RULE(ConstantPrimary, ConstantPrimaryMintypmaxExpression, constant_primary_mintypmax_expression,
                 FirstSet("(")) {
  OSTREL_TRY(expr, paren(s, &constant_mintypmax_expression));
  return ok(s, ConstantPrimaryMintypmaxExpression(std::move(expr)));
}

// primary_literal ::= number | time_literal | unbased_unsized_literal | string_literal
// The time literal comes first, so that a number followed by a unit is one literal.
OSTREL_RULE(PrimaryLiteral, primary_literal, kFirstNumber | FirstSet("\"")) {
  using U = PrimaryLiteral;
  Choice<U> c(s);
  if (c.alt<U::TimeLiteral>(&time_literal)) return c.done();
  if (c.alt<U::Number>(&number)) return c.done();
  if (c.alt<U::UnbasedUnsizedLiteral>(&unbased_unsized_literal)) return c.done();
  if (c.alt<U::StringLiteral>(&string_literal)) return c.done();
  return c.fail();
}

// time_literal ::= unsigned_number time_unit | fixed_point_number time_unit
// White space may stand between the number and its unit, but not around the "." of a fixed-point number.
OSTREL_RULE(TimeLiteral, time_literal, kFirstDigit) {
  using U = TimeLiteral;
  Choice<U> c(s);
  if (c.alt_union(&time_literal_unsigned)) return c.done();
  if (c.alt_union(&time_literal_fixed_point)) return c.done();
  return c.fail();
}

// unsigned_number time_unit
OSTREL_CASE_RULE(TimeLiteral, TimeLiteralUnsigned, time_literal_unsigned, kFirstDigit) {
  OSTREL_TRY(number, unsigned_number(s));
  OSTREL_TRY(unit, time_unit(s));
  return ok(s, TimeLiteralUnsigned(std::move(number), std::move(unit)));
}

// fixed_point_number time_unit
OSTREL_CASE_RULE(TimeLiteral, TimeLiteralFixedPoint, time_literal_fixed_point, kFirstDigit) {
  OSTREL_TRY(number, fixed_point_number(s));
  OSTREL_TRY(unit, time_unit(s));
  return ok(s, TimeLiteralFixedPoint(std::move(number), std::move(unit)));
}

// time_unit ::= s | ms | us | ns | ps | fs, each a whole word in lower case.
OSTREL_RULE(TimeUnit, time_unit, FirstSet("smunpf")) {
  return one_of_keywords<TimeUnit>(s, "s", "ms", "us", "ns", "ps", "fs");
}

// cast ::= casting_type ' ( expression )
// Guarded: the casting type may be a constant primary, which may be a cast again at this position.
namespace {

PResult<Cast> cast_generic(Span s) { return cast_form<Cast>(s, &expression); }

// Reserved words that end or open a block or a statement, at which the statement forms try a call, and so
// a cast: none starts a type, a name or any other constant primary.
constexpr std::string_view kNoCastWords[] = {
    "begin",    "end",      "endcase",   "default",     "else",    "endfunction", "endtask",
    "join",     "join_any", "join_none", "endgenerate", "if",      "case",        "casex",
    "casez",    "for",      "foreach",   "while",       "do",      "repeat",      "forever",
    "return",   "fork",     "wait",      "assert",      "assume",  "cover",       "unique",
    "priority", "disable",  "randcase",  "break",       "continue"};

// At one of kNoCastWords, reserved in the version in force, every form of the casting type refuses the
// word where it starts, the name forms as a reserved word, which fails just after the word: the cast
// fails there. Where the casting type's guard is set at s, it fails at s instead, which is left to the
// generic body.
PResult<Cast> cast_fast(Span s) {
  const std::string_view word = leading_keyword(s);
  if (word.empty()) return cast_generic(s);
  for (std::string_view w : kNoCastWords) {
    if (word == w && !read_guard_flag(s, guard_slot::casting_type))
      return reserved_word_refusal(s, word.size());
  }
  return cast_generic(s);
}

}  // namespace

OSTREL_GUARDED_RULE(Cast, cast, kFirstPrimary) {
  return with_fast_path<Cast>("cast", s, &cast_fast, &cast_generic);
}

// constant_cast ::= casting_type ' ( constant_expression )
OSTREL_GUARDED_RULE(ConstantCast, constant_cast, kFirstPrimary) {
  return cast_form<ConstantCast>(s, &constant_expression);
}

// constant_let_expression ::= let_expression
OSTREL_RULE(ConstantLetExpression, constant_let_expression, kFirstHierarchical) {
  OSTREL_TRY(let, let_expression(s));
  return ok(s, ConstantLetExpression(std::move(let)));
}

// bit_select ::= { [ expression ] }
// A bracket that holds no index (a part-select such as [3:0]) ends the repetition before its "[".
OSTREL_RULE(BitSelect, bit_select) {
  OSTREL_MANY(indices, in_bracket(&expression));
  return ok(s, BitSelect(std::move(indices)));
}

// constant_bit_select ::= { [ constant_expression ] }
OSTREL_RULE(ConstantBitSelect, constant_bit_select) {
  OSTREL_MANY(indices, in_bracket(&constant_expression));
  return ok(s, ConstantBitSelect(std::move(indices)));
}

namespace {

// The index of a select's bracket, as the expression rule E (expression, constant_expression) reads it,
// where the primary rule P at s is followed by "]": that primary then is the whole expression, since no
// binary, conditional, inside or pattern form goes on at "]", whatever the guards at s. Else the rule.
template <class E, class Tag, auto primary_rule, auto expression_rule>
PResult<E> select_index(const Span& s) {
  auto p = primary_rule(s);
  if (!p.ok() || !p.rest().rest.starts_with(']')) return expression_rule(s);
  return PResult<E>(p.rest(), E(Tag{}, p.take_node()));
}

// Whether the bracket that t opens starts with a decimal number or a name that is no reserved word and
// then (past blanks) a ":" that starts no "::": as an expression and as a constant expression the bound
// is that token alone, since no form goes on at ":" after a number or a name.
bool colon_bound_ahead(std::string_view t) {
  size_t n = 1;
  if (n < t.size() && t[n] >= '0' && t[n] <= '9') {
    while (n < t.size() && ((t[n] >= '0' && t[n] <= '9') || t[n] == '_')) ++n;
  } else {
    const size_t w = shapes::word_length(t.substr(1));
    if (w == 0 || is_keyword(t.substr(1, w))) return false;
    n += w;
  }
  while (n < t.size() && is_blank(t[n])) ++n;
  return n + 1 < t.size() && t[n] == ':' && t[n + 1] != ':';
}

// The select R at s, where s opens a bracket that holds L : H, L and H constant expressions, L read as
// far by the index rule E of the bit selects: the bit select's bracket then needs "]" where ":" stands,
// so there are no bit selects (no member part starts at "["), and the part select's first form, the
// colon range, matches. Part is the part select's union. Elsewhere the generic body.
// Where the bound is one token (colon_bound_ahead), both rules read that token alone, and E is not read.
template <class R, class Bits, class Part, auto index>
PResult<R> colon_range_select(Span s, PResult<R> (*generic)(const Span&), bool bound_is_token = false) {
  auto open = symbol(s, "[");
  if (!open.ok()) return open.recoverable() ? generic(s) : open.take_failure();
  const Span t = open.rest();
  auto low = constant_bound(t);
  if (!low.ok()) return low.recoverable() ? generic(s) : low.take_failure();
  if (!bound_is_token) {
    auto bit_index = index(t);
    if (!bit_index.ok()) return bit_index.recoverable() ? generic(s) : bit_index.take_failure();
    if (low.rest().offset != bit_index.rest().offset) return generic(s);
  }
  auto colon = symbol(low.rest(), ":");
  if (!colon.ok()) return colon.recoverable() ? generic(s) : colon.take_failure();
  auto high = constant_bound(colon.rest());
  if (!high.ok()) return high.recoverable() ? generic(s) : high.take_failure();
  auto close = symbol(high.rest(), "]");
  if (!close.ok()) return close.recoverable() ? generic(s) : close.take_failure();
  Part part(typename Part::ConstantRange{},
            ConstantRange(low.take_node(), colon.take_node(), high.take_node()));
  return ok(close.rest(),
            R({}, Bits({}), Bracket<Part>{open.take_node(), std::move(part), close.take_node()}));
}

// The select R at s, where s opens one bracket that holds an index and no "[" follows it: no member
// part starts at "[", the bit selects stop after that bracket, and no part select follows. The
// refusals of the next bracket lie where it ends. A bracket whose index a ":" follows is a colon
// range (colon_range_select), which the select fast paths try first where its first bound is one token
// (colon_bound_ahead). Elsewhere the generic body.
template <class R, class Bits, class E, auto index, class Part, auto bit_index>
PResult<R> single_index_select(Span s, PResult<R> (*generic)(const Span&)) {
  auto bracketed_index = bracket(s, index);
  if (!bracketed_index.ok()) {
    if (!bracketed_index.recoverable()) return bracketed_index.take_failure();
    return colon_range_select<R, Bits, Part, bit_index>(s, generic);
  }
  if (bracketed_index.rest().rest.starts_with('[')) return generic(s);
  note_refusal(bracketed_index.rest(), TriedItem::symbol("["));
  std::vector<Bracket<E>> indices;
  indices.push_back(bracketed_index.take_node());
  return ok(bracketed_index.rest(), R({}, Bits(Vec<Bracket<E>>(std::move(indices))), {}));
}

PResult<Select> select_generic(const Span& s) {
  return select_form<Select>(s, &bit_select, &part_select_range);
}

// The most bytes after "[" in which the fast path of a select looks for "+:" or "-:".
constexpr size_t kIndexedRangeWindow = 48;

// Whether "+:" or "-:" stands before the first "]" in the few bytes after s's "[".
bool indexed_range_ahead(const Span& s) {
  const std::string_view w = s.rest.substr(1, kIndexedRangeWindow);
  const size_t colon = w.find(':');
  if (colon == std::string_view::npos || colon == 0 || w.substr(0, colon).find(']') != std::string_view::npos)
    return false;
  return w[colon - 1] == '+' || w[colon - 1] == '-';
}

// The select at s, where s opens a bracket that holds P +: W or P -: W, P a plain primary
// (is_plain_primary) and W a constant expression: the expression after "[" is P alone (its binary
// form finds no operand at ":", and no other form goes on at "+:" after a plain primary), so the bit
// select's bracket needs "]" where the operator stands and there are no bit selects; the part select's
// colon range needs ":" there too, and its indexed range matches. Elsewhere the generic body.
[[gnu::noinline]] PResult<Select> indexed_range_select(Span s) {
  auto open = symbol(s, "[");
  if (!open.ok()) return open.recoverable() ? select_generic(s) : open.take_failure();
  auto base = primary(open.rest());
  if (!base.ok()) return base.recoverable() ? select_generic(s) : base.take_failure();
  if (!is_plain_primary(base.node())) return select_generic(s);
  auto op = first_symbol(base.rest(), "+:", "-:");
  if (!op.ok()) return op.recoverable() ? select_generic(s) : op.take_failure();
  auto width = constant_expression(op.rest());
  if (!width.ok()) return width.recoverable() ? select_generic(s) : width.take_failure();
  auto close = symbol(width.rest(), "]");
  if (!close.ok()) return close.recoverable() ? select_generic(s) : close.take_failure();
  IndexedRange range(Expression(Expression::Primary{}, base.take_node()), op.take_node(), width.take_node());
  PartSelectRange part(PartSelectRange::IndexedRange{}, std::move(range));
  return ok(close.rest(),
            Select({}, BitSelect({}),
                   Bracket<PartSelectRange>{open.take_node(), std::move(part), close.take_node()}));
}

PResult<Select> select_fast(Span s) {
  if (indexed_range_ahead(s)) return indexed_range_select(s);
  if (colon_bound_ahead(s.rest))
    return colon_range_select<Select, BitSelect, PartSelectRange, &expression>(s, &select_generic, true);
  return single_index_select<Select, BitSelect, Expression,
                             &select_index<Expression, Expression::Primary, &primary, &expression>,
                             PartSelectRange, &expression>(s, &select_generic);
}

PResult<ConstantSelect> constant_select_generic(const Span& s) {
  return select_form<ConstantSelect>(s, &constant_bit_select, &constant_part_select_range);
}

PResult<ConstantSelect> constant_select_fast(Span s) {
  if (colon_bound_ahead(s.rest)) {
    return colon_range_select<ConstantSelect, ConstantBitSelect, ConstantPartSelectRange,
                              &constant_expression>(s, &constant_select_generic, true);
  }
  return single_index_select<ConstantSelect, ConstantBitSelect, ConstantExpression,
                             &select_index<ConstantExpression, ConstantExpression::ConstantPrimary,
                                           &constant_primary, &constant_expression>,
                             ConstantPartSelectRange, &constant_expression>(s, &constant_select_generic);
}

}  // namespace

// select ::= [ { . member_identifier bit_select } . member_identifier ] bit_select
//   [ [ part_select_range ] ]
// The bit selects after the last member are the select's own; every part may be empty.
OSTREL_RULE(Select, select) {
  if (!s.rest.starts_with('[')) return select_generic(s);
  return with_fast_path<Select>("select_index", s, &select_fast, &select_generic);
}

// nonrange_select ::= [ { . member_identifier bit_select } . member_identifier ] bit_select
OSTREL_RULE(NonrangeSelect, nonrange_select) {
  OSTREL_OPT(members, member_part(&bit_select));
  OSTREL_TRY(indices, bit_select(s));
  return ok(s, NonrangeSelect(std::move(members), std::move(indices)));
}

// constant_select ::= [ { . member_identifier constant_bit_select } . member_identifier ]
//   constant_bit_select [ [ constant_part_select_range ] ]
OSTREL_RULE(ConstantSelect, constant_select) {
  if (!s.rest.starts_with('[')) return constant_select_generic(s);
  return with_fast_path<ConstantSelect>("constant_select", s, &constant_select_fast,
                                        &constant_select_generic);
}

// class_qualifier or package_scope: the qualifier matches empty text, so the package scope is reached
// where the qualifier's guard refuses it, and where the qualifier reads nothing before "$unit ::"
// (which names no class, but may be the package of one: "$unit::C::x").
OSTREL_RULE(ClassQualifierOrPackageScope, class_qualifier_or_package_scope) {
  using U = ClassQualifierOrPackageScope;
  if (s.rest.starts_with("$unit")) {
    if (auto qualifier = class_qualifier(s); qualifier.ok() && qualifier.rest().offset == s.offset) {
      if (auto scope = package_scope(s); scope.ok() || !scope.recoverable()) {
        if (!scope.ok()) return scope.take_failure();
        return ok(scope.rest(), U(U::PackageScope{}, scope.take_node()));
      }
    }
  }
  Choice<U> c(s);
  if (c.alt<U::ClassQualifier>(&class_qualifier)) return c.done();
  if (c.alt<U::PackageScope>(&package_scope)) return c.done();
  return c.fail();
}

// class_qualifier ::= [ local :: ] [ implicit_class_handle . | class_scope ]
// A name followed by "::" is a class scope here, whether it names a class or a package.
OSTREL_GUARDED_RULE(ClassQualifier, class_qualifier) {
  OSTREL_OPT(loc, &local);
  OSTREL_OPT(scope, &implicit_class_handle_or_class_scope);
  return ok(s, ClassQualifier(std::move(loc), std::move(scope)));
}

// implicit_class_handle ::= this | super | this . super
OSTREL_RULE(ImplicitClassHandle, implicit_class_handle, FirstSet("ts")) {
  using U = ImplicitClassHandle;
  Choice<U> c(s);
  if (c.alt<U::ThisSuper>(sequence_of(kw("this"), sym("."), kw("super")))) return c.done();
  if (c.alt<U::This>(kw("this"))) return c.done();
  if (c.alt<U::Super>(kw("super"))) return c.done();
  return c.fail();
}

namespace {

// A number or a name of a module path primary.
PResult<ModulePathPrimary> module_path_number_or_name(Span s) {
  using U = ModulePathPrimary;
  Choice<U> c(s);
  if (c.alt<U::Number>(&number)) return c.done();
  if (c.alt<U::Identifier>(&module_path_name)) return c.done();
  return c.fail();
}

// A number or a name, or the call that goes on from it where one may (".", "[" or a word after it) and
// reads further: "4e3 . m", "12fs . m", "a [1] . m", "randomize with { }".
PResult<ModulePathPrimary> module_path_leaf(Span s) {
  using U = ModulePathPrimary;
  PResult<U> leaf = module_path_number_or_name(s);
  if (!leaf.ok()) return leaf;
  const std::string_view next = leaf.rest().rest;
  if (next.empty() || !(next[0] == '.' || next[0] == '[' || kFirstIdentifier.admits(leaf.rest())))
    return leaf;
  PResult<FunctionSubroutineCall> call = function_subroutine_call(s);
  if (call.ok() && call.rest().offset > leaf.rest().offset) {
    return ok(call.rest(), U(U::FunctionSubroutineCall{}, call.take_node()));
  }
  if (!call.ok() && !call.recoverable()) return call.take_failure();
  return leaf;
}

}  // namespace

// module_path_primary ::= number | identifier | module_path_concatenation
//   | module_path_multiple_concatenation | function_subroutine_call | ( module_path_mintypmax_expression )
// The number or identifier takes its text before any call could, but for a name that a call goes on
// from ("(", "(*", "." or "::" after it) and a call that reads further (module_path_leaf).
OSTREL_RULE(ModulePathPrimary, module_path_primary, kFirstPrimary) {
  using U = ModulePathPrimary;
  Choice<U> c(s);
  if (c.alt_union(&module_path_leaf)) return c.done();
  if (c.alt<U::ModulePathConcatenation>(&module_path_concatenation)) return c.done();
  if (c.alt<U::ModulePathMultipleConcatenation>(&module_path_multiple_concatenation)) return c.done();
  if (c.alt<U::FunctionSubroutineCall>(&function_subroutine_call)) return c.done();
  if (c.alt_union(&module_path_primary_mintypmax_expression)) return c.done();
  return c.fail();
}

// ( module_path_mintypmax_expression )
OSTREL_CASE_RULE(ModulePathPrimary, ModulePathPrimaryMintypmax, module_path_primary_mintypmax_expression,
                 FirstSet("(")) {
  OSTREL_TRY(expr, paren(s, &module_path_mintypmax_expression));
  return ok(s, ModulePathPrimaryMintypmax(std::move(expr)));
}

}  // namespace ostrel::parser
