// The primary of a plain name: what the name fast paths of primaries and method-call roots build, and
// the test for a plain one.
#pragma once

#include "framework/parser.hpp"

namespace ostrel::parser {

// A hierarchical primary of one name and its select, with the empty class qualifier that the generic
// body reads before every name, no root and no steps.
inline Primary name_primary(Identifier id, Select select) {
  ClassQualifierOrPackageScope qualifier(ClassQualifierOrPackageScope::ClassQualifier{},
                                         ClassQualifier({}, {}));
  return Primary(Primary::PrimaryHierarchical{},
                 PrimaryHierarchical(std::move(qualifier), HierarchicalIdentifier({}, {}, std::move(id)),
                                     std::move(select)));
}

// The primary of a name with no select.
[[gnu::always_inline]] inline Primary plain_name_primary(Identifier id) {
  return name_primary(std::move(id), Select({}, BitSelect({}), {}));
}

// The same for a dotted name.
inline Primary name_primary(HierarchicalIdentifier id, Select select) {
  ClassQualifierOrPackageScope qualifier(ClassQualifierOrPackageScope::ClassQualifier{},
                                         ClassQualifier({}, {}));
  return Primary(Primary::PrimaryHierarchical{},
                 PrimaryHierarchical(std::move(qualifier), std::move(id), std::move(select)));
}

// A name alone as a constant function call: the call form of a constant primary reads a plain name so,
// with no arguments.
inline ConstantFunctionCall plain_name_call(Identifier id) {
  using Name = PsOrHierarchicalTfIdentifier;
  TfCall call(Name(Name::PsOrHierarchicalTfIdentifierPackageScope{},
                   PsOrHierarchicalTfIdentifierPackageScope({}, TfIdentifier(std::move(id)))),
              {}, {});
  return ConstantFunctionCall(
      FunctionSubroutineCall(SubroutineCall(SubroutineCall::TfCall{}, std::move(call))));
}

// Whether a primary is a literal or a name with selects alone: no qualifier but the one that reads
// nothing, no "$root", steps or members.
inline bool is_plain_primary(const Primary& p) {
  if (p.get_if<Primary::PrimaryLiteral>()) return true;
  const auto* h = p.get_if<Primary::PrimaryHierarchical>();
  if (!h || !h->qualifier || h->id.root || !h->id.steps.empty() || h->select.members) return false;
  const auto* q = h->qualifier->get_if<ClassQualifierOrPackageScope::ClassQualifier>();
  return q && !q->local && !q->scope;
}

// The bytes after a group ("(" or "{" and what it holds) where a primary may read on past it otherwise:
// a member, a cast, a select or a call; a directive or an escaped text is left alone too.
inline constexpr CharSet kGroupGoesOn(".'[(`\\");

// The primary at s, as the rule gives it. Where the primary can hold no bracket (flat_primary_at), its
// body runs without the rule's memo entry: such a primary is seldom asked for again at a place, and
// reading it again costs a token or two, whereas a lookup and a store cost more than that at every
// operand. A primary that may hold a select, a call, a group or a scope keeps its entry, which bounds
// the work of nested selects ("a[a[a[b]]]") asked for again from each form that reads them.
PResult<Primary> operand_primary(Span s);

// The subroutine call at s as subroutine_call gives it, without that rule's memo entry, where a plain
// task or function name, a system name, or a name, "." and a method's name, and its arguments are the
// whole call: no ".", "[" or "(" (nor "'") reads on past them. Absent where the rule's other forms decide.
Opt<PResult<SubroutineCall>> subroutine_call_in_place(Span s);

}  // namespace ostrel::parser
