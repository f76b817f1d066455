// Identifier tokens, package and class scopes, and hierarchical names.
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

constexpr CharSet kWordStart("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_");
constexpr CharSet kWordRest("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$");
constexpr CharSet kCWordRest("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
constexpr CharSet kEscapedEnd(" \t\r\n");

// A letter or "_", then any run of `rest`. A reserved word of the version in force is refused just
// after it, so that a choice prefers this report to one made at the word's start.
PResult<Locate> word_text(Span s, const CharSet& rest) {
  auto head = run_of(s, kWordStart);
  if (!head.ok()) return head.take_failure();
  Span end = head.rest();
  if (auto tail = run_of(end, rest); tail.ok()) end = tail.rest();
  const uint64_t len = end.offset - s.offset;
  if (is_keyword(s.rest.substr(0, len))) return fail(end, EntryKind::Refused);
  return ok(end, s.locate(len));
}

PResult<Locate> simple_identifier_text(Span s) { return word_text(s, kWordRest); }

// A backslash and everything up to white space or the end of the text; never a reserved word.
PResult<Locate> escaped_identifier_text(Span s) {
  auto backslash = exact_text(s, "\\");
  if (!backslash.ok()) return backslash.take_failure();
  auto name = run_outside(backslash.rest(), kEscapedEnd);
  if (!name.ok()) return name.take_failure();
  return ok(name.rest(), s.locate(name.rest().offset - s.offset));
}

// An optional package scope and a name wrapped as Name: the record R of the two.
template <class R, class Name>
PResult<R> package_scoped(Span s) {
  Failure f;
  Opt<PackageScope> scope;  if (!opt_part(s, scope, &package_scope, f)) return f;
  OSTREL_TRY(id, identifier(s));
  return ok(s, R(std::move(scope), Name(std::move(id))));
}

// A dotted name wrapped as H.
template <class H>
PResult<H> hierarchical_as(Span s) {
  return map(s, &hierarchical_identifier, [](HierarchicalIdentifier h) { return H(std::move(h)); });
}

// The package-scope form (a rule with a memo key, giving U), else the dotted name as case Dotted.
template <class U, class Dotted>
PResult<U> scoped_or_hierarchical(Span s, PResult<U> (*scoped)(Span)) {
  Choice<U> c(s);
  if (c.alt_union(scoped)) return c.done();
  if (c.template alt<Dotted>(&hierarchical_as<typename Dotted::type>)) return c.done();
  return c.fail();
}

// An implicit class handle and the "." after it; without the ".", no handle is taken.
PResult<Tuple<ImplicitClassHandle, Symbol>> handle_dot(Span s) {
  return sequence(s, &implicit_class_handle, [](Span s) { return symbol(s, "."); });
}

// A name and the "." after it, taken only when another name follows the ".".
template <class Name, class Select, class F>
PResult<Tuple<Name, Select, Symbol>> dotted_step(Span s, F&& select) {
  OSTREL_TRY(id, identifier(s));
  OSTREL_TRY(sel, select(s));
  OSTREL_TRY(dot, symbol(s, "."));
  auto next = look_ahead(s, &identifier);
  if (!next.ok()) return next.take_failure();
  return ok(s, Tuple<Name, Select, Symbol>{Name(std::move(id)), std::move(sel), std::move(dot)});
}

PResult<Tuple<Identifier, ConstantBitSelect, Symbol>> hierarchical_step(Span s) {
  return dotted_step<Identifier, ConstantBitSelect>(s, &constant_bit_select);
}

// A generate block name, at most one bracketed index, and ".".
PResult<Tuple<GenerateBlockIdentifier, Opt<Bracket<ConstantExpression>>, Symbol>> generate_step(Span s) {
  return dotted_step<GenerateBlockIdentifier, Opt<Bracket<ConstantExpression>>>(s, [](Span s) {
    return optional(s, [](Span s) { return bracket(s, &constant_expression); });
  });
}

}  // namespace

// identifier ::= simple_identifier | escaped_identifier
// The escaped form is tried first: on a tie of the two failures its report is kept.
OSTREL_RULE(Identifier, identifier, kFirstIdentifier) {
  Choice<Identifier> c(s);
  if (c.alt<Identifier::EscapedIdentifier>(&escaped_identifier)) return c.done();
  if (c.alt<Identifier::SimpleIdentifier>(&simple_identifier)) return c.done();
  return c.fail();
}

