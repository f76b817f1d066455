// Covergroups: the declaration and its items, coverage events and options, cover points and crosses.
#include "declarations/covergroup_declarations.hpp"

#include "declarations/net_and_variable_types.hpp"
#include "declarations/plain_value_ranges.hpp"
#include "expressions/braced_tail.hpp"
#include "expressions/name_primary.hpp"
#include "framework/fast_path.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// [ data_type_or_implicit ] cover_point_identifier : before "coverpoint", all or nothing.
PResult<Tuple<Opt<DataTypeOrImplicit>, CoverPointIdentifier, Symbol>> cover_point_label(Span s) {
  OSTREL_OPT(type, &data_type_or_implicit_cover_point);
  OSTREL_TRY(name, identifier_as<CoverPointIdentifier>(s));
  OSTREL_TRY(colon, symbol(s, ":"));
  return ok(s, Tuple<Opt<DataTypeOrImplicit>, CoverPointIdentifier, Symbol>{std::move(type), std::move(name),
                                                                            std::move(colon)});
}

// The inside of a bins body: attribute instances before the first item only, then each item with its ";".
PResult<Tuple<Vec<AttributeInstance>, Vec<Tuple<BinsOrOptions, Symbol>>>> bins_body(Span s) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_MANY(items, sequence_of(&bins_or_options, sym(";")));
  return ok(s, Tuple<Vec<AttributeInstance>, Vec<Tuple<BinsOrOptions, Symbol>>>{std::move(attrs),
                                                                                std::move(items)});
}

// The items of a cross body, each ending where it says.
PResult<Vec<CrossBodyItem>> cross_body_items(Span s) {
  OSTREL_MANY(items, &cross_body_item);
  return ok(s, std::move(items));
}

// ( [ tf_port_list ] ): the ports of a covergroup or of its sample function. Kept out of the rule bodies,
// whose frames it would make too large for deep nesting.
[[gnu::noinline]] PResult<Paren<Opt<TfPortList>>> port_list_in_paren(Span s) {
  return in_paren_optional(&tf_port_list)(s);
}

// The body and end of a covergroup, and its record built with the header already read.
template <class... Head>
[[gnu::noinline]] PResult<CovergroupDeclaration> covergroup_body(Span s, Head... head) {
  OSTREL_MANY(items, recovery_point(&coverage_spec_or_option));
  OSTREL_TRY(kw_endgroup, keyword(s, "endgroup"));
  OSTREL_OPT(label, colon_label(&identifier_as<CovergroupIdentifier>));
  return ok(s, CovergroupDeclaration(std::move(head)..., std::move(items), std::move(kw_endgroup),
                                     std::move(label)));
}

// function sample ( [ tf_port_list ] ) after the "with" of a sample event, kept out of its rule body.
[[gnu::noinline]] PResult<CoverageEventSample> sample_after(Span s, Keyword kw_with) {
  OSTREL_TRY(kw_function, keyword(s, "function"));
  OSTREL_TRY(kw_sample, keyword(s, "sample"));
  OSTREL_TRY(ports, port_list_in_paren(s));
  return ok(s, CoverageEventSample(std::move(kw_with), std::move(kw_function), std::move(kw_sample),
                                   std::move(ports)));
}

// The bins form `first`; where the ";" after every bins item does not follow it, the form `longer`
// instead if that reads further.
template <auto first, auto longer>
PResult<BinsOrOptions> unless_longer(Span s) {
  PResult<BinsOrOptions> r = first(s);
  if (!r.ok() || r.rest().empty() || r.rest().rest.starts_with(';')) return r;
  PResult<BinsOrOptions> other = longer(s);
  return other.ok() && other.rest().offset > r.rest().offset ? other : r;
}

}  // namespace

// covergroup_declaration ::= covergroup covergroup_identifier [ ( [ tf_port_list ] ) ] [ coverage_event ] ;
//   { coverage_spec_or_option } endgroup [ : covergroup_identifier ]
// A broken port list or event is absent, so the ";" is expected where it began; a bad item ends the
// body, so "endgroup" is expected at its start. The end label is kept as written, never compared.
OSTREL_RULE(CovergroupDeclaration, covergroup_declaration, first_of("covergroup")) {
  OSTREL_TRY(kw_covergroup, keyword(s, "covergroup"));
  OSTREL_TRY(name, identifier_as<CovergroupIdentifier>(s));
  OSTREL_OPT(ports, &port_list_in_paren);
  OSTREL_OPT(event, &coverage_event);
  OSTREL_TRY(semi, symbol(s, ";"));
  return covergroup_body(s, std::move(kw_covergroup), std::move(name), std::move(ports), std::move(event),
                         std::move(semi));
}

