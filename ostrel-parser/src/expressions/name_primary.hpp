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

}  // namespace ostrel::parser
