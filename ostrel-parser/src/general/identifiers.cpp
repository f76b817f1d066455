// Identifier tokens, package and class scopes, and hierarchical names.
#include "general/identifiers.hpp"

#include <type_traits>

#include "framework/fast_path.hpp"
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

constexpr CharSet kWordRest("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$");
constexpr CharSet kEscapedEnd(" \t\r\n\f\v");

// The length of the word that text begins with, a letter or "_" and then any run of the byte class
// `rest`; 0 where none begins there.
inline size_t word_length(std::string_view text, uint8_t rest) noexcept {
  if (text.empty() || !is_word_start(text[0])) return 0;
  const char* p = text.data();
  const size_t size = text.size();
  size_t len = 1;
  while (len < size && in_byte_class(p[len], rest)) ++len;
  return len;
}

// Whether the word of len bytes at s is a name: a word, and no reserved word of the version in force.
bool is_name(const Span& s, size_t len) {
  return len != 0 && !is_keyword(std::string_view(s.rest.data(), len));
}

// The failure of a name at s where is_name refuses the word of len bytes there: where no word begins, an
// identifier is refused at s; a reserved word is refused just after it, so that a choice prefers this
// report to one made at the word's start.
Failure not_a_name(const Span& s, size_t len) {
  if (len != 0) return reserved_word_refusal(s, len);
  note_refusal(s, TriedItem::token(kIdentifierToken));
  return fail(s, EntryKind::RunOfSet);
}

// The token make(loc, ws) of the name at s (a word of word_length with `rest`) and the white space after
// it. No byte of a word is a line feed, so the span after it is on the same line.
template <class Make>
auto word_token(Span s, uint8_t rest, Make&& make) -> decltype(token_with(s, Locate{}, make)) {
  const size_t len = word_length(s.rest, rest);
  if (!is_name(s, len)) return not_a_name(s, len);
  return token_with(s.after(len, 0), s.locate(len), make);
}

// A token record T of the word at s and the white space after it.
template <class T>
PResult<T> word_record(Span s, uint8_t rest) {
  return word_token(s, rest, [](const Locate& l, Vec<WhiteSpace> ws) { return T(l, std::move(ws)); });
}

// A backslash and everything up to white space or the end of the text; never a reserved word. A byte
// that begins no UTF-8 character ends it too: no token takes one.
PResult<Locate> escaped_identifier_text(Span s) {
  if (s.rest.empty() || s.rest[0] != '\\') {
    note_refusal(s, TriedItem::token(kIdentifierToken));
    return fail(s, EntryKind::TextMismatch);
  }
  size_t n = 1;
  while (n < s.rest.size() && !kEscapedEnd.has(static_cast<unsigned char>(s.rest[n]))) {
    const size_t len = static_cast<unsigned char>(s.rest[n]) < 0x80 ? 1 : utf8_char_length(s.rest.substr(n));
    if (len == 0) break;
    n += len;
  }
  if (n == 1) {
    note_refusal(s, TriedItem::token(kIdentifierToken));
    return fail(s.after(1, 0), EntryKind::RunOutsideSet);
  }
  return ok(s.after(n, 0), s.locate(n));
}

// An optional package scope and a name wrapped as Name: the record R of the two.
template <class R, class Name>
PResult<R> package_scoped(Span s) {
  OSTREL_OPT(scope, &package_scope);
  OSTREL_TRY(id, identifier_as<Name>(s));
  return ok(s, R(std::move(scope), std::move(id)));
}

// The dotted name as case Dotted where it goes past the first name, else the package-scope form (a rule
// with a memo key, giving U), else the dotted name ("$root.s").
template <class U, class Dotted>
PResult<U> scoped_or_hierarchical(Span s, PResult<U> (*scoped)(const Span&)) {
  constexpr auto dotted = &identifier_as<typename Dotted::type, &hierarchical_identifier>;
  Choice<U> c(s);
  if (c.template alt<Dotted>(&dotted_past_name<typename Dotted::type>)) return c.done();
  if (c.alt_union(scoped)) return c.done();
  if (c.template alt<Dotted>(dotted)) return c.done();
  return c.fail();
}

// A class scope that reads more than a package scope at the same place; else no class scope here.
PResult<ClassScope> class_scope_past_package(Span s) {
  PResult<ClassScope> scope = class_scope(s);
  if (!scope.ok()) return scope;
  if (PResult<PackageScope> package = package_scope(s);
      package.ok() && scope.rest().offset <= package.rest().offset) {
    return fail(s, EntryKind::TextMismatch);
  }
  return scope;
}