// The same without the white space after the name: macro names, whose text after them matters.
OSTREL_RULE(Identifier, identifier_exact) {
  Choice<Identifier> c(s);
  if (c.alt<Identifier::EscapedIdentifier>(&escaped_identifier_exact)) return c.done();
  if (c.alt<Identifier::SimpleIdentifier>(&simple_identifier_exact)) return c.done();
  return c.fail();
}

OSTREL_RULE(SimpleIdentifier, simple_identifier, kFirstSimpleIdentifier) {
  OSTREL_TRY(loc, simple_identifier_text(s));
  return token_record<SimpleIdentifier>(s, loc);
}

OSTREL_RULE(SimpleIdentifier, simple_identifier_exact) {
  OSTREL_TRY(loc, simple_identifier_text(s));
  return ok(s, SimpleIdentifier(loc, Vec<WhiteSpace>()));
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
OSTREL_RULE(CIdentifier, c_identifier) {
  OSTREL_TRY(loc, word_text(s, kCWordRest));
  return token_record<CIdentifier>(s, loc);
}

// system_tf_identifier ::= $[ a-zA-Z0-9_$ ]{ [ a-zA-Z0-9_$ ] }
OSTREL_RULE(SystemTfIdentifier, system_tf_identifier) {
  auto dollar = exact_text(s, "$");
  if (!dollar.ok()) return dollar.take_failure();
  auto name = run_of(dollar.rest(), kWordRest);
  if (!name.ok()) return name.take_failure();
  return token_record<SystemTfIdentifier>(name.rest(), s.locate(name.rest().offset - s.offset));
}

OSTREL_RULE(VariableIdentifier, variable_identifier) {
  OSTREL_TRY(id, identifier(s));
  return ok(s, VariableIdentifier(std::move(id)));
}

// package_scope ::= package_identifier :: | $unit ::
// Any name followed by "::" is taken as a package: there is no symbol table to ask.
OSTREL_RULE(PackageScope, package_scope, kFirstHierarchical) {
  Choice<PackageScope> c(s);
  if (c.alt_union(&package_scope_package)) return c.done();
  if (c.alt<PackageScope::Unit>(&unit)) return c.done();
  return c.fail();
}

OSTREL_RULE(PackageScope, package_scope_package, kFirstIdentifier) {
  OSTREL_TRY(id, identifier(s));
  OSTREL_TRY(colons, symbol(s, "::"));
  return ok(s, PackageScope(PackageScope::PackageScopePackage{},
                            PackageScopePackage(PackageIdentifier(std::move(id)), std::move(colons))));
}

OSTREL_RULE(Unit, unit, FirstSet("$")) {
  OSTREL_TRY(kw, keyword(s, "$unit"));
  OSTREL_TRY(colons, symbol(s, "::"));
  return ok(s, Unit(std::move(kw), std::move(colons)));
}

OSTREL_RULE(Local, local, FirstSet("l")) {
  OSTREL_TRY(kw, keyword(s, "local"));
  OSTREL_TRY(colons, symbol(s, "::"));
  return ok(s, Local(std::move(kw), std::move(colons)));
}

// ps_class_identifier ::= [ package_scope ] class_identifier, and its three siblings.
OSTREL_RULE(PsClassIdentifier, ps_class_identifier) {
  return package_scoped<PsClassIdentifier, ClassIdentifier>(s);
}

OSTREL_RULE(PsCovergroupIdentifier, ps_covergroup_identifier) {
  return package_scoped<PsCovergroupIdentifier, CovergroupIdentifier>(s);
}

OSTREL_RULE(PsCheckerIdentifier, ps_checker_identifier) {
  return package_scoped<PsCheckerIdentifier, CheckerIdentifier>(s);
}

OSTREL_RULE(PsIdentifier, ps_identifier) { return package_scoped<PsIdentifier, Identifier>(s); }

// ps_type_identifier ::= [ local :: | package_scope | class_scope ] type_identifier
OSTREL_RULE(PsTypeIdentifier, ps_type_identifier) {
  Failure f;
  Opt<LocalOrPackageScopeOrClassScope> scope;
  if (!opt_part(s, scope, &local_or_package_scope_or_class_scope, f)) return f;
  OSTREL_TRY(id, identifier(s));
  return ok(s, PsTypeIdentifier(std::move(scope), TypeIdentifier(std::move(id))));
}

OSTREL_RULE(LocalOrPackageScopeOrClassScope, local_or_package_scope_or_class_scope) {
  Choice<LocalOrPackageScopeOrClassScope> c(s);
  if (c.alt<LocalOrPackageScopeOrClassScope::Local>(&local)) return c.done();
  if (c.alt<LocalOrPackageScopeOrClassScope::PackageScope>(&package_scope)) return c.done();
  if (c.alt<LocalOrPackageScopeOrClassScope::ClassScope>(&class_scope)) return c.done();
  return c.fail();
}

OSTREL_RULE(PackageScopeOrClassScope, package_scope_or_class_scope) {
  Choice<PackageScopeOrClassScope> c(s);
  if (c.alt<PackageScopeOrClassScope::PackageScope>(&package_scope)) return c.done();
  if (c.alt<PackageScopeOrClassScope::ClassScope>(&class_scope)) return c.done();
  return c.fail();
}

// Here the class scope comes before the package scope, so "N::x" gives a class scope.
OSTREL_RULE(ImplicitClassHandleOrClassScopeOrPackageScope,
            implicit_class_handle_or_class_scope_or_package_scope) {
  using U = ImplicitClassHandleOrClassScopeOrPackageScope;
  Choice<U> c(s);
  if (c.alt<U::Handle>(&handle_dot)) return c.done();
  if (c.alt<U::ClassScope>(&class_scope)) return c.done();
  if (c.alt<U::PackageScope>(&package_scope)) return c.done();
  return c.fail();
}

OSTREL_RULE(ImplicitClassHandleOrPackageScope, implicit_class_handle_or_package_scope) {
  using U = ImplicitClassHandleOrPackageScope;
  Choice<U> c(s);
  if (c.alt<U::Handle>(&handle_dot)) return c.done();
  if (c.alt<U::PackageScope>(&package_scope)) return c.done();
  return c.fail();
}

OSTREL_RULE(ImplicitClassHandleOrClassScope, implicit_class_handle_or_class_scope) {
  using U = ImplicitClassHandleOrClassScope;
  Choice<U> c(s);
  if (c.alt<U::Handle>(&handle_dot)) return c.done();
  if (c.alt<U::ClassScope>(&class_scope)) return c.done();
  return c.fail();
}

// hierarchical_identifier ::= [ $root . ] { identifier constant_bit_select . } identifier
// A step is taken only when a name follows its ".", so the last name is always the final one and the
// selects after it are left to the caller.
OSTREL_RULE(HierarchicalIdentifier, hierarchical_identifier, kFirstHierarchical) {
  Failure f;
  Opt<Root> top;
  if (!opt_part(s, top, &root, f)) return f;
  Vec<Tuple<Identifier, ConstantBitSelect, Symbol>> steps;
  if (!many_part(s, steps, &hierarchical_step, f)) return f;
  OSTREL_TRY(id, identifier(s));
  return ok(s, HierarchicalIdentifier(std::move(top), std::move(steps), std::move(id)));
}

OSTREL_RULE(Root, root, FirstSet("$")) {
  OSTREL_TRY(kw, keyword(s, "$root"));
  OSTREL_TRY(dot, symbol(s, "."));
  return ok(s, Root(std::move(kw), std::move(dot)));
}

// ps_or_hierarchical_array_identifier ::=
//   [ implicit_class_handle . | class_scope | package_scope ] hierarchical_array_identifier
OSTREL_RULE(PsOrHierarchicalArrayIdentifier, ps_or_hierarchical_array_identifier) {
  Failure f;
  Opt<ImplicitClassHandleOrClassScopeOrPackageScope> scope;
  if (!opt_part(s, scope, &implicit_class_handle_or_class_scope_or_package_scope, f)) return f;
  OSTREL_TRY(id, hierarchical_as<HierarchicalArrayIdentifier>(s));
  return ok(s, PsOrHierarchicalArrayIdentifier(std::move(scope), std::move(id)));
}

// ps_or_hierarchical_net_identifier ::= [ package_scope ] net_identifier | hierarchical_net_identifier
// The package-scope form takes any plain name and stops after it ("a.b" gives "a"); the dotted form
// is reached only for "$root" and for a package scope with no name after it.
OSTREL_RULE(PsOrHierarchicalNetIdentifier, ps_or_hierarchical_net_identifier) {
  using U = PsOrHierarchicalNetIdentifier;
  return scoped_or_hierarchical<U, U::HierarchicalNetIdentifier>(
      s, &ps_or_hierarchical_net_identifier_package_scope);
}

OSTREL_RULE(PsOrHierarchicalNetIdentifier, ps_or_hierarchical_net_identifier_package_scope) {
  using U = PsOrHierarchicalNetIdentifier;
  return as_case<U, U::PsOrHierarchicalNetIdentifierPackageScope>(
      s, &package_scoped<PsOrHierarchicalNetIdentifierPackageScope, NetIdentifier>);
}

OSTREL_RULE(PsOrHierarchicalPropertyIdentifier, ps_or_hierarchical_property_identifier) {
  using U = PsOrHierarchicalPropertyIdentifier;
  return scoped_or_hierarchical<U, U::HierarchicalPropertyIdentifier>(
      s, &ps_or_hierarchical_property_identifier_package_scope);
}

OSTREL_RULE(PsOrHierarchicalPropertyIdentifier, ps_or_hierarchical_property_identifier_package_scope) {
  using U = PsOrHierarchicalPropertyIdentifier;
  return as_case<U, U::PsOrHierarchicalPropertyIdentifierPackageScope>(
      s, &package_scoped<PsOrHierarchicalPropertyIdentifierPackageScope, PropertyIdentifier>);
}

OSTREL_RULE(PsOrHierarchicalSequenceIdentifier, ps_or_hierarchical_sequence_identifier) {
  using U = PsOrHierarchicalSequenceIdentifier;
  return scoped_or_hierarchical<U, U::HierarchicalSequenceIdentifier>(
      s, &ps_or_hierarchical_sequence_identifier_package_scope);
}

OSTREL_RULE(PsOrHierarchicalSequenceIdentifier, ps_or_hierarchical_sequence_identifier_package_scope) {
  using U = PsOrHierarchicalSequenceIdentifier;
  return as_case<U, U::PsOrHierarchicalSequenceIdentifierPackageScope>(
      s, &package_scoped<PsOrHierarchicalSequenceIdentifierPackageScope, SequenceIdentifier>);
}

// ps_parameter_identifier ::= [ package_scope | class_scope ] parameter_identifier
//   | { generate_block_identifier [ [ constant_expression ] ] . } parameter_identifier
// The scope form takes a bare name, so the generate form runs only after a scope without a name.
OSTREL_RULE(PsParameterIdentifier, ps_parameter_identifier) {
  Choice<PsParameterIdentifier> c(s);
  if (c.alt_union(&ps_parameter_identifier_scope)) return c.done();
  if (c.alt_union(&ps_parameter_identifier_generate)) return c.done();
  return c.fail();
}

OSTREL_RULE(PsParameterIdentifier, ps_parameter_identifier_scope) {
  Failure f;
  Opt<PackageScopeOrClassScope> scope;  if (!opt_part(s, scope, &package_scope_or_class_scope, f)) return f;
  OSTREL_TRY(id, identifier(s));
  using U = PsParameterIdentifier;
  return ok(s, U(U::PsParameterIdentifierScope{},
                 PsParameterIdentifierScope(std::move(scope), ParameterIdentifier(std::move(id)))));
}

OSTREL_RULE(PsParameterIdentifier, ps_parameter_identifier_generate) {
  Failure f;
  Vec<Tuple<GenerateBlockIdentifier, Opt<Bracket<ConstantExpression>>, Symbol>> steps;
  if (!many_part(s, steps, &generate_step, f)) return f;
  OSTREL_TRY(id, identifier(s));
  using U = PsParameterIdentifier;
  return ok(s, U(U::PsParameterIdentifierGenerate{},
                 PsParameterIdentifierGenerate(std::move(steps), ParameterIdentifier(std::move(id)))));
}

}  // namespace ostrel::parser
