// Left-hand values: net and variable lvalues in their name, brace, pattern and streaming forms, and the
// nonrange variable lvalue.
#include "behavioral_statements/statement_shapes.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// [ assignment_pattern_expression_type ] pattern, as R: an lvalue pattern with its optional type.
template <class R, class P>
PResult<R> lvalue_pattern_form(Span s, P&& pattern) {
  OSTREL_OPT(type, &assignment_pattern_expression_type);
  OSTREL_TRY(list, pattern(s));
  return ok(s, R(std::move(type), std::move(list)));
}

// What follows a name that is the type of an assignment pattern rather than a net: "'" of the pattern,
// or the parameters or the "::" of a class scope ("c#(1)::t'{a}", "p::c::t'{a}").
PResult<Symbol> pattern_type_continues(Span s) { return first_symbol(s, "'", "#", "::"); }

PResult<NetLvalue> net_lvalue_generic(Span s) {
  using U = NetLvalue;
  Choice<U> c(s);
  if (c.alt_union(not_followed_by(&net_lvalue_identifier, &pattern_type_continues))) return c.done();
  if (c.alt_union(&net_lvalue_lvalue)) return c.done();
  if (c.alt_union(&net_lvalue_pattern)) return c.done();
  return c.fail();
}

// Whether t starts with what ends a net lvalue in its common places: the "=" of a continuous assignment
// (no second "=" after it), or the "," ")" or "}" after a gate's terminal or a braced list's item.
bool net_lvalue_end_at(std::string_view t) {
  if (t.empty()) return false;
  if (t[0] == '=') return t.size() > 1 && t[1] != '=';
  return t[0] == ',' || t[0] == ')' || t[0] == '}';
}

// A simple name, no reserved word, with or without a select in brackets, that (past blanks) what ends a
// net lvalue follows (net_lvalue_end_at). The name form is the result: its dotted form needs a "." after
// the first name or its bit selects, its package scope "::", the type of a pattern "'", "#" or "::"; each
// is refused where the lvalue ends, and so is the select. The brace and pattern forms need "{" or "'"
// first. Elsewhere the generic body runs.
PResult<NetLvalue> net_lvalue_fast(Span s) {
  const size_t n = shapes::word_length(s.rest);
  if (n == 0 || is_keyword(s.rest.substr(0, n))) return net_lvalue_generic(s);
  size_t j = n;
  while (j < s.rest.size() && is_blank(s.rest[j])) ++j;
  const std::string_view after = s.rest.substr(j);
  if (!after.starts_with('[') && !net_lvalue_end_at(after)) return net_lvalue_generic(s);
  PResult<Identifier> id = simple_identifier_token(s);
  if (!id.ok()) return id.recoverable() ? net_lvalue_generic(s) : id.take_failure();
  PResult<ConstantSelect> sel =
      PResult<ConstantSelect>(id.rest(), ConstantSelect({}, ConstantBitSelect({}), {}));
  if (id.rest().rest.starts_with('[')) {
    sel = constant_select(id.rest());
    if (!sel.ok()) return sel.recoverable() ? net_lvalue_generic(s) : sel.take_failure();
  }
  if (!net_lvalue_end_at(sel.rest().rest)) return net_lvalue_generic(s);
  note_refusal(sel.rest(), TriedItem::symbol("["));
  using Name = PsOrHierarchicalNetIdentifier;
  return ok(sel.rest(), NetLvalue(NetLvalue::NetLvalueIdentifier{},
                                  NetLvalueIdentifier(Name(Name::PsOrHierarchicalNetIdentifierPackageScope{},
                                                           PsOrHierarchicalNetIdentifierPackageScope(
                                                               {}, NetIdentifier(id.take_node()))),
                                                      sel.take_node())));
}

}  // namespace

