// The primary of a plain name: what the name fast paths of primaries and method-call roots build.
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

}  // namespace ostrel::parser