// An implicit class handle and the "." after it; without the ".", no handle is taken.
PResult<Tuple<ImplicitClassHandle, Symbol>> handle_dot(Span s) {
  return sequence(s, &implicit_class_handle, sym("."));
}

// A name and the "." after it, taken only when another name follows the ".".
template <class Name, class Select, class F>
PResult<Tuple<Name, Select, Symbol>> dotted_step(Span s, F&& select) {
  OSTREL_TRY(id, identifier_as<Name>(s));
  OSTREL_TRY(sel, select(s));
  OSTREL_TRY(dot, symbol(s, "."));
  if (auto next = look_ahead(s, &identifier); !next.ok()) return next.take_failure();
  return ok(s, Tuple<Name, Select, Symbol>{std::move(id), std::move(sel), std::move(dot)});
}

PResult<Tuple<Identifier, ConstantBitSelect, Symbol>> hierarchical_step(Span s) {
  return dotted_step<Identifier, ConstantBitSelect>(s, &constant_bit_select);
}

// A generate block name, at most one bracketed index, and ".".
PResult<Tuple<GenerateBlockIdentifier, Opt<Bracket<ConstantExpression>>, Symbol>> generate_step(Span s) {
  return dotted_step<GenerateBlockIdentifier, Opt<Bracket<ConstantExpression>>>(
      s, [](Span s) { return optional(s, in_bracket(&constant_expression)); });
}

// The select of the kind Sel that reads nothing.
template <class Sel>
Sel empty_select() {
  if constexpr (std::is_same_v<Sel, Select>) {
    return Select({}, BitSelect({}), {});
  } else {
    return NonrangeSelect({}, BitSelect({}));
  }
}

// The select at s, where neither "." nor "[" stands there the one that reads nothing, as every part of
// it starts with one of those (refused at s), without the rule's memo entry.
template <class Sel>
PResult<Sel> select_at(Span s, PResult<Sel> (*sel)(const Span&)) {
  if (s.rest.starts_with('.') || s.rest.starts_with('[')) return sel(s);
  auto fast = [](Span s) -> PResult<Sel> {
    note_refusal(s, TriedItem::symbol("["));
    return ok(s, empty_select<Sel>());
  };
  return with_fast_path<Sel>("select", s, fast, sel);
}

template <class Sel>
PResult<Tuple<HierarchicalIdentifier, Sel>> name_then_select(Span s, PResult<Sel> (*sel)(const Span&)) {
  using R = Tuple<HierarchicalIdentifier, Sel>;
  PResult<HierarchicalIdentifier> whole = hierarchical_identifier(s);
  if (!whole.ok()) return whole.take_failure();
  PResult<Sel> tail = select_at(whole.rest(), sel);
  if (!tail.ok()) return tail.take_failure();
  PResult<R> best = ok(tail.rest(), R{whole.take_node(), tail.take_node()});
  if (!best.rest().rest.starts_with('.')) return best;
  Span t = s;
  Opt<Root> top;
  if (PResult<Root> r = root(t); r.ok()) {
    t = r.rest();
    top = r.take_node();
  }
  std::vector<Tuple<Identifier, ConstantBitSelect, Symbol>> steps;
  for (;;) {
    PResult<Identifier> name = identifier(t);
    if (!name.ok()) break;
    if (PResult<Sel> select = sel(name.rest()); select.ok() && select.rest().offset > best.rest().offset) {
      best = ok(select.rest(),
                R{HierarchicalIdentifier(top, Vec<Tuple<Identifier, ConstantBitSelect, Symbol>>(steps),
                                         name.take_node()),
                  select.take_node()});
    }
    PResult<Tuple<Identifier, ConstantBitSelect, Symbol>> step = hierarchical_step(t);
    if (!step.ok()) break;
    t = step.rest();
    steps.push_back(step.take_node());
  }
  return best;
}

}  // namespace

namespace {

// The generate form of a parameter name. A step of it is a step of a hierarchical name too, so the
// hierarchical name that the primary reads at the same place (a memo hit) tells where no step comes
// before the name ("a[i]").
PResult<PsParameterIdentifier> stepped_parameter_identifier(Span s) {
  if (PResult<HierarchicalIdentifier> dotted = hierarchical_identifier(s);
      !dotted.ok() || dotted.node().steps.empty())
    return fail(s, EntryKind::TextMismatch);
  return ps_parameter_identifier_generate(s);
}

}  // namespace

