// The table of every grammar rule by its function name, for tools and tests.
#pragma once

#include <string_view>
#include <vector>

#include <ostrel/nodes.hpp>

#include "framework/result.hpp"

namespace ostrel::parser {

struct RuleEntry {
  std::string_view name;
  std::string_view key;  // the memo key; empty for a rule without a memo entry
  PResult<AnyNode> (*parse)(Span s);
};

template <class T, auto Rule>
PResult<AnyNode> as_any_node(Span s) {
  PResult<T> r = Rule(s);
  if (!r.ok()) return r.take_failure();
  if constexpr (NodeType<T>) {
    return PResult<AnyNode>(r.rest(), AnyNode(r.take_node()));
  } else {
    return fail(s, EntryKind::NoAlternative);  // a type a later part of the grammar declares
  }
}

const std::vector<RuleEntry>& rule_table();
// The rule of that name, or null.
const RuleEntry* find_rule(std::string_view name);

}  // namespace ostrel::parser
