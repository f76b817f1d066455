// Generic node references (RefNode), owning node values (AnyNode) and the pre-order tree walks.
#pragma once

#include <cstdint>
#include <vector>

#include <ostrel/locate.hpp>
#include <ostrel/node_fwd.hpp>
#include <ostrel/vocabulary.hpp>

namespace ostrel {

class AnyNode;
class Iter;

// Per-kind operations, filled from node_kinds.def in one place.
struct NodeOps {
  const char* name = nullptr;
  void (*destroy)(CellHead*) = nullptr;
  const void* (*value)(const CellHead*) = nullptr;
  bool (*equal)(const void*, const void*) = nullptr;
  void (*children)(const void*, RefNodes&) = nullptr;
};

inline constexpr uint32_t kNodeKindLimit = 1243;  // no kind is this number or above

const NodeOps& node_ops(NodeKind kind) noexcept;
// The node type's name ("Symbol", "SourceText", ...).
inline const char* kind_name(NodeKind kind) noexcept { return node_ops(kind).name; }

// A non-owning reference to a node of any type: its kind and its address.
class RefNode {
 public:
  template <NodeType T>
  RefNode(const T& node) noexcept : kind_(kind_of_v<T>), ptr_(&node) {}  // NOLINT: implicit by design
  RefNode(const AnyNode& node) noexcept;                                 // NOLINT

  NodeKind kind() const noexcept { return kind_; }
  const void* ptr() const noexcept { return ptr_; }
  template <NodeType T>
  const T* get_if() const noexcept {
    return kind_ == kind_of_v<T> ? static_cast<const T*>(ptr_) : nullptr;
  }

  // The direct children in field order.
  RefNodes next() const;
  void push_children(RefNodes& out) const { node_ops(kind_).children(ptr_, out); }
  Iter into_iter() const;

  // Same kind and structurally equal nodes; the addresses do not matter.
  bool operator==(const RefNode& o) const {
    return kind_ == o.kind_ && (ptr_ == o.ptr_ || node_ops(kind_).equal(ptr_, o.ptr_));
  }

 private:
  NodeKind kind_;
  const void* ptr_;
};

// An owning node of any type. Copies share the node (copy-on-write below it), so they cost O(1).
class AnyNode {
 public:
  template <NodeType T>
  AnyNode(T node) : kind_(kind_of_v<T>), cell_(new Cell<T>(std::move(node))) {}  // NOLINT
  // Holds no node; only a moved-from or reset value is like this otherwise.
  AnyNode() noexcept : kind_(NodeKind::Locate), cell_(nullptr) {}
  AnyNode(const AnyNode& o) noexcept : kind_(o.kind_), cell_(o.cell_) { retain(cell_); }
  AnyNode(AnyNode&& o) noexcept : kind_(o.kind_), cell_(std::exchange(o.cell_, nullptr)) {}
  AnyNode& operator=(AnyNode o) noexcept {
    std::swap(kind_, o.kind_);
    std::swap(cell_, o.cell_);
    return *this;
  }
  ~AnyNode() { reset(); }

  // Destroys the node held, if any.
  void reset() noexcept {
    if (release(cell_)) {
      free_cell([](uint32_t kind, CellHead* c) { node_ops(NodeKind(kind)).destroy(c); },
                static_cast<uint32_t>(kind_), cell_);
    }
    cell_ = nullptr;
  }

  NodeKind kind() const noexcept { return kind_; }
  bool holds_value() const noexcept { return cell_ != nullptr; }
  const void* ptr() const noexcept { return node_ops(kind_).value(cell_); }
  RefNode ref() const noexcept { return RefNode(*this); }
  template <NodeType T>
  const T* get_if() const noexcept {
    return kind_ == kind_of_v<T> && cell_ ? &cell_value<T>(cell_) : nullptr;
  }

  // Gives up the node as a T; when the kind is another, the node is destroyed and nothing is given.
  template <NodeType T>
  Opt<T> into() && {
    Opt<T> out;
    if (cell_ && kind_ == kind_of_v<T>) {
      auto* c = static_cast<Cell<T>*>(cell_);
      if (shared(c)) {
        out.emplace(c->value);
      } else {
        out.emplace(std::move(c->value));
      }
    }
    reset();
    return out;
  }

  bool operator==(const AnyNode& o) const { return ref() == o.ref(); }

 private:
  NodeKind kind_;
  CellHead* cell_;
};

inline RefNode::RefNode(const AnyNode& node) noexcept : kind_(node.kind()), ptr_(node.ptr()) {}

struct NodeEvent {
  enum Kind : uint8_t { Enter, Leave };
  Kind kind;
  RefNode node;
  bool operator==(const NodeEvent& o) const { return kind == o.kind && node == o.node; }
};
using NodeEvents = std::vector<NodeEvent>;

class EventIter;

// Depth-first pre-order walk in text order; the depth of the tree costs stack entries, not calls.
class Iter {
 public:
  explicit Iter(RefNode start) { stack_.push_back(start); }
  explicit Iter(RefNodes stack) : stack_(std::move(stack)) {}

  Opt<RefNode> next();
  // The rest of this walk as enter and leave events.
  EventIter event() &&;

  const RefNodes& stack() const noexcept { return stack_; }

 private:
  RefNodes stack_;
  RefNodes scratch_;
};

// The same walk as Iter, reporting the entry to and the exit from every node.
class EventIter {
 public:
  explicit EventIter(RefNode start) { stack_.push_back({NodeEvent::Enter, start}); }
  explicit EventIter(const RefNodes& nodes);
  explicit EventIter(Iter iter) : EventIter(std::move(iter).event()) {}

  Opt<NodeEvent> next();

 private:
  NodeEvents stack_;
  RefNodes scratch_;
};

inline Iter RefNode::into_iter() const { return Iter(*this); }

}  // namespace ostrel