PResult<PsParameterIdentifier> dotted_parameter_identifier(Span s) {
  return past_first_name<PsParameterIdentifier, &stepped_parameter_identifier>(s);
}

PResult<PsParameterIdentifier> parameter_identifier_with_steps(Span s, size_t count) {
  using U = PsParameterIdentifier;
  Vec<Tuple<GenerateBlockIdentifier, Opt<Bracket<ConstantExpression>>, Symbol>> steps;
  for (size_t i = 0; i < count; ++i) {
    auto step = generate_step(s);
    if (!step.ok()) return step.take_failure();
    s = step.rest();
    steps.push_back(step.take_node());
  }
  OSTREL_TRY(id, identifier_as<ParameterIdentifier>(s));
  return ok(s, U(U::PsParameterIdentifierGenerate{},
                 PsParameterIdentifierGenerate(std::move(steps), std::move(id))));
}

PResult<Tuple<HierarchicalIdentifier, Select>> hierarchical_name_select(Span s) {
  return name_then_select<Select>(s, &select);
}

PResult<Tuple<HierarchicalIdentifier, NonrangeSelect>> hierarchical_name_nonrange_select(Span s) {
  return name_then_select<NonrangeSelect>(s, &nonrange_select);
}

namespace {

// A simple identifier's token as an Identifier (a lambda, so that token_with makes it inline).
constexpr auto kSimpleIdentifierCase = [](const Locate& l, Vec<WhiteSpace> ws) {
  return Identifier(Identifier::SimpleIdentifier{}, SimpleIdentifier(l, std::move(ws)));
};

}  // namespace

PResult<Identifier> simple_identifier_token(Span s) {
  return word_token(s, byte_class::kIdentifier, kSimpleIdentifierCase);
}

namespace {

// identifier ::= simple_identifier | escaped_identifier
// The escaped form is tried first: on a tie of the two failures its report is kept.
PResult<Identifier> identifier_generic(Span s) {
  using U = Identifier;
  Choice<U> c(s);
  if (c.alt<U::EscapedIdentifier>(&escaped_identifier)) return c.done();
  if (c.alt<U::SimpleIdentifier>(&simple_identifier)) return c.done();
  return c.fail();
}

// The identifier at the first byte of a word: the escaped form refuses that byte where it starts (noted
// as it notes it), so a name there is the simple identifier, made at once; a reserved word, whose refusal
// holds both forms' reports, goes to the generic body.
PResult<Identifier> identifier_fast(Span s) {
  const size_t len = word_length(s.rest, byte_class::kIdentifier);
  if (!is_name(s, len)) return identifier_generic(s);
  note_refusal(s, TriedItem::token(kIdentifierToken));
  return token_with(s.after(len, 0), s.locate(len), kSimpleIdentifierCase);
}

}  // namespace

// A trace shows the simple identifier's own step.
OSTREL_RULE(Identifier, identifier, kFirstIdentifier) {
  if (s.rest.empty() || !is_word_start(s.rest[0]) || parser_state().trace) return identifier_generic(s);
  return with_fast_path<Identifier>("identifier", s, &identifier_fast, &identifier_generic);
}

// The same without the white space after the name: macro names, whose text after them matters.
OSTREL_RULE(Identifier, identifier_exact, kFirstIdentifier) {
  using U = Identifier;
  Choice<U> c(s);
  if (c.alt<U::EscapedIdentifier>(&escaped_identifier_exact)) return c.done();
  if (c.alt<U::SimpleIdentifier>(&simple_identifier_exact)) return c.done();
  return c.fail();
}

OSTREL_RULE(SimpleIdentifier, simple_identifier, kFirstSimpleIdentifier) {
  return word_record<SimpleIdentifier>(s, byte_class::kIdentifier);
}

OSTREL_RULE(SimpleIdentifier, simple_identifier_exact, kFirstSimpleIdentifier) {
  const size_t len = word_length(s.rest, byte_class::kIdentifier);
  if (!is_name(s, len)) return not_a_name(s, len);
  return ok(s.after(len, 0), SimpleIdentifier(s.locate(len), Vec<WhiteSpace>()));
}