// net_lvalue ::= ps_or_hierarchical_net_identifier constant_select | { net_lvalue { , net_lvalue } }
//              | [ assignment_pattern_expression_type ] assignment_pattern_net_lvalue
// The name comes first, unless what follows it continues the type of a pattern: "T'{a, b}" is one typed
// pattern.
OSTREL_RULE(NetLvalue, net_lvalue, kFirstHierarchical | FirstSet("{'")) {
  if (!kFirstSimpleIdentifier.admits(s)) return net_lvalue_generic(s);
  return with_fast_path<NetLvalue>("net_lvalue", s, &net_lvalue_fast, &net_lvalue_generic);
}

// ps_or_hierarchical_net_identifier constant_select
OSTREL_CASE_RULE(NetLvalue, NetLvalueIdentifier, net_lvalue_identifier, kFirstHierarchical) {
  OSTREL_TRY(id, ps_or_hierarchical_net_identifier(s));
  OSTREL_TRY(sel, constant_select(s));
  return ok(s, NetLvalueIdentifier(std::move(id), std::move(sel)));
}

// [ assignment_pattern_expression_type ] assignment_pattern_net_lvalue
OSTREL_CASE_RULE(NetLvalue, NetLvaluePattern, net_lvalue_pattern, kFirstHierarchical | FirstSet("'")) {
  return lvalue_pattern_form<NetLvaluePattern>(s, &assignment_pattern_net_lvalue);
}

// assignment_pattern_net_lvalue ::= '{ net_lvalue { , net_lvalue } }
OSTREL_RULE(AssignmentPatternNetLvalue, assignment_pattern_net_lvalue, FirstSet("'")) {
  OSTREL_TRY(items, apostrophe_brace(s, comma_list(&net_lvalue)));
  return ok(s, AssignmentPatternNetLvalue(std::move(items)));
}

// { net_lvalue { , net_lvalue } }
OSTREL_CASE_RULE(NetLvalue, NetLvalueLvalue, net_lvalue_lvalue, FirstSet("{")) {
  OSTREL_TRY(lvalues, brace(s, comma_list(&net_lvalue)));
  return ok(s, NetLvalueLvalue(std::move(lvalues)));
}