// coverage_spec_or_option ::= { attribute_instance } coverage_spec | { attribute_instance } coverage_option ;
// The option form reads the attribute instances again, from the memo table.
namespace {

PResult<CoverageSpecOrOption> coverage_spec_or_option_generic(Span s) {
  using U = CoverageSpecOrOption;
  Choice<U> c(s);
  if (c.alt_union(&coverage_spec_or_option_spec)) return c.done();
  if (c.alt_union(&coverage_spec_or_option_option)) return c.done();
  return c.fail();
}

// The option form at s, where "option" or "type_option" stands there with "." after it: no
// coverage_spec reads that. A coverage_spec begins with "coverpoint", "cross", a label and ":", or a data
// type and a label, and no data type reads a "." (its scopes are "::"): so the coverage_spec form fails,
// and the option form, without attributes, is the result where it succeeds. Elsewhere the generic body.
// The option at s where it is "option", ".", a simple name, "=" and a plain value (plain_range_operand)
// before ";": the first form of coverage_option, which succeeds so. Elsewhere the rule reads it.
PResult<CoverageOption> plain_or_rule_option(const Span& s) {
  using U = CoverageOption;
  if (!s.rest.starts_with("option")) return coverage_option(s);
  PResult<Keyword> kw_option = keyword(s, "option");
  if (!kw_option.ok()) return coverage_option(s);
  PResult<Symbol> dot = symbol(kw_option.rest(), ".");
  if (!dot.ok()) return coverage_option(s);
  PResult<Identifier> member = simple_identifier_token(dot.rest());
  if (!member.ok()) return coverage_option(s);
  PResult<Symbol> eq = symbol(member.rest(), "=");
  if (!eq.ok()) return coverage_option(s);
  Opt<PResult<Expression>> value = plain_range_operand(eq.rest());
  if (!value || !value->rest().rest.starts_with(';')) return coverage_option(s);
  const Span end = value->rest();
  return ok(end, U(U::CoverageOptionOption{}, CoverageOptionOption(kw_option.take_node(), dot.take_node(),
                                                                   MemberIdentifier(member.take_node()),
                                                                   eq.take_node(), value->take_node())));
}

PResult<CoverageSpecOrOption> coverage_option_item_fast(Span s) {
  using U = CoverageSpecOrOption;
  PResult<CoverageOption> option = plain_or_rule_option(s);
  if (!option.ok()) return option.recoverable() ? coverage_spec_or_option_generic(s) : option.take_failure();
  PResult<Symbol> semi = symbol(option.rest(), ";");
  if (!semi.ok()) return semi.recoverable() ? coverage_spec_or_option_generic(s) : semi.take_failure();
  return ok(semi.rest(), U(U::CoverageSpecOrOptionOption{},
                           CoverageSpecOrOptionOption({}, option.take_node(), semi.take_node())));
}

// Whether "option" or "type_option" stands at s as a word, with "." after it (blanks between).
bool option_word_then_dot(const Span& s) {
  const std::string_view t = s.rest;
  size_t n = t.starts_with("option") ? 6 : t.starts_with("type_option") ? 11 : 0;
  if (n == 0) return false;
  while (n < t.size() && is_blank(t[n])) ++n;
  return n < t.size() && t[n] == '.';
}

bool begins_cross(std::string_view t) noexcept;
Opt<PResult<CoverCross>> plain_cross(const Span& s);

// An item that begins with a word and is no option: the spec form, tried first, reads no attribute
// there, and its coverage_spec is the cross (begins_cross) or else the cover point where that
// succeeds, as coverage_spec gives them. Elsewhere the generic body.
PResult<CoverageSpecOrOption> coverage_spec_item_fast(Span s) {
  using U = CoverageSpecOrOption;
  using C = CoverageSpec;
  auto item = [](const Span& end, C spec) {
    return ok(end, U(U::CoverageSpecOrOptionSpec{}, CoverageSpecOrOptionSpec({}, std::move(spec))));
  };
  if (begins_cross(s.rest)) {
    Opt<PResult<CoverCross>> plain = plain_cross(s);
    PResult<CoverCross> cross = plain ? std::move(*plain) : cover_cross(s);
    if (!cross.ok()) return cross.recoverable() ? coverage_spec_or_option_generic(s) : cross.take_failure();
    const Span end = cross.rest();
    return item(end, C(C::CoverCross{}, cross.take_node()));
  }
  PResult<CoverPoint> point = cover_point(s);
  if (!point.ok()) return point.recoverable() ? coverage_spec_or_option_generic(s) : point.take_failure();
  const Span end = point.rest();
  return item(end, C(C::CoverPoint{}, point.take_node()));
}

}  // namespace

OSTREL_RULE(CoverageSpecOrOption, coverage_spec_or_option, kFirstDataTypeOrImplicit | FirstSet("(")) {
  // At an end word ("endgroup") the cover point's implicit type and optional name read nothing, and it
  // fails there wanting "coverpoint"; every other form fails there too.
  if (!leading_end_word(s).empty()) {
    return with_fast_path<CoverageSpecOrOption>(
        "coverage_spec_or_option", s,
        [](Span at) -> PResult<CoverageSpecOrOption> {
          note_refusal(at, TriedItem::keyword("coverpoint"));
          return fail(at, EntryKind::NoAlternative);
        },
        &coverage_spec_or_option_generic);
  }
  if (option_word_then_dot(s)) {
    return with_fast_path<CoverageSpecOrOption>("coverage_spec_or_option", s, &coverage_option_item_fast,
                                                &coverage_spec_or_option_generic);
  }
  if (s.rest.empty() || !is_word_start(s.rest[0])) return coverage_spec_or_option_generic(s);
  return with_fast_path<CoverageSpecOrOption>("coverage_spec_or_option", s, &coverage_spec_item_fast,
                                              &coverage_spec_or_option_generic);
}