OSTREL_PLAIN_RULE(EscapedIdentifier, escaped_identifier) {
  OSTREL_TRY(loc, escaped_identifier_text(s));
  return token_record<EscapedIdentifier>(s, loc);
}

OSTREL_PLAIN_RULE(EscapedIdentifier, escaped_identifier_exact) {
  OSTREL_TRY(loc, escaped_identifier_text(s));
  return ok(s, EscapedIdentifier(loc, Vec<WhiteSpace>()));
}

// c_identifier ::= [ a-zA-Z_ ] { [ a-zA-Z0-9_ ] }: no "$", reserved words refused.
OSTREL_RULE(CIdentifier, c_identifier, kFirstSimpleIdentifier) {
  return word_record<CIdentifier>(s, byte_class::kCIdentifier);
}

// system_tf_identifier ::= $[ a-zA-Z0-9_$ ]{ [ a-zA-Z0-9_$ ] }
OSTREL_RULE(SystemTfIdentifier, system_tf_identifier, FirstSet("$")) {
  auto dollar = exact_text(s, "$");
  if (!dollar.ok()) return dollar.take_failure();
  auto name = run_of(dollar.rest(), kWordRest);
  if (!name.ok()) return name.take_failure();
  return token_record<SystemTfIdentifier>(name.rest(), s.locate(name.rest().offset - s.offset));
}

// variable_identifier ::= identifier
OSTREL_RULE(VariableIdentifier, variable_identifier, kFirstIdentifier) {
  return identifier_as<VariableIdentifier>(s);
}

// package_scope ::= package_identifier :: | $unit ::
// Any name followed by "::" is taken as a package: there is no symbol table to ask.
OSTREL_RULE(PackageScope, package_scope, kFirstHierarchical) {
  using U = PackageScope;
  Choice<U> c(s);
  if (c.alt_union(&package_scope_package)) return c.done();
  if (c.alt<U::Unit>(&unit)) return c.done();
  return c.fail();
}

// package_identifier ::
OSTREL_CASE_RULE(PackageScope, PackageScopePackage, package_scope_package, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<PackageIdentifier>(s));
  OSTREL_TRY(colons, symbol(s, "::"));
  return ok(s, PackageScopePackage(std::move(id), std::move(colons)));
}

// $unit ::
OSTREL_RULE(Unit, unit, FirstSet("$")) {
  OSTREL_TRY(kw, keyword(s, "$unit"));
  OSTREL_TRY(colons, symbol(s, "::"));
  return ok(s, Unit(std::move(kw), std::move(colons)));
}

// local ::
OSTREL_RULE(Local, local, FirstSet("l")) {
  OSTREL_TRY(kw, keyword(s, "local"));
  OSTREL_TRY(colons, symbol(s, "::"));
  return ok(s, Local(std::move(kw), std::move(colons)));
}

// ps_class_identifier ::= [ package_scope ] class_identifier, and its three siblings.
OSTREL_RULE(PsClassIdentifier, ps_class_identifier, kFirstHierarchical) {
  return package_scoped<PsClassIdentifier, ClassIdentifier>(s);
}

OSTREL_RULE(PsCovergroupIdentifier, ps_covergroup_identifier, kFirstHierarchical) {
  return package_scoped<PsCovergroupIdentifier, CovergroupIdentifier>(s);
}

OSTREL_RULE(PsCheckerIdentifier, ps_checker_identifier, kFirstHierarchical) {
  return package_scoped<PsCheckerIdentifier, CheckerIdentifier>(s);
}

OSTREL_RULE(PsIdentifier, ps_identifier, kFirstHierarchical) {
  return package_scoped<PsIdentifier, Identifier>(s);
}

// ps_type_identifier ::= [ local :: | package_scope | class_scope ] type_identifier
OSTREL_RULE(PsTypeIdentifier, ps_type_identifier, kFirstHierarchical) {
  OSTREL_OPT(scope, &local_or_package_scope_or_class_scope);
  OSTREL_TRY(id, identifier_as<TypeIdentifier>(s));
  return ok(s, PsTypeIdentifier(std::move(scope), std::move(id)));
}

