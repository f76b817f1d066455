// The per-kind operation table, the tree walks and the joining of directive text into one Locate.
#include <array>

#include "children.hpp"
#include "nodes.hpp"

namespace ostrel {
namespace {

template <class T>
void destroy_node(CellHead* cell) {
  delete static_cast<Cell<T>*>(cell);
}
template <class T>
const void* node_value(const CellHead* cell) {
  return &cell_value<T>(cell);
}
template <class T>
bool equal_nodes(const void* a, const void* b) {
  return *static_cast<const T*>(a) == *static_cast<const T*>(b);
}
template <class T>
void node_children(const void* node, RefNodes& out) {
  static_cast<const T*>(node)->push_children(out);
}

const std::array<NodeOps, kNodeKindLimit> kOps = [] {
  std::array<NodeOps, kNodeKindLimit> ops{};
#define OSTREL_NODE(kind, Name, Type) \
  ops[kind] = {#Name, &destroy_node<Type>, &node_value<Type>, &equal_nodes<Type>, &node_children<Type>};
#include "node_kinds.def"
#undef OSTREL_NODE
  return ops;
}();

// Joins the Locate leaves under a node, which must each start where the previous one ended.
Opt<Locate> join_leaves(RefNode node) {
  Opt<Locate> out;
  Iter it(node);
  while (auto n = it.next()) {
    const Locate* leaf = n->get_if<Locate>();
    if (!leaf) continue;
    if (!out) {
      out = *leaf;
    } else if (leaf->offset == out->offset + out->len) {
      out->len += leaf->len;
    } else {
      return none;
    }
  }
  return out;
}

}  // namespace

namespace cell_pool {

namespace {
// Gives the thread's free blocks back to the general allocator when the thread ends.
struct ThreadRelease {
  ~ThreadRelease() {
    closed = true;
    for (FreeBlock*& list : free_lists) {
      while (FreeBlock* b = list) {
        list = b->next;
        ::operator delete(b);
      }
    }
  }
};
}  // namespace

void* refill(size_t c) {
  thread_local ThreadRelease release_at_exit;
  (void)release_at_exit;
  return ::operator new(c * kGranule);
}

}  // namespace cell_pool

const NodeOps& node_ops(NodeKind kind) noexcept { return kOps[static_cast<uint32_t>(kind)]; }

RefNodes Locate::next() const { return {}; }

RefNodes RefNode::next() const {
  RefNodes out;
  push_children(out);
  return out;
}

Opt<RefNode> Iter::next() {
  if (stack_.empty()) return none;
  RefNode x = stack_.back();
  stack_.pop_back();
  scratch_.clear();
  x.push_children(scratch_);
  stack_.insert(stack_.end(), scratch_.rbegin(), scratch_.rend());
  return x;
}

EventIter Iter::event() && { return EventIter(stack_); }

EventIter::EventIter(const RefNodes& nodes) {
  stack_.reserve(nodes.size());
  for (const RefNode& n : nodes) stack_.push_back({NodeEvent::Enter, n});
}

Opt<NodeEvent> EventIter::next() {
  if (stack_.empty()) return none;
  NodeEvent e = stack_.back();
  stack_.pop_back();
  if (e.kind == NodeEvent::Enter) {
    stack_.push_back({NodeEvent::Leave, e.node});
    scratch_.clear();
    e.node.push_children(scratch_);
    for (auto it = scratch_.rbegin(); it != scratch_.rend(); ++it) stack_.push_back({NodeEvent::Enter, *it});
  }
  return e;
}

Opt<Locate> Locate::try_from(const MacroText& node) { return join_leaves(node); }
Opt<Locate> Locate::try_from(const DefaultText& node) { return join_leaves(node); }
Opt<Locate> Locate::try_from(const SourceDescriptionNotDirective& node) { return join_leaves(node); }
Opt<Locate> Locate::try_from(const KeywordsDirective& node) { return join_leaves(node); }
Opt<Locate> Locate::try_from(const EndkeywordsDirective& node) { return join_leaves(node); }

}  // namespace ostrel