OSTREL_CASE_RULE(CoverageSpecOrOption, CoverageSpecOrOptionSpec, coverage_spec_or_option_spec,
                 kFirstDataTypeOrImplicit | FirstSet("(")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(spec, coverage_spec(s));
  return ok(s, CoverageSpecOrOptionSpec(std::move(attrs), std::move(spec)));
}

OSTREL_CASE_RULE(CoverageSpecOrOption, CoverageSpecOrOptionOption, coverage_spec_or_option_option,
                 kFirstCoverageOption | FirstSet("(")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(option, coverage_option(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, CoverageSpecOrOptionOption(std::move(attrs), std::move(option), std::move(semi)));
}

// coverage_spec ::= cover_point | cover_cross
// A labelled cross fails the cover point at the missing "coverpoint" after its label.
namespace {

PResult<CoverageSpec> coverage_spec_generic(Span s) {
  using U = CoverageSpec;
  Choice<U> c(s);
  if (c.alt<U::CoverPoint>(&cover_point)) return c.done();
  if (c.alt<U::CoverCross>(&cover_cross)) return c.done();
  return c.fail();
}

// Whether t begins with the reserved "cross", or with a plain name, a ":" that is no "::" and
// "cross", blanks between.
bool begins_cross(std::string_view t) noexcept {
  size_t n = 0;
  if (!t.empty() && is_word_start(t[0])) {
    while (n < t.size() && is_identifier_char(static_cast<unsigned char>(t[n]))) ++n;
    if (t.substr(0, n) != "cross") {
      while (n < t.size() && is_blank(t[n])) ++n;
      if (n + 1 >= t.size() || t[n] != ':' || t[n + 1] == ':') return false;
      ++n;
      while (n < t.size() && is_blank(t[n])) ++n;
      t = t.substr(n);
      n = 0;
      while (n < t.size() && is_identifier_char(static_cast<unsigned char>(t[n]))) ++n;
    }
  }
  return t.substr(0, n) == "cross" && is_keyword("cross");
}

// A cross, labelled or not: the cover point form, tried first, finds no "coverpoint" where its label
// would end (the reserved "cross" is no name, no type and no "coverpoint"), so the cross form is the
// first to succeed where it reads the item. Where it fails the generic body runs.
PResult<CoverageSpec> cover_cross_fast(Span s) {
  PResult<CoverCross> cross = cover_cross(s);
  if (!cross.ok()) return cross.recoverable() ? coverage_spec_generic(s) : cross.take_failure();
  const Span rest = cross.rest();
  return ok(rest, CoverageSpec(CoverageSpec::CoverCross{}, cross.take_node()));
}

// The cross at s where its label, if any, and its items are simple names and ";" ends it: what
// cover_cross gives there, every item a cover point name. The refusals after the last item (a further
// ",", "iff", a body's "{") lie at the ";". Absent elsewhere.
Opt<PResult<CoverCross>> plain_cross(const Span& s) {
  Span at = s;
  Opt<Tuple<CrossIdentifier, Symbol>> label;
  if (leading_keyword(s) != "cross") {
    PResult<Identifier> name = simple_identifier_token(s);
    if (!name.ok()) return {};
    PResult<Symbol> colon = symbol(name.rest(), ":");
    if (!colon.ok()) return {};
    at = colon.rest();
    label.emplace(CrossIdentifier(name.take_node()), colon.take_node());
  }
  PResult<Keyword> kw_cross = keyword(at, "cross");
  if (!kw_cross.ok()) return {};
  // A cover point name and the "," before it; false where they are not there.
  auto item = [](Span& at, PResult<Symbol>& comma, PResult<Identifier>& name) {
    comma = symbol(at, ",");
    if (!comma.ok()) return false;
    name = simple_identifier_token(comma.rest());
    if (!name.ok()) return false;
    at = name.rest();
    return true;
  };
  auto as_item = [](PResult<Identifier>& name) {
    return CrossItem(CrossItem::CoverPointIdentifier{}, CoverPointIdentifier(name.take_node()));
  };
  PResult<Identifier> first = simple_identifier_token(kw_cross.rest());
  if (!first.ok()) return {};
  at = first.rest();
  PResult<Symbol> comma = fail(at, EntryKind::Refused);
  PResult<Identifier> second = fail(at, EntryKind::Refused);
  if (!item(at, comma, second)) return {};
  Vec<Tuple<Symbol, CrossItem>> more;
  while (at.rest.starts_with(',')) {
    PResult<Symbol> sep = fail(at, EntryKind::Refused);
    PResult<Identifier> name = fail(at, EntryKind::Refused);
    if (!item(at, sep, name)) return {};
    more.push_back(Tuple<Symbol, CrossItem>{sep.take_node(), as_item(name)});
  }
  if (!at.rest.starts_with(';')) return {};
  note_refusal(at, TriedItem::keyword("iff"));
  PResult<Symbol> semi = symbol(at, ";");
  if (!semi.ok()) return {};
  const Span end = semi.rest();
  return PResult<CoverCross>(
      end, CoverCross(std::move(label), kw_cross.take_node(),
                      ListOfCrossItems(as_item(first), comma.take_node(),
                                       List<Symbol, CrossItem>{as_item(second), std::move(more)}),
                      none, CrossBody(CrossBody::Semicolon{}, semi.take_node())));
}

}  // namespace

OSTREL_RULE(CoverageSpec, coverage_spec, kFirstDataTypeOrImplicit) {
  if (!begins_cross(s.rest)) return coverage_spec_generic(s);
  return with_fast_path<CoverageSpec>("coverage_spec", s, &cover_cross_fast, &coverage_spec_generic);
}

// coverage_event ::= clocking_event | with function sample ( [ tf_port_list ] ) | @@ ( block_event_expression
// ) The clocking event's "@" also matches the first of "@@", and then fails for want of a name or "(".
OSTREL_RULE(CoverageEvent, coverage_event, FirstSet("@w")) {
  using U = CoverageEvent;
  Choice<U> c(s);
  if (c.alt<U::ClockingEvent>(&clocking_event)) return c.done();
  if (c.alt_union(&coverage_event_sample)) return c.done();
  if (c.alt_union(&coverage_event_at)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(CoverageEvent, CoverageEventSample, coverage_event_sample, FirstSet("w")) {
  OSTREL_TRY(kw_with, keyword(s, "with"));
  return sample_after(s, std::move(kw_with));
}

// "@@" is one token: its two characters stand together.
OSTREL_CASE_RULE(CoverageEvent, CoverageEventAt, coverage_event_at, FirstSet("@")) {
  OSTREL_TRY(at, symbol(s, "@@"));
  OSTREL_TRY(expr, paren(s, &block_event_expression));
  return ok(s, CoverageEventAt(std::move(at), std::move(expr)));
}

// block_event_expression ::= block_event_expression or block_event_expression
//   | begin hierarchical_btf_identifier | end hierarchical_btf_identifier
// The or form first: under its guard its left operand is one begin or end form, and the right operand
// holds the rest of the chain, so a chain nests to the right.
OSTREL_RULE(BlockEventExpression, block_event_expression, FirstSet("be")) {
  using U = BlockEventExpression;
  Choice<U> c(s);
  if (c.alt_union(&block_event_expression_or)) return c.done();
  if (c.alt_union(&block_event_expression_begin)) return c.done();
  if (c.alt_union(&block_event_expression_end)) return c.done();
  return c.fail();
}

OSTREL_GUARDED_CASE_RULE(BlockEventExpression, BlockEventExpressionOr, block_event_expression_or,
                         FirstSet("be")) {
  OSTREL_TRY(left, block_event_expression(s));
  OSTREL_TRY(kw_or, keyword(s, "or"));
  OSTREL_TRY(right, block_event_expression(s));
  return ok(s, BlockEventExpressionOr(std::move(left), std::move(kw_or), std::move(right)));
}

OSTREL_CASE_RULE(BlockEventExpression, BlockEventExpressionBegin, block_event_expression_begin,
                 FirstSet("b")) {
  OSTREL_TRY(kw_begin, keyword(s, "begin"));
  OSTREL_TRY(name, hierarchical_btf_identifier(s));
  return ok(s, BlockEventExpressionBegin(std::move(kw_begin), std::move(name)));
}

OSTREL_CASE_RULE(BlockEventExpression, BlockEventExpressionEnd, block_event_expression_end, FirstSet("e")) {
  OSTREL_TRY(kw_end, keyword(s, "end"));
  OSTREL_TRY(name, hierarchical_btf_identifier(s));
  return ok(s, BlockEventExpressionEnd(std::move(kw_end), std::move(name)));
}

namespace {

// A hierarchical task or function name that no class scope's "::" or "#" continues.
PResult<HierarchicalTfIdentifier> tf_name_not_scope(Span s) {
  OSTREL_TRY(id, (identifier_as<HierarchicalTfIdentifier, &hierarchical_identifier>(s)));
  if (auto scope = not_ahead(s, sym("::")); !scope.ok()) return scope.take_failure();
  if (auto params = not_ahead(s, sym("#")); !params.ok()) return params.take_failure();
  return ok(s, std::move(id));
}

}  // namespace

// hierarchical_btf_identifier ::= hierarchical_tf_identifier | hierarchical_block_identifier
//   | [ hierarchical_identifier . | class_scope ] method_identifier
// A block name reads as a task or function name, so the block case is never built. Whatever starts
// with a name is read as far as the hierarchical name goes, unless a class scope's "::" or "#" follows
// it: C::m and C#(T)::m are the method form.
OSTREL_RULE(HierarchicalBtfIdentifier, hierarchical_btf_identifier, kFirstHierarchical) {
  using U = HierarchicalBtfIdentifier;
  Choice<U> c(s);
  if (c.alt<U::HierarchicalTfIdentifier>(&tf_name_not_scope)) return c.done();
  if (c.alt_union(&hierarchical_btf_identifier_method)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(HierarchicalBtfIdentifier, HierarchicalBtfIdentifierMethod,
                 hierarchical_btf_identifier_method, kFirstHierarchical) {
  OSTREL_OPT(scope, &hierarchical_identifier_or_class_scope);
  OSTREL_TRY(method, identifier_as<MethodIdentifier>(s));
  return ok(s, HierarchicalBtfIdentifierMethod(std::move(scope), std::move(method)));
}

// hierarchical_identifier . | class_scope
OSTREL_RULE(HierarchicalIdentifierOrClassScope, hierarchical_identifier_or_class_scope, kFirstHierarchical) {
  using U = HierarchicalIdentifierOrClassScope;
  Choice<U> c(s);
  if (c.alt<U::Hierarchical>(sequence_of(&hierarchical_identifier, sym(".")))) return c.done();
  if (c.alt<U::ClassScope>(&class_scope)) return c.done();
  return c.fail();
}

// coverage_option ::= option . member_identifier = expression
//   | type_option . member_identifier = constant_expression
// "option" and "type_option" are reserved in no version: they are keywords here only.
OSTREL_RULE(CoverageOption, coverage_option, kFirstCoverageOption) {
  using U = CoverageOption;
  Choice<U> c(s);
  if (c.alt_union(&coverage_option_option)) return c.done();
  if (c.alt_union(&coverage_option_type_option)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(CoverageOption, CoverageOptionOption, coverage_option_option, FirstSet("o")) {
  OSTREL_TRY(kw_option, keyword(s, "option"));
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(member, identifier_as<MemberIdentifier>(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(value, expression(s));
  return ok(s, CoverageOptionOption(std::move(kw_option), std::move(dot), std::move(member), std::move(eq),
                                    std::move(value)));
}

OSTREL_CASE_RULE(CoverageOption, CoverageOptionTypeOption, coverage_option_type_option, FirstSet("t")) {
  OSTREL_TRY(kw_type_option, keyword(s, "type_option"));
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(member, identifier_as<MemberIdentifier>(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(value, constant_expression(s));
  return ok(s, CoverageOptionTypeOption(std::move(kw_type_option), std::move(dot), std::move(member),
                                        std::move(eq), std::move(value)));
}

// cover_point ::= [ [ data_type_or_implicit ] cover_point_identifier : ] coverpoint expression
//   [ iff ( expression ) ] bins_or_empty
// The type and label are all or nothing, and never reported: without the ":" the cover point starts
// over and expects "coverpoint" at its start. A tagged member before the bins leaves their braces to
// them ("coverpoint tagged a { }").
namespace {

// The guard and bins after a cover point's expression.
PResult<Tuple<Opt<node_of<decltype(iff_guard)>>, BinsOrEmpty>> cover_point_tail(Span s) {
  return sequence(
      s, [](Span s) { return optional(s, iff_guard); }, &bins_or_empty);
}

// The same where ";" or "{" follows the expression: no guard, the refusal of its "iff" there, and the
// ";" or the braced bins that bins_or_empty's choice takes first where they read. Elsewhere, and where
// the braced bins fail, the generic parts.
PResult<Tuple<Opt<node_of<decltype(iff_guard)>>, BinsOrEmpty>> cover_point_tail_plain(Span s) {
  using T = Tuple<Opt<node_of<decltype(iff_guard)>>, BinsOrEmpty>;
  if (s.rest.starts_with(';')) {
    note_refusal(s, TriedItem::keyword("iff"));
    PResult<Symbol> semi = symbol(s, ";");
    if (!semi.ok()) return semi.take_failure();
    const Span end = semi.rest();
    return ok(end, T{none, BinsOrEmpty(BinsOrEmpty::Semicolon{}, semi.take_node())});
  }
  if (!s.rest.starts_with('{')) return cover_point_tail(s);
  note_refusal(s, TriedItem::keyword("iff"));
  PResult<BinsOrEmpty> bins = bins_or_empty_non_empty(s);
  if (!bins.ok()) return bins.recoverable() ? cover_point_tail(s) : bins.take_failure();
  const Span end = bins.rest();
  return ok(end, T{none, bins.take_node()});
}

// The expression of a cover point that is a hierarchical name (with its selects) before the "{" of its
// bins or the ";" of none: that primary. Before ";" the expression's first form takes it; before "{"
// the forms ahead of the primary alone need an operator, "?", "inside", "matches", "++" or "--" after
// the name, or begin with a unary operator, "(" or "tagged", none of which is there, and the last form
// reads the primary. The refusals of every form lie where the primary ends. Empty where the shape does
// not hold; the expression then reads the primary again (operand_primary stores no flat one).
[[gnu::noinline]] Opt<PResult<Expression>> name_before_bins(Span s) {
  if (!kFirstSimpleIdentifier.admits(s)) return {};
  PResult<Primary> name = operand_primary(s);
  if (!name.ok() || !name.node().get_if<Primary::PrimaryHierarchical>()) return {};
  if (!name.rest().rest.starts_with('{') && !name.rest().rest.starts_with(';')) return {};
  const Span rest = name.rest();
  return PResult<Expression>(rest, Expression(Expression::Primary{}, name.take_node()));
}

// The label at s where it is a simple name that ":" but not "::" follows: the empty implicit type
// (data_type_or_implicit_cover_point, label_type_fast), the name and the ":". Elsewhere the generic part.
PResult<Tuple<Opt<DataTypeOrImplicit>, CoverPointIdentifier, Symbol>> plain_cover_point_label(Span s) {
  PResult<Identifier> id = simple_identifier_token(s);
  if (!id.ok() || !id.rest().rest.starts_with(':') || id.rest().rest.starts_with("::"))
    return cover_point_label(s);
  note_refusal(id.rest(), TriedItem::token(kIdentifierToken));
  PResult<Symbol> colon = symbol(id.rest(), ":");
  if (!colon.ok()) return cover_point_label(s);
  const Span end = colon.rest();
  return ok(end, Tuple<Opt<DataTypeOrImplicit>, CoverPointIdentifier, Symbol>{
                     DataTypeOrImplicit(DataTypeOrImplicit::ImplicitDataType{}, ImplicitDataType({}, {})),
                     CoverPointIdentifier(id.take_node()), colon.take_node()});
}

template <bool Fast>
PResult<CoverPoint> cover_point_form(Span s) {
  OSTREL_OPT(label, Fast ? &plain_cover_point_label : &cover_point_label);
  OSTREL_TRY(kw_coverpoint, keyword(s, "coverpoint"));
  if constexpr (Fast) {
    if (Opt<PResult<Expression>> expr = name_before_bins(s)) {
      if (expr->ok()) {
        auto tail = cover_point_tail_plain(expr->rest());
        if (tail.ok()) {
          const Span rest = tail.rest();
          auto parts = tail.take_node();
          return ok(rest, CoverPoint(std::move(label), std::move(kw_coverpoint), expr->take_node(),
                                     std::move(parts._0), std::move(parts._1)));
        }
        if (!tail.recoverable()) return tail.take_failure();
      }
    }
  }
  OSTREL_TRY(body, expression_then_braced(s, &cover_point_tail));
  return ok(s, CoverPoint(std::move(label), std::move(kw_coverpoint), std::move(body._0),
                          std::move(body._1._0), std::move(body._1._1)));
}

}  // namespace

OSTREL_RULE(CoverPoint, cover_point, kFirstDataTypeOrImplicit) {
  return with_fast_path<CoverPoint>("cover_point", s, &cover_point_form<true>, &cover_point_form<false>);
}

// The type before a cover point's label, kept as a data type only where a name follows it; a name
// alone is the label with an empty implicit type.
namespace {

PResult<DataTypeOrImplicit> data_type_or_implicit_cover_point_generic(Span s) {
  return type_or_implicit_form<DataTypeOrImplicit, DataTypeOrImplicit::DataType>(s, &data_type, &identifier);
}

// A simple name at s that ":" but not "::" follows (after its white space), as in "cp: coverpoint": no
// data type reads past the name there (its scopes need "::", its parameters "#", its dimensions "["), so
// no name follows a data type and the typed form fails; the empty implicit type, which the name
// follows, is the result. The refusals lie where the name ends. Elsewhere the generic body.
PResult<DataTypeOrImplicit> label_type_fast(Span s) {
  PResult<Identifier> id = simple_identifier_token(s);
  if (!id.ok()) return id.recoverable() ? data_type_or_implicit_cover_point_generic(s) : id.take_failure();
  const Span rest = id.rest();
  if (!rest.rest.starts_with(':') || rest.rest.starts_with("::"))
    return data_type_or_implicit_cover_point_generic(s);
  note_refusal(rest, TriedItem::token(kIdentifierToken));
  return ok(s, DataTypeOrImplicit(DataTypeOrImplicit::ImplicitDataType{}, ImplicitDataType({}, {})));
}

}  // namespace

OSTREL_RULE(DataTypeOrImplicit, data_type_or_implicit_cover_point, kFirstDataTypeOrImplicit) {
  if (s.rest.empty() || !is_word_start(s.rest[0])) return data_type_or_implicit_cover_point_generic(s);
  return with_fast_path<DataTypeOrImplicit>("data_type_or_implicit_cover_point", s, &label_type_fast,
                                            &data_type_or_implicit_cover_point_generic);
}

// bins_or_empty ::= { { attribute_instance } { bins_or_options ; } } | ;
// A bad item ends the body, so "}" is expected at its start.
OSTREL_RULE(BinsOrEmpty, bins_or_empty, FirstSet("{;")) {
  using U = BinsOrEmpty;
  Choice<U> c(s);
  if (c.alt_union(&bins_or_empty_non_empty)) return c.done();
  if (c.alt<U::Semicolon>(sym(";"))) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(BinsOrEmpty, BinsOrEmptyNonEmpty, bins_or_empty_non_empty, FirstSet("{")) {
  OSTREL_TRY(body, brace(s, &bins_body));
  return ok(s, BinsOrEmptyNonEmpty(std::move(body)));
}

// bins_or_options ::= coverage_option | the value-list, cover-point, set, transition, default-sequence
//   and default bins forms, in this order
// What follows "=" decides: "{" a value list, a name with "with" a cover point, any other expression a
// set (so "(a)" is a set, never a transition), "(" with "=>" a transition list. Where the item does not
// end after the value list or the set, the next form is taken if it reads further: "{a}++" is a set,
// "(a), (b)" a transition list. "default sequence" is tried before "default".
namespace {

PResult<BinsOrOptions> bins_or_options_generic(Span s) {
  using U = BinsOrOptions;
  Choice<U> c(s);
  if (c.alt<U::CoverageOption>(&coverage_option)) return c.done();
  if (c.alt_union(&unless_longer<&bins_or_options_covergroup, &bins_or_options_set_covergroup>))
    return c.done();
  if (c.alt_union(&bins_or_options_cover_point)) return c.done();
  if (c.alt_union(&unless_longer<&bins_or_options_set_covergroup, &bins_or_options_trans_list>))
    return c.done();
  if (c.alt_union(&bins_or_options_trans_list)) return c.done();
  if (c.alt_union(&bins_or_options_default_sequence)) return c.done();
  if (c.alt_union(&bins_or_options_default)) return c.done();
  return c.fail();
}

// An item that begins with a bins keyword, which no coverage option does. A value list after "=" is the
// first form to try, and the first to succeed where it reads the item. Where it fails, the default form
// is tried: it reads the same name and count before "=" as the value-list, cover-point and set forms,
// and then the reserved "default", at which they fail (it is no name nor expression) and the transition
// list does too (it begins with "("). The default-sequence form, tried before it, is then the answer
// where it reads the item. Elsewhere the generic body runs.
// The bins keyword `word` (one of the three) at s, in the case of its text.
PResult<BinsKeyword> bins_keyword_of(const Span& s, std::string_view word) {
  using U = BinsKeyword;
  PResult<Keyword> k = keyword(s, word);
  if (!k.ok()) return k.take_failure();
  const Span rest = k.rest();
  if (word == "bins") return ok(rest, U(U::Bins{}, k.take_node()));
  if (word == "illegal_bins") return ok(rest, U(U::IllegalBins{}, k.take_node()));
  return ok(rest, U(U::IgnoreBins{}, k.take_node()));
}

// The item at s where it is a bins keyword, a simple name, "=" and a braced range list or "default",
// ";" after it: the value-list form, which is tried first, or (where "default" stands, at which the
// value list fails) the default form, as bins_or_options_fast finds them. The refusals after the item
// (its "with" and "iff", the "sequence" of the default-sequence form) lie at the ";". Absent elsewhere;
// a failure that must reach the top is passed up.
Opt<PResult<BinsOrOptions>> plain_bins_item(const Span& s, std::string_view word) {
  using U = BinsOrOptions;
  PResult<BinsKeyword> bins = bins_keyword_of(s, word);
  if (!bins.ok()) return {};
  PResult<Identifier> name = simple_identifier_token(bins.rest());
  if (!name.ok()) return {};
  PResult<Symbol> eq = symbol(name.rest(), "=");
  if (!eq.ok()) return {};
  const Span after = eq.rest();
  if (after.rest.starts_with('{')) {
    auto ranges = brace_before_semicolon(after, &covergroup_range_list);
    if (!ranges) return {};
    if (!ranges->ok()) return PResult<U>(ranges->take_failure());
    const Span end = ranges->rest();
    note_refusal(end, TriedItem::keyword("with"));
    return PResult<U>(end, U(U::BinsOrOptionsCovergroup{},
                             BinsOrOptionsCovergroup(none, bins.take_node(), BinIdentifier(name.take_node()),
                                                     none, eq.take_node(), ranges->take_node(), none, none)));
  }
  if (leading_keyword(after) != "default") return {};
  PResult<Keyword> kw_default = keyword(after, "default");
  if (!kw_default.ok() || !kw_default.rest().rest.starts_with(';')) return {};
  const Span end = kw_default.rest();
  note_refusal(end, TriedItem::keyword("sequence"));
  return PResult<U>(end, U(U::BinsOrOptionsDefault{},
                           BinsOrOptionsDefault(bins.take_node(), BinIdentifier(name.take_node()), none,
                                                eq.take_node(), kw_default.take_node(), none)));
}

PResult<BinsOrOptions> bins_or_options_fast(Span s) {
  using U = BinsOrOptions;
  const std::string_view word = leading_keyword(s);
  if (word != "bins" && word != "illegal_bins" && word != "ignore_bins") return bins_or_options_generic(s);
  if (Opt<PResult<U>> plain = plain_bins_item(s, word)) return std::move(*plain);
  PResult<U> values = unless_longer<&bins_or_options_covergroup, &bins_or_options_set_covergroup>(s);
  if (values.ok() || !values.recoverable()) return values;
  PResult<U> fallback = bins_or_options_default(s);
  if (!fallback.ok()) return fallback.recoverable() ? bins_or_options_generic(s) : std::move(fallback);
  PResult<U> sequence = bins_or_options_default_sequence(s);
  if (sequence.ok() || !sequence.recoverable()) return sequence;
  return fallback;
}

}  // namespace

OSTREL_RULE(BinsOrOptions, bins_or_options, kFirstCoverageOption | kFirstBinsKeyword | FirstSet("w")) {
  if (!kFirstBinsKeyword.admits(s)) return bins_or_options_generic(s);
  return with_fast_path<BinsOrOptions>("bins_or_options", s, &bins_or_options_fast, &bins_or_options_generic);
}

// cover_cross ::= [ cross_identifier : ] cross list_of_cross_items [ iff ( expression ) ] cross_body
OSTREL_RULE(CoverCross, cover_cross, kFirstIdentifier) {
  OSTREL_OPT(label, sequence_of(&identifier_as<CrossIdentifier>, sym(":")));
  OSTREL_TRY(kw_cross, keyword(s, "cross"));
  OSTREL_TRY(items, list_of_cross_items(s));
  OSTREL_OPT(iff, iff_guard);
  OSTREL_TRY(body, cross_body(s));
  return ok(s, CoverCross(std::move(label), std::move(kw_cross), std::move(items), std::move(iff),
                          std::move(body)));
}

// list_of_cross_items ::= cross_item , cross_item { , cross_item }
// A "," without an item after it stays unread.
OSTREL_RULE(ListOfCrossItems, list_of_cross_items, kFirstIdentifier) {
  OSTREL_TRY(first, cross_item(s));
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(rest, list(s, ",", &cross_item));
  return ok(s, ListOfCrossItems(std::move(first), std::move(comma), std::move(rest)));
}

// cross_item ::= cover_point_identifier | variable_identifier
// Both are one name, so every item is read as a cover point and the variable case is never built.
OSTREL_RULE(CrossItem, cross_item, kFirstIdentifier) {
  OSTREL_TRY(name, identifier_as<CoverPointIdentifier>(s));
  return ok(s, CrossItem(CrossItem::CoverPointIdentifier{}, std::move(name)));
}

// cross_body ::= { { cross_body_item } } | ;
OSTREL_RULE(CrossBody, cross_body, FirstSet("{;")) {
  using U = CrossBody;
  Choice<U> c(s);
  if (c.alt_union(&cross_body_non_empty)) return c.done();
  if (c.alt<U::Semicolon>(sym(";"))) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(CrossBody, CrossBodyNonEmpty, cross_body_non_empty, FirstSet("{")) {
  OSTREL_TRY(body, brace(s, &cross_body_items));
  return ok(s, CrossBodyNonEmpty(std::move(body)));
}

// cross_body_item ::= function_declaration | bins_selection_or_option ;
// One ";" after a selection or option, none after a function declaration.
OSTREL_RULE(CrossBodyItem, cross_body_item, FirstSet("f(") | kFirstCoverageOption | kFirstBinsKeyword) {
  using U = CrossBodyItem;
  Choice<U> c(s);
  if (c.alt<U::FunctionDeclaration>(&function_declaration)) return c.done();
  if (c.alt<U::Selection>(sequence_of(&bins_selection_or_option, sym(";")))) return c.done();
  return c.fail();
}

// bins_selection_or_option ::= { attribute_instance } coverage_option | { attribute_instance } bins_selection
OSTREL_RULE(BinsSelectionOrOption, bins_selection_or_option,
            FirstSet("(") | kFirstCoverageOption | kFirstBinsKeyword) {
  using U = BinsSelectionOrOption;
  Choice<U> c(s);
  if (c.alt_union(&bins_selection_or_option_coverage)) return c.done();
  if (c.alt_union(&bins_selection_or_option_bins)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(BinsSelectionOrOption, BinsSelectionOrOptionCoverage, bins_selection_or_option_coverage,
                 FirstSet("(") | kFirstCoverageOption) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(option, coverage_option(s));
  return ok(s, BinsSelectionOrOptionCoverage(std::move(attrs), std::move(option)));
}

OSTREL_CASE_RULE(BinsSelectionOrOption, BinsSelectionOrOptionBins, bins_selection_or_option_bins,
                 FirstSet("(") | kFirstBinsKeyword) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(selection, bins_selection(s));
  return ok(s, BinsSelectionOrOptionBins(std::move(attrs), std::move(selection)));
}

// bins_selection ::= bins_keyword bin_identifier = select_expression [ iff ( expression ) ]
OSTREL_RULE(BinsSelection, bins_selection, kFirstBinsKeyword) {
  OSTREL_TRY(bins, bins_keyword(s));
  OSTREL_TRY(name, identifier_as<BinIdentifier>(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(expr, select_expression(s));
  OSTREL_OPT(iff, iff_guard);
  return ok(s,
            BinsSelection(std::move(bins), std::move(name), std::move(eq), std::move(expr), std::move(iff)));
}

}  // namespace ostrel::parser