// variable_lvalue ::= [ implicit_class_handle . | package_scope ] hierarchical_variable_identifier select
//                   | { variable_lvalue { , variable_lvalue } }
//                   | [ assignment_pattern_expression_type ] assignment_pattern_variable_lvalue
//                   | streaming_concatenation
// The pattern comes first, so T'{a, b} is one typed pattern. Simulators also take a member after what
// the name form cannot read on (variable_lvalue_member_select, variable_lvalue_call_member): the name
// form is refused where a "." or a call's "(" follows it, those forms come next, and then the name form
// again, which is the result wherever they fail.
namespace {

using MemberSelect = Tuple<VariableLvalueIdentifier, Select>;
using CallMember = Tuple<TfCall, Select>;

// Whether t starts with a "." or a call's "(" (not the "(*" of an attribute).
bool member_or_call_at(std::string_view t) {
  return t.starts_with('.') || (t.starts_with('(') && shapes::byte_after_blanks(t, 1) != '*');
}

PResult<None> member_or_call_follows(Span s) {
  if (member_or_call_at(s.rest)) return ok(s, None{});
  return fail(s, EntryKind::Unwanted);
}

// A select that starts with a member, after part.
template <class P, class F>
PResult<Tuple<P, Select>> member_select_after(Span s, F&& part) {
  OSTREL_TRY(head, part(s));
  if (!s.rest.starts_with('.')) return fail(s, EntryKind::ExpectedChar, '.');
  OSTREL_TRY(sel, select(s));
  if (!sel.members) return fail(s, EntryKind::ExpectedChar, '.');
  return ok(s, Tuple<P, Select>{std::move(head), std::move(sel)});
}

// The name form, then a select that starts with a member: "c[i++].d", where the index is no constant
// expression, so that the name's steps end before it and the name form's select before the ".".
PResult<MemberSelect> variable_lvalue_member_select(Span s) {
  return member_select_after<VariableLvalueIdentifier>(s, [](Span s) -> PResult<VariableLvalueIdentifier> {
    OSTREL_TRY(named, variable_lvalue_identifier(s));
    return ok(s, named.get<VariableLvalue::VariableLvalueIdentifier>());
  });
}

// A task or function call with its arguments, then a select that starts with a member: "f().x".
PResult<CallMember> variable_lvalue_call_member(Span s) {
  return member_select_after<TfCall>(s, [](Span s) -> PResult<TfCall> {
    OSTREL_TRY(call, tf_call(s));
    if (!call.args) return fail(s, EntryKind::ExpectedChar, '(');
    return ok(s, std::move(call));
  });
}

PResult<VariableLvalue> variable_lvalue_generic(Span s) {
  using U = VariableLvalue;
  Choice<U> c(s);
  if (c.alt_union(&variable_lvalue_pattern)) return c.done();
  if (c.alt_union(not_followed_by(&variable_lvalue_identifier, &member_or_call_follows))) return c.done();
  if (c.alt<U::MemberSelect>(&variable_lvalue_member_select)) return c.done();
  if (c.alt<U::CallMember>(&variable_lvalue_call_member)) return c.done();
  if (c.alt_union(&variable_lvalue_identifier)) return c.done();
  if (c.alt_union(&variable_lvalue_lvalue)) return c.done();
  if (c.alt<U::StreamingConcatenation>(&streaming_concatenation)) return c.done();
  return c.fail();
}

// Whether the select after a name at s is empty: no member part ("."), bit select or part select ("[")
// starts there, nor white space or a directive the select might read.
bool empty_select_at(Span s) {
  return !s.rest.empty() && s.rest[0] != '[' && s.rest[0] != '.' && s.rest[0] != '`' && !is_blank(s.rest[0]);
}

// The empty select at s (empty_select_at), with the refusals of its first member part and bracket.
PResult<Select> empty_select(Span s) {
  note_refusal(s, TriedItem::symbol("."));
  note_refusal(s, TriedItem::symbol("["));
  return ok(s, Select({}, BitSelect({}), {}));
}

// Whether t opens with a simple name that blanks and then neither "[", ".", a comment nor a directive
// follow: the dotted name there is that name alone (its steps need "." after the name or its
// constant select) and its select is empty.
bool lone_name_at(std::string_view t) noexcept {
  size_t n = 0;
  while (n < t.size() && is_identifier_char(static_cast<unsigned char>(t[n]))) ++n;
  while (n < t.size() && is_blank(t[n])) ++n;
  return n < t.size() && !CharSet(".[/`\\").has(static_cast<unsigned char>(t[n]));
}

// The dotted name at s where a plain name stands alone there (lone_name_at): that name, read as a token
// rather than through the memoised name rules, with the refusals of a step and a select where it ends.
PResult<HierarchicalIdentifier> lone_name(Span s) {
  PResult<Identifier> id = simple_identifier_token(s);
  if (!id.ok()) return hierarchical_identifier(s);
  const Span end = id.rest();
  note_refusal(end, TriedItem::symbol("["));
  note_refusal(end, TriedItem::symbol("."));
  return ok(end, HierarchicalIdentifier(Opt<Root>{}, {}, id.take_node()));
}

// A plain name first, no scope, cast or parameters after it (shapes::starts_with_plain_name): the
// pattern form fails, as every type it could read ends at a name of the dotted name (a type name, a
// generate-stepped parameter name), where "[", "." or what follows the lvalue stands, never "'"; the
// scope of the name form is absent (no "this", "super", "$unit" or "name ::"). So the name form is the
// result, as hierarchical_name_select reads it: the dotted name and its select, where no "." follows
// them (which would make it try shorter dotted names). Elsewhere the generic body runs.
// Before a call's "(" the member form fails (no "." there): the call form is the result where it reads,
// else the name form.
// After a class handle (shapes::starts_with_class_handle) the pattern form fails too: no type starts
// with "this" or "super", reserved words that every name form refuses. The name form is the result
// where neither "." nor a call's "(" follows it.
PResult<VariableLvalue> variable_lvalue_fast(Span s) {
  using U = VariableLvalue;
  if (shapes::starts_with_class_handle(s.rest)) {
    PResult<VariableLvalue> named = variable_lvalue_identifier(s);
    if (named.ok() && member_or_call_at(named.rest().rest)) return variable_lvalue_generic(s);
    return named.ok() || !named.recoverable() ? std::move(named) : variable_lvalue_generic(s);
  }
  if (!shapes::starts_with_plain_name(s.rest)) return variable_lvalue_generic(s);
  PResult<HierarchicalIdentifier> id = lone_name_at(s.rest) ? lone_name(s) : hierarchical_identifier(s);
  if (!id.ok()) return id.recoverable() ? variable_lvalue_generic(s) : id.take_failure();
  if (id.node().root) return variable_lvalue_generic(s);
  PResult<Select> sel =
      empty_select_at(id.rest()) ? PResult<Select>(empty_select(id.rest())) : select(id.rest());
  if (!sel.ok()) return sel.recoverable() ? variable_lvalue_generic(s) : sel.take_failure();
  const std::string_view after = sel.rest().rest;
  if (after.starts_with('.') || after.starts_with('\'')) return variable_lvalue_generic(s);
  if (member_or_call_at(after)) {
    PResult<CallMember> call = variable_lvalue_call_member(s);
    if (call.ok()) return ok(call.rest(), U(U::CallMember{}, call.take_node()));
    if (!call.recoverable()) return call.take_failure();
  }
  return ok(sel.rest(),
            U(U::VariableLvalueIdentifier{},
              VariableLvalueIdentifier(Opt<ImplicitClassHandleOrPackageScope>{},
                                       HierarchicalVariableIdentifier(id.take_node()), sel.take_node())));
}

}  // namespace

