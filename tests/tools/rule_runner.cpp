// Running one grammar rule on a text, and the checks and forms of its tree.
#include "tools/rule_runner.hpp"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include <ostrel/tree_text.hpp>

#include "framework/memo.hpp"
#include "framework/rule_table.hpp"
#include "framework/top.hpp"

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

// Up to a few bytes of s from p, with line feeds and other control bytes escaped, in quotes.
std::string excerpt(std::string_view s, uint64_t p) {
  std::string out = "\"";
  for (uint64_t i = p; i < s.size() && i < p + 12; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20) {
      out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + (p + 12 < s.size() ? "...\"" : "\"");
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

std::string lossless_mismatch(RefNode root, std::string_view text, uint64_t consumed) {
  const std::string_view want = text.substr(0, consumed);
  uint64_t at = 0;  // bytes of want matched so far
  Iter it(root);
  while (auto n = it.next()) {
    const Locate* loc = n->get_if<Locate>();
    if (!loc) continue;
    const std::string_view got = loc->str(text);
    const std::string_view rest = want.substr(at);
    uint64_t same = 0;
    while (same < got.size() && same < rest.size() && got[same] == rest[same]) ++same;
    if (same < got.size() || got.size() != loc->len) {
      return "the leaves differ from the input at offset " + std::to_string(at + same) + ": the leaf at " +
             std::to_string(loc->offset) + ", length " + std::to_string(loc->len) + ", goes on with " +
             excerpt(got, same) + ", the input with " + excerpt(want, at + same);
    }
    at += got.size();
  }
  if (at < want.size()) {
    return "the leaves end at offset " + std::to_string(at) +
           ", before the input consumed, which goes on with " + excerpt(want, at);
  }
  return {};
}

RuleRun run_rule(std::string_view rule, std::string_view text, unsigned parts) {
  RuleRun run;
  const parser::RuleEntry* entry = parser::find_rule(rule);
  if (!entry) {
    run.known = false;
    return run;
  }
  parser::parser_state().memo.clear();
  parser::reset_furthest_refusal();
  const parser::Span start = parser::Span::of(text);
  parser::PResult<AnyNode> r = entry->parse(start);
  if (r.ok()) {
    run.parsed = true;
    run.consumed = r.rest().offset;
    const std::string consumed = "consumed " + std::to_string(r.rest().offset) + "\n";
    if (parts & kTreeText) run.output = tree_text(r.node().ref(), text) + consumed;
    if (parts & kTypes) run.types = types_text(r.node().ref(), text) + consumed;
    if (parts & kLossless) run.lossless = lossless_mismatch(r.node().ref(), text, r.rest().offset);
  } else {
    run.output = "failed at " + std::to_string(r.failure().report.first_offset()) + "\n";
    run.types = run.output;
    const parser::Failure& f = r.failure();
    run.report = "status " + std::to_string(static_cast<int>(f.status)) + ", " +
                 std::to_string(f.report.size()) + " entries:";
    for (const parser::ErrorEntry& e : f.report.entries()) {
      run.report += " " + std::to_string(e.span.offset) + ":" + std::to_string(e.span.line) + " " +
                    parser::entry_kind_name(e.kind);
    }
    run.report += "\n";
    // The second run is not traced: the trace shows the parse once.
    const auto rerun = [&] {
      parser::ParserState& st = parser::parser_state();
      parser::TraceSink* trace = std::exchange(st.trace, nullptr);
      st.memo.clear();
      (void)entry->parse(start);
      st.trace = trace;
    };
    if (std::optional<parser::FurthestRefusal> f = parser::furthest_refusal(rerun)) {
      run.furthest = "stopped at " + std::to_string(f->offset) + ", expected";
      for (size_t i = 0; i < f->expected.size(); ++i) run.furthest += (i ? ", " : " ") + f->expected[i];
      run.furthest += "\n";
      run.unnamed = std::move(f->unnamed);
    }
  }
  return run;
}

}  // namespace ostrel::testing