// A scope before a name is a package scope where both read the same text (p::x), and a class scope
// where that goes further (p::C::x, $unit::C#(1)::x).
OSTREL_RULE(LocalOrPackageScopeOrClassScope, local_or_package_scope_or_class_scope, kFirstHierarchical) {
  using U = LocalOrPackageScopeOrClassScope;
  Choice<U> c(s);
  if (c.alt<U::Local>(&local)) return c.done();
  if (c.alt<U::ClassScope>(&class_scope_past_package)) return c.done();
  if (c.alt<U::PackageScope>(&package_scope)) return c.done();
  if (c.alt<U::ClassScope>(&class_scope)) return c.done();
  return c.fail();
}

OSTREL_RULE(PackageScopeOrClassScope, package_scope_or_class_scope, kFirstHierarchical) {
  using U = PackageScopeOrClassScope;
  Choice<U> c(s);
  if (c.alt<U::ClassScope>(&class_scope_past_package)) return c.done();
  if (c.alt<U::PackageScope>(&package_scope)) return c.done();
  if (c.alt<U::ClassScope>(&class_scope)) return c.done();
  return c.fail();
}

// Here the class scope comes before the package scope, so "N::x" gives a class scope.
OSTREL_RULE(ImplicitClassHandleOrClassScopeOrPackageScope,
            implicit_class_handle_or_class_scope_or_package_scope, kFirstHierarchical) {
  using U = ImplicitClassHandleOrClassScopeOrPackageScope;
  Choice<U> c(s);
  if (c.alt<U::Handle>(&handle_dot)) return c.done();
  if (c.alt<U::ClassScope>(&class_scope)) return c.done();
  if (c.alt<U::PackageScope>(&package_scope)) return c.done();
  return c.fail();
}

OSTREL_RULE(ImplicitClassHandleOrPackageScope, implicit_class_handle_or_package_scope, kFirstHierarchical) {
  using U = ImplicitClassHandleOrPackageScope;
  Choice<U> c(s);
  if (c.alt<U::Handle>(&handle_dot)) return c.done();
  if (c.alt<U::PackageScope>(&package_scope)) return c.done();
  return c.fail();
}

OSTREL_RULE(ImplicitClassHandleOrClassScope, implicit_class_handle_or_class_scope, kFirstHierarchical) {
  using U = ImplicitClassHandleOrClassScope;
  Choice<U> c(s);
  if (c.alt<U::Handle>(&handle_dot)) return c.done();
  if (c.alt<U::ClassScope>(&class_scope)) return c.done();
  return c.fail();
}

// hierarchical_identifier ::= [ $root . ] { identifier constant_bit_select . } identifier
// A step is taken only when a name follows its ".", so the last name is always the final one and the
// selects after it are left to the caller.
namespace {

PResult<HierarchicalIdentifier> hierarchical_identifier_generic(Span s) {
  OSTREL_OPT(top, &root);
  OSTREL_MANY(steps, &hierarchical_step);
  OSTREL_TRY(id, identifier(s));
  return ok(s, HierarchicalIdentifier(std::move(top), std::move(steps), std::move(id)));
}

// Whether t opens with a simple name that neither "[" nor "." follows, with nothing but blanks and line
// ends between (no comment or directive, which the generic body reads as white space).
bool name_without_step(std::string_view t) {
  size_t n = 0;
  while (n < t.size() && is_identifier_char(static_cast<unsigned char>(t[n]))) ++n;
  while (n < t.size() && (t[n] == ' ' || t[n] == '\t' || t[n] == '\n' || t[n] == '\r')) ++n;
  return n == t.size() || !CharSet(".[/`").has(static_cast<unsigned char>(t[n]));
}

// The name at s where a simple name stands there and neither "[" nor "." follows it (name_without_step):
// "$root" starts with "$", and the first step takes the name and an empty constant select and then needs
// ".". So the name is the final one, read once, and the refusals of the select and the step lie where
// it ends. Where the name fails (a reserved word), the generic body fails as it does.
PResult<HierarchicalIdentifier> hierarchical_identifier_fast(Span s) {
  PResult<Identifier> id = identifier(s);
  if (!id.ok()) return id.take_failure();
  const Span end = id.rest();
  note_refusal(end, TriedItem::symbol("["));
  note_refusal(end, TriedItem::symbol("."));
  return ok(end, HierarchicalIdentifier(Opt<Root>{}, {}, id.take_node()));
}

}  // namespace