OSTREL_RULE(VariableLvalue, variable_lvalue, kFirstHierarchical | FirstSet("{'")) {
  return with_fast_path<VariableLvalue>("variable_lvalue", s, &variable_lvalue_fast,
                                        &variable_lvalue_generic);
}

// [ implicit_class_handle . | package_scope ] hierarchical_variable_identifier select
OSTREL_CASE_RULE(VariableLvalue, VariableLvalueIdentifier, variable_lvalue_identifier, kFirstHierarchical) {
  OSTREL_OPT(scope, &implicit_class_handle_or_package_scope);
  OSTREL_TRY(name, hierarchical_name_select(s));
  return ok(s, VariableLvalueIdentifier(std::move(scope), HierarchicalVariableIdentifier(std::move(name._0)),
                                        std::move(name._1)));
}

// [ assignment_pattern_expression_type ] assignment_pattern_variable_lvalue
OSTREL_CASE_RULE(VariableLvalue, VariableLvaluePattern, variable_lvalue_pattern,
                 kFirstHierarchical | FirstSet("'")) {
  return lvalue_pattern_form<VariableLvaluePattern>(s, &assignment_pattern_variable_lvalue);
}

// assignment_pattern_variable_lvalue ::= '{ variable_lvalue { , variable_lvalue } }
OSTREL_RULE(AssignmentPatternVariableLvalue, assignment_pattern_variable_lvalue, FirstSet("'")) {
  OSTREL_TRY(items, apostrophe_brace(s, comma_list(&variable_lvalue)));
  return ok(s, AssignmentPatternVariableLvalue(std::move(items)));
}

// { variable_lvalue { , variable_lvalue } }
OSTREL_CASE_RULE(VariableLvalue, VariableLvalueLvalue, variable_lvalue_lvalue, FirstSet("{")) {
  OSTREL_TRY(lvalues, brace(s, comma_list(&variable_lvalue)));
  return ok(s, VariableLvalueLvalue(std::move(lvalues)));
}

// nonrange_variable_lvalue ::= [ implicit_class_handle . | package_scope ] hierarchical_variable_identifier
//                              nonrange_select
OSTREL_RULE(NonrangeVariableLvalue, nonrange_variable_lvalue, kFirstHierarchical) {
  OSTREL_OPT(scope, &implicit_class_handle_or_package_scope);
  OSTREL_TRY(name, hierarchical_name_nonrange_select(s));
  return ok(s, NonrangeVariableLvalue(std::move(scope), HierarchicalVariableIdentifier(std::move(name._0)),
                                      std::move(name._1)));
}

}  // namespace ostrel::parser
