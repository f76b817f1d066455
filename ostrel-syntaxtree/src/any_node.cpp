// The per-kind operation table, the tree walks and the joining of directive text into one Locate.
#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include <ostrel/nodes.hpp>

#include "children.hpp"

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
#include <ostrel/node_kinds.def>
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

namespace teardown {

void push(FreeFn free, uint32_t arg, CellHead* cell) {
  if (queued == capacity) {
    const size_t grown = capacity ? 2 * capacity : 1024;
    auto* q = static_cast<Queued*>(std::realloc(queue, grown * sizeof(Queued)));
    if (!q) std::abort();
    queue = q;
    capacity = grown;
  }
  queue[queued++] = Queued{free, arg, cell};
}

void drain() noexcept {
  // Runs at depth 1: each free may queue more, which this loop takes too.
  while (queued) {
    const Queued q = queue[--queued];
    q.free(q.arg, q.cell);
  }
  std::free(queue);
  queue = nullptr;
  capacity = 0;
}

}  // namespace teardown

namespace cell_pool {

namespace {
// A thread's first slab of a class is one page, each next one twice the last, up to kSlabBytes: a
// thread that parses small files touches a page or two of each class it uses rather than a whole slab
// (64 classes of 64 KB would be 4 MB a thread, first touched while every worker of a pool starts).
constexpr size_t kFirstSlabBytes = 4 * 1024;
constexpr size_t kSlabBytes = 64 * 1024;
constexpr size_t kPopulatedSlabBytes = 16 * 1024;  // the smallest slab whose pages are mapped at once
static_assert((kFirstSlabBytes << 4) == kSlabBytes, "slabs_cut counts the doublings up to a full slab");
static_assert(kLargeMax <= kSlabBytes && class_bytes(kClasses + 1) % 64 == 0,
              "a large block fits a chunk's rest");
// Slabs are cut from chunks mapped whole, each thread its own: a slab from the allocator would grow a
// thread's heap by one system call a slab, and its pages would each fault when the slab is carved.
// Mapped pages cost no memory until touched, so a chunk's untouched slabs cost nothing. Slabs are cut
// from a chunk's start upward and large blocks from its end downward, so that slabs stay on page
// boundaries, which mapping a slab's pages in one call needs.
constexpr size_t kChunkBytes = 4 * 1024 * 1024;
// Chunks lie on huge-page boundaries. A huge page costs a fault and a TLB entry for 2 MB instead of
// 4 KB, and mapping small pages one by one is a large share of a big parse's time; but a huge page that
// the tree does not fill is memory held and never used. So a thread's first kSmallPageChunks chunks
// (64 MB) take small pages, but for the part of them that the parse in progress will fill at the rate
// it has used memory so far (GrowthHint); past them the tree is large, and its chunks ask for huge
// pages, for at most one partly used huge page (2 MB, 3% of the tree at most) more.
constexpr size_t kHugePageBytes = 2 * 1024 * 1024;
constexpr unsigned kSmallPageChunks = 16;
thread_local unsigned char* chunk_next = nullptr;  // the next slab starts here
thread_local unsigned char* chunk_end = nullptr;   // the next large block ends here
thread_local unsigned chunks_mapped = 0;
thread_local uint8_t slabs_cut[kClasses + 1] = {};  // per class, the slabs this thread cut (up to 4)

struct Growth {
  uint64_t begin = 0;
  uint64_t end = 0;
  uint64_t (*progress)() noexcept = nullptr;  // null: no parse is in progress
  size_t carved_at_start = 0;                 // the bytes of the thread's chunks carved when it began
};
thread_local Growth growth;

size_t carved() noexcept { return size_t(chunks_mapped) * kChunkBytes - size_t(chunk_end - chunk_next); }

// How many of a new chunk's huge-page-sized parts, from its start, the parse in progress will surely
// fill: what is left of its text, at the memory a byte has taken so far, less a quarter, as the rate
// varies along a text (a run of comments takes little).
size_t parts_to_fill() noexcept {
  constexpr size_t kParts = kChunkBytes / kHugePageBytes;
  if (chunks_mapped >= kSmallPageChunks) return kParts;
  if (!growth.progress) return 0;
  const uint64_t at = growth.progress();
  if (at <= growth.begin || at >= growth.end) return 0;
  const double used = double(carved() - growth.carved_at_start);
  const double rest = used * double(growth.end - at) / double(at - growth.begin) * 0.75;
  const double parts = rest / double(kHugePageBytes);
  return parts >= double(kParts) ? kParts : size_t(parts);
}

unsigned char* map_chunk() {
  // Mapped with a huge page's room to spare, then trimmed to an aligned chunk.
  void* p = ::mmap(nullptr, kChunkBytes + kHugePageBytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto* raw = static_cast<unsigned char*>(p);
  const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
  auto* chunk = raw + ((kHugePageBytes - at % kHugePageBytes) % kHugePageBytes);
  if (chunk != raw) ::munmap(raw, size_t(chunk - raw));
  if (unsigned char* end = raw + kChunkBytes + kHugePageBytes; end != chunk + kChunkBytes) {
    ::munmap(chunk + kChunkBytes, size_t(end - (chunk + kChunkBytes)));
  }
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
  // Advice only: a kernel without huge pages gives small ones either way.
  const size_t huge = parts_to_fill() * kHugePageBytes;
  if (huge) (void)::madvise(chunk, huge, MADV_HUGEPAGE);
  if (huge < kChunkBytes) (void)::madvise(chunk + huge, kChunkBytes - huge, MADV_NOHUGEPAGE);
#endif
  ++chunks_mapped;
  return chunk;
}

// Room for `bytes` more (at most a slab's) in the thread's chunk; a chunk too short for them leaves
// its rest untouched.
void make_room(size_t bytes) {
  if (size_t(chunk_end - chunk_next) < bytes) {
    chunk_next = map_chunk();
    chunk_end = chunk_next + kChunkBytes;
  }
}

// A large block of `bytes` (a multiple of 64), from the chunk's end.
unsigned char* carve_large(size_t bytes) {
  make_room(bytes);
  chunk_end -= bytes;
  return chunk_end;
}

// A slab of `bytes` (a multiple of the page size), from the chunk's start.
unsigned char* new_slab(size_t bytes) {
  make_room(bytes);
  unsigned char* slab = chunk_next;
  chunk_next += bytes;
#ifdef MADV_POPULATE_WRITE
  // The slab is carved at once, which writes every page of it: mapping them in one call spares a fault a
  // page. A kernel without it faults them in as before. (A large block may have room it never writes,
  // which costs no memory until touched.) A slab of a page or two faults them in: the call would cost
  // as much, and each call drains the page lists that every thread's faults share.
  if (bytes >= kPopulatedSlabBytes) (void)::madvise(slab, bytes, MADV_POPULATE_WRITE);
#endif
  return slab;
}

// Free blocks of every size class that no thread holds: the lists of threads that have ended, and the
// blocks freed after their thread ended. Blocks live in slabs that are never given back, so a block
// freed on any thread, at any time, is still memory the pool owns.
struct Depot {
  std::mutex mutex;
  FreeBlock* lists[kAllClasses + 1] = {};
  FreeBlock* tails[kAllClasses + 1] = {};  // the last block of each non-empty list
};
Depot& depot() {
  static Depot* d = new Depot;  // never destroyed: cells may be freed during exit
  return *d;
}

// Puts the list that runs from list to tail before to, whose last block is to_tail. Joining at the
// tails keeps it one step: walking a tree's worth of freed blocks touches memory the size of the tree
// again.
void push_all(FreeBlock*& to, FreeBlock*& to_tail, FreeBlock* list, FreeBlock* tail) noexcept {
  if (!list) return;
  if (!to) to_tail = tail;
  tail->next = to;
  to = list;
}

// Hands the thread's free blocks to the depot when the thread ends.
struct ThreadRelease {
  ~ThreadRelease() {
    closed = true;
    give_back();
  }
};
}  // namespace

void give_back() noexcept {
  Depot& d = depot();
  std::lock_guard<std::mutex> lock(d.mutex);
  for (size_t c = 0; c <= kAllClasses; ++c) {
    push_all(d.lists[c], d.tails[c], free_lists[c], free_tails[c]);
    free_lists[c] = nullptr;
  }
}

void watch_thread() noexcept {
  thread_local ThreadRelease release_at_exit;
  (void)release_at_exit;
}

size_t carved_bytes() noexcept { return carved(); }

GrowthHint::GrowthHint(uint64_t begin, uint64_t end, uint64_t (*progress)() noexcept) noexcept {
  growth = Growth{begin, end, progress, carved()};
}

GrowthHint::~GrowthHint() { growth = Growth{}; }

FreeToDepot::FreeToDepot() noexcept {
  for (size_t c = 0; c <= kAllClasses; ++c) {
    lists_[c] = std::exchange(free_lists[c], nullptr);
    tails_[c] = free_tails[c];
  }
}

FreeToDepot::~FreeToDepot() {
  give_back();
  for (size_t c = 0; c <= kAllClasses; ++c) {
    free_lists[c] = lists_[c];
    free_tails[c] = tails_[c];
  }
}

void* refill(size_t c) {
  watch_thread();
  const size_t size = c * kGranule;
  {
    Depot& d = depot();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (FreeBlock* b = d.lists[c]) {  // take the whole list of that class
      d.lists[c] = nullptr;
      free_lists[c] = b->next;
      free_tails[c] = d.tails[c];
      return b;
    }
  }
  if (c > kClasses) return carve_large(class_bytes(c));  // a large block, on its own
  // A new slab, carved into blocks; all but the first go on the thread's list.
  const size_t bytes = kFirstSlabBytes << slabs_cut[c];
  if (bytes < kSlabBytes) ++slabs_cut[c];
  auto* slab = new_slab(bytes);
  const size_t count = bytes / size;
  if (count > 1) free_tails[c] = reinterpret_cast<FreeBlock*>(slab + (count - 1) * size);
  for (size_t i = count - 1; i >= 1; --i) {
    auto* b = reinterpret_cast<FreeBlock*>(slab + i * size);
    b->next = free_lists[c];
    free_lists[c] = b;
  }
  return slab;
}

void* allocate_large(size_t n) {
  if (n > kLargeMax) return ::operator new(n);
  return take(large_class(n));
}

void release_large(void* p, size_t n) noexcept {
  if (n > kLargeMax) {
    ::operator delete(p, n);
    return;
  }
  put(p, large_class(n));
}

void release_closed(void* p, size_t c) noexcept {
  Depot& d = depot();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto* b = static_cast<FreeBlock*>(p);
  if (!d.lists[c]) d.tails[c] = b;
  b->next = d.lists[c];
  d.lists[c] = b;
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