OSTREL_RULE(HierarchicalIdentifier, hierarchical_identifier, kFirstHierarchical) {
  if (!kFirstSimpleIdentifier.admits(s) || !name_without_step(s.rest))
    return hierarchical_identifier_generic(s);
  return with_fast_path<HierarchicalIdentifier>("hierarchical_identifier", s, &hierarchical_identifier_fast,
                                                &hierarchical_identifier_generic);
}

// $root .
OSTREL_RULE(Root, root, FirstSet("$")) {
  OSTREL_TRY(kw, keyword(s, "$root"));
  OSTREL_TRY(dot, symbol(s, "."));
  return ok(s, Root(std::move(kw), std::move(dot)));
}

// ps_or_hierarchical_array_identifier ::=
//   [ implicit_class_handle . | class_scope | package_scope ] hierarchical_array_identifier
namespace {

PResult<PsOrHierarchicalArrayIdentifier> ps_or_hierarchical_array_identifier_generic(Span s) {
  OSTREL_OPT(scope, &implicit_class_handle_or_class_scope_or_package_scope);
  OSTREL_TRY(id, (identifier_as<HierarchicalArrayIdentifier, &hierarchical_identifier>(s)));
  return ok(s, PsOrHierarchicalArrayIdentifier(std::move(scope), std::move(id)));
}

// The array of a foreach header at s where a simple name stands there and a "[" after it that holds a
// simple name (neither "randomize" nor "std") and then "," or "]", and after a "]" no "[" or ".": the
// name alone. No handle, class scope or package scope starts with a name before "["; a step would take
// the name, the bracket as its constant select and a "." after it, which is not there (at "," the
// bracket does not close), so the dotted name is the first name. The refusals of that step lie where
// the bracket ends or at its ",". Elsewhere the generic body runs.
PResult<PsOrHierarchicalArrayIdentifier> ps_or_hierarchical_array_identifier_fast(Span s) {
  PResult<Identifier> id = simple_identifier_token(s);
  if (!id.ok()) return ps_or_hierarchical_array_identifier_generic(s);
  const Span after = id.rest();
  if (!after.rest.starts_with('[')) return ps_or_hierarchical_array_identifier_generic(s);
  PResult<Symbol> open = symbol(after, "[");
  if (!open.ok()) return ps_or_hierarchical_array_identifier_generic(s);
  const std::string_view index_text = open.rest().rest;
  size_t n = 0;
  while (n < index_text.size() && is_identifier_char(static_cast<unsigned char>(index_text[n]))) ++n;
  if (index_text.substr(0, n) == "randomize" || index_text.substr(0, n) == "std")
    return ps_or_hierarchical_array_identifier_generic(s);
  PResult<Identifier> index = simple_identifier_token(open.rest());
  if (!index.ok()) return ps_or_hierarchical_array_identifier_generic(s);
  const Span in = index.rest();
  if (in.rest.starts_with(',')) {
    note_refusal(in, TriedItem::symbol("]"));
  } else {
    PResult<Symbol> close = symbol(in, "]");
    if (!close.ok()) return ps_or_hierarchical_array_identifier_generic(s);
    const Span end = close.rest();
    if (end.rest.starts_with('[') || end.rest.starts_with('.'))
      return ps_or_hierarchical_array_identifier_generic(s);
    note_refusal(end, TriedItem::symbol("."));
  }
  return ok(after, PsOrHierarchicalArrayIdentifier(
                       {}, HierarchicalArrayIdentifier(HierarchicalIdentifier({}, {}, id.take_node()))));
}

}  // namespace

// Where a simple name stands, the array of a foreach header (ps_or_hierarchical_array_identifier_fast).
OSTREL_RULE(PsOrHierarchicalArrayIdentifier, ps_or_hierarchical_array_identifier, kFirstHierarchical) {
  if (!kFirstSimpleIdentifier.admits(s)) return ps_or_hierarchical_array_identifier_generic(s);
  return with_fast_path<PsOrHierarchicalArrayIdentifier>("ps_or_hierarchical_array_identifier", s,
                                                         &ps_or_hierarchical_array_identifier_fast,
                                                         &ps_or_hierarchical_array_identifier_generic);
}

