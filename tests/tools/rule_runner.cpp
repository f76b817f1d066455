// Running one grammar rule on a text, and the checks and forms of its tree.
#include "tools/rule_runner.hpp"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

#include "framework/memo.hpp"
#include "framework/rule_table.hpp"
#include "tree_text.hpp"

namespace ostrel::testing {

namespace {

// A node of the tree: its kind and address (a record and its first part share the address).
struct NodeKey {
  NodeKind kind;
  const void* ptr;
  bool operator==(const NodeKey&) const = default;
};
struct NodeKeyHash {
  size_t operator()(const NodeKey& k) const noexcept {
    return std::hash<const void*>()(k.ptr) ^ static_cast<size_t>(k.kind);
  }
};
using TokenHolders = std::unordered_set<NodeKey, NodeKeyHash>;

// Every node under root that holds a token outside white space.
TokenHolders token_holders(RefNode root) {
  TokenHolders holders;
  std::vector<std::pair<NodeKey, bool>> open;  // the nodes entered, and whether a token lies below yet
  size_t in_white_space = 0;
  EventIter it(root);
  while (auto e = it.next()) {
    const NodeKind kind = e->node.kind();
    if (kind == NodeKind::WhiteSpace) in_white_space += e->kind == NodeEvent::Enter ? 1 : -1;
    if (in_white_space > 0 || kind == NodeKind::WhiteSpace) continue;
    if (e->kind == NodeEvent::Enter) {
      open.push_back({NodeKey{kind, e->node.ptr()}, kind == NodeKind::Locate});
      continue;
    }
    auto [key, holds] = open.back();
    open.pop_back();
    if (!holds) continue;
    holders.insert(key);
    if (!open.empty()) open.back().second = true;
  }
  return holders;
}

// The children of a node that the types form shows: outside white space, and only those that hold a
// token when the node does (in a tree that holds no token, such as an empty qualifier, all are shown).
void shown_children(RefNode node, const TokenHolders& holders, RefNodes& out) {
  out.clear();
  node.push_children(out);
  const bool holds = holders.count(NodeKey{node.kind(), node.ptr()}) > 0;
  out.erase(
      std::remove_if(
          out.begin(), out.end(),
          [&](const RefNode& n) {
            return n.kind() == NodeKind::WhiteSpace || (holds && !holders.count(NodeKey{n.kind(), n.ptr()}));
          }),
      out.end());
}

}  // namespace

std::string types_text(RefNode root, std::string_view text) {
  std::string out;
  std::vector<std::pair<RefNode, size_t>> stack{{root, 0}};  // a node and its depth, the next one last
  const TokenHolders holders = token_holders(root);
  RefNodes children;
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    out.append(2 * depth, ' ');
    for (bool first = true;; first = false) {
      if (const Locate* loc = node.get_if<Locate>()) {  // a token held beside other children
        out.append(loc->str(text));
        break;
      }
      if (!first) out.push_back('/');
      out.append(kind_name(node.kind()));
      shown_children(node, holders, children);
      if (children.size() != 1) {
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth + 1);
        break;
      }
      node = children.front();
      if (const Locate* loc = node.get_if<Locate>()) {
        out.push_back(' ');
        out.append(loc->str(text));
        break;
      }
    }
    out.push_back('\n');
  }
  return out;
}

RuleRun run_rule(std::string_view rule, std::string_view text) {
  RuleRun run;
  const parser::RuleEntry* entry = parser::find_rule(rule);
  if (!entry) {
    run.known = false;
    return run;
  }
  parser::parser_state().memo.clear();
  const parser::Span start = parser::Span::of(text);
  parser::PResult<AnyNode> r = entry->parse(start);
  if (r.ok()) {
    run.parsed = true;
    const std::string consumed = "consumed " + std::to_string(r.rest().offset) + "\n";
    run.output = tree_text(r.node().ref(), text) + consumed;
    run.types = types_text(r.node().ref(), text) + consumed;
  } else {
    run.output = "failed at " + std::to_string(r.failure().report.first_offset()) + "\n";
    run.types = run.output;
  }
  return run;
}

}  // namespace ostrel::testing
