// The text form of a tree.
#include <ostrel/nodes.hpp>
#include <ostrel/tree_text.hpp>

namespace ostrel {

std::string tree_text(RefNode root, std::string_view text) {
  std::string out;
  size_t depth = 0;
  size_t in_white_space = 0;
  EventIter it(root);
  while (auto e = it.next()) {
    const NodeKind kind = e->node.kind();
    if (kind == NodeKind::WhiteSpace) {
      in_white_space += e->kind == NodeEvent::Enter ? 1 : -1;
      continue;
    }
    if (e->kind == NodeEvent::Leave) {
      --depth;
      continue;
    }
    if (kind == NodeKind::Locate && in_white_space == 0) {
      out.append(depth, ' ');
      out.append(e->node.get_if<Locate>()->str(text));
      out.push_back('\n');
    }
    ++depth;
  }
  return out;
}

}  // namespace ostrel