// ps_or_hierarchical_net_identifier ::= [ package_scope ] net_identifier | hierarchical_net_identifier
// The dotted form first where it goes past the first name ("a.b", "a[1].b"), so that a net of a
// generate block's instance is one name; else the package-scope form, and the dotted form for "$root".
OSTREL_RULE(PsOrHierarchicalNetIdentifier, ps_or_hierarchical_net_identifier, kFirstHierarchical) {
  using U = PsOrHierarchicalNetIdentifier;
  Choice<U> c(s);
  if (c.alt<U::HierarchicalNetIdentifier>(&dotted_past_name<HierarchicalNetIdentifier>)) return c.done();
  if (c.alt_union(&ps_or_hierarchical_net_identifier_package_scope)) return c.done();
  if (c.alt<U::HierarchicalNetIdentifier>(
          &identifier_as<HierarchicalNetIdentifier, &hierarchical_identifier>)) {
    return c.done();
  }
  return c.fail();
}

// [ package_scope ] net_identifier
OSTREL_CASE_RULE(PsOrHierarchicalNetIdentifier, PsOrHierarchicalNetIdentifierPackageScope,
                 ps_or_hierarchical_net_identifier_package_scope, kFirstHierarchical) {
  return package_scoped<PsOrHierarchicalNetIdentifierPackageScope, NetIdentifier>(s);
}

OSTREL_RULE(PsOrHierarchicalPropertyIdentifier, ps_or_hierarchical_property_identifier, kFirstHierarchical) {
  using U = PsOrHierarchicalPropertyIdentifier;
  return scoped_or_hierarchical<U, U::HierarchicalPropertyIdentifier>(
      s, &ps_or_hierarchical_property_identifier_package_scope);
}

// [ package_scope ] property_identifier
OSTREL_CASE_RULE(PsOrHierarchicalPropertyIdentifier, PsOrHierarchicalPropertyIdentifierPackageScope,
                 ps_or_hierarchical_property_identifier_package_scope, kFirstHierarchical) {
  return package_scoped<PsOrHierarchicalPropertyIdentifierPackageScope, PropertyIdentifier>(s);
}

OSTREL_RULE(PsOrHierarchicalSequenceIdentifier, ps_or_hierarchical_sequence_identifier, kFirstHierarchical) {
  using U = PsOrHierarchicalSequenceIdentifier;
  return scoped_or_hierarchical<U, U::HierarchicalSequenceIdentifier>(
      s, &ps_or_hierarchical_sequence_identifier_package_scope);
}

// [ package_scope ] sequence_identifier
OSTREL_CASE_RULE(PsOrHierarchicalSequenceIdentifier, PsOrHierarchicalSequenceIdentifierPackageScope,
                 ps_or_hierarchical_sequence_identifier_package_scope, kFirstHierarchical) {
  return package_scoped<PsOrHierarchicalSequenceIdentifierPackageScope, SequenceIdentifier>(s);
}

// ps_parameter_identifier ::= [ package_scope | class_scope ] parameter_identifier
//   | { generate_block_identifier [ [ constant_expression ] ] . } parameter_identifier
// The generate form first where it goes past the first name ("u.t", "u[1].t"); else the scope form,
// which takes a bare name, and the generate form after a scope without a name.
OSTREL_RULE(PsParameterIdentifier, ps_parameter_identifier, kFirstHierarchical) {
  using U = PsParameterIdentifier;
  Choice<U> c(s);
  if (c.alt_union(&dotted_parameter_identifier)) return c.done();
  if (c.alt_union(&ps_parameter_identifier_scope)) return c.done();
  if (c.alt_union(&ps_parameter_identifier_generate)) return c.done();
  return c.fail();
}

// [ package_scope | class_scope ] parameter_identifier
OSTREL_CASE_RULE(PsParameterIdentifier, PsParameterIdentifierScope, ps_parameter_identifier_scope,
                 kFirstHierarchical) {
  OSTREL_OPT(scope, &package_scope_or_class_scope);
  OSTREL_TRY(id, identifier_as<ParameterIdentifier>(s));
  return ok(s, PsParameterIdentifierScope(std::move(scope), std::move(id)));
}

// { generate_block_identifier [ [ constant_expression ] ] . } parameter_identifier
OSTREL_CASE_RULE(PsParameterIdentifier, PsParameterIdentifierGenerate, ps_parameter_identifier_generate,
                 kFirstIdentifier) {
  OSTREL_MANY(steps, &generate_step);
  OSTREL_TRY(id, identifier_as<ParameterIdentifier>(s));
  return ok(s, PsParameterIdentifierGenerate(std::move(steps), std::move(id)));
}

}  // namespace ostrel::parser
