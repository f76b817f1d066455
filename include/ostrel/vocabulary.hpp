// The value vocabulary of node types: shared copy-on-write cells, Box, Opt, Vec, Tuple and unions.
//
// Nodes share their subtrees: copying a Box, a Vec or a union only counts one more reference, so
// copying any node costs the same whatever its size. Every mutable access first detaches a shared
// cell, so a copy stays observably independent of its original.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel {

// Memory for cells. Parsing makes and drops cells at a high rate, so small ones come from slabs and
// are kept on per-thread free lists by size instead of going back to the general allocator; when a
// thread ends its lists go to a process-wide depot that other threads draw on, and a cell freed after
// its thread's lists are gone goes there too. Under AddressSanitizer every cell goes to the general
// allocator, so that it still sees each use after free.
#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_CELL_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_CELL_POOL 0
#endif
#endif
#ifndef OSTREL_CELL_POOL
#define OSTREL_CELL_POOL 1
#endif

namespace cell_pool {
// Blocks come in steps of 8 bytes, the alignment of every node type: most cells are a few words, and
// a coarser step would leave a large share of each unused.
inline constexpr size_t kGranule = 8;
inline constexpr size_t kClasses = 64;  // cells of up to 512 bytes come from slabs of their class
// Larger cells, of up to kLargeMax bytes, each cut from the thread's chunks on its own, are pooled by
// their size class as the small ones are: the long lists of a big parse (a table of thousands of rows)
// would otherwise grow the allocator's heap a page at a time, each page faulting on its own. Their
// classes are eight to a doubling (576, 640, ... 1024, 1152, ... bytes), so that a freed block serves
// any cell up to an eighth smaller: pooled blocks are not joined, and lists whose sizes creep up one
// element at a time (a recovering parse's) would leave a block of every size behind with finer steps.
inline constexpr size_t kLargeMax = 64 * 1024;
inline constexpr size_t kLargeMin = kClasses * kGranule;  // the largest small cell
inline constexpr unsigned kPerDoubling = 8;
inline constexpr unsigned kMinPower = 9;  // 2^9 = kLargeMin
inline constexpr size_t large_class(size_t n) noexcept {
  // 2^p < n <= 2^(p+1), and the eighths of 2^p that n reaches.
  const unsigned p = unsigned(std::bit_width(n - 1)) - 1;
  const size_t step = (size_t{1} << p) / kPerDoubling;
  return kClasses + (p - kMinPower) * kPerDoubling + (n - (size_t{1} << p) + step - 1) / step;
}
inline constexpr size_t class_bytes(size_t c) noexcept {
  if (c <= kClasses) return c * kGranule;
  const size_t k = c - kClasses - 1;
  const size_t base = size_t{1} << (kMinPower + k / kPerDoubling);
  return base + (k % kPerDoubling + 1) * (base / kPerDoubling);
}
inline constexpr size_t kAllClasses = large_class(kLargeMax);
static_assert(kLargeMin == size_t{1} << kMinPower && class_bytes(large_class(kLargeMin + 1)) == 576 &&
              class_bytes(kAllClasses) == kLargeMax && large_class(1024) == large_class(961) &&
              large_class(960) + 1 == large_class(961));
struct FreeBlock {
  FreeBlock* next;
};
inline thread_local FreeBlock* free_lists[kAllClasses + 1] = {};
// The last block of each non-empty list, so that a whole list joins another in one step.
inline thread_local FreeBlock* free_tails[kAllClasses + 1] = {};
// Set once the thread's lists have gone to the depot: blocks freed later (by the thread's own
// destructors) go straight there.
inline thread_local bool closed = false;
// A block of size class c when the thread's list is empty: from the depot, or from a new slab.
void* refill(size_t c);
// Gives a block of class c to the depot.
void release_closed(void* p, size_t c) noexcept;
// Makes sure the thread's lists go to the depot when it ends (refill does so too): a thread that frees
// cells it never allocated, such as one that only frees a tree, would otherwise lose them.
void watch_thread() noexcept;
// Gives the thread's free blocks to the depot now, as its end would.
void give_back() noexcept;
// The bytes this thread has cut from the memory it mapped for cells: what its pool has grown by.
size_t carved_bytes() noexcept;
// While it lives, tells the thread's pool how far the parse of the text from begin to end has come
// (progress gives the offset it has reached), so that the chunks it maps may take huge pages where the
// rest of the parse will fill them at the rate seen so far.
class GrowthHint {
 public:
  GrowthHint(uint64_t begin, uint64_t end, uint64_t (*progress)() noexcept) noexcept;
  ~GrowthHint();
  GrowthHint(const GrowthHint&) = delete;
  GrowthHint& operator=(const GrowthHint&) = delete;
};
// While it lives, the blocks freed on this thread gather on lists of their own, which go to the depot
// when it ends; the thread's own lists are set aside meanwhile and kept. A thread that frees a tree
// that other threads' parses should reuse thus hands on that tree's blocks alone, as a thread made to
// free it would when it ends.
class FreeToDepot {
 public:
  FreeToDepot() noexcept;
  ~FreeToDepot();
  FreeToDepot(const FreeToDepot&) = delete;
  FreeToDepot& operator=(const FreeToDepot&) = delete;

 private:
  FreeBlock* lists_[kAllClasses + 1];
  FreeBlock* tails_[kAllClasses + 1];
};
// A block of class c from the thread's list (refill where it is empty), and its return there: the
// steps of allocate and release once the class is known.
inline void* take(size_t c) {
  if (closed) [[unlikely]]
    return ::operator new(class_bytes(c));  // freed later into the depot
  if (FreeBlock* b = free_lists[c]) {
    free_lists[c] = b->next;
    return b;
  }
  return refill(c);
}
inline void put(void* p, size_t c) noexcept {
  if (closed) [[unlikely]] {
    release_closed(p, c);
    return;
  }
  auto* b = static_cast<FreeBlock*>(p);
  FreeBlock*& list = free_lists[c];
  if (!list) [[unlikely]] {
    watch_thread();  // the first block on an empty list: rare, as refill leaves blocks on it
    free_tails[c] = b;
  }
  b->next = list;
  list = b;
}
// The block of a cell of more than kClasses * kGranule bytes, and its release.
void* allocate_large(size_t n);
void release_large(void* p, size_t n) noexcept;
inline void* allocate(size_t n) {
  const size_t c = (n + kGranule - 1) / kGranule;
  if (!OSTREL_CELL_POOL) return ::operator new(n);
  if (c > kClasses) [[unlikely]]
    return allocate_large(n);
  return take(c);
}
inline void release(void* p, size_t n) noexcept {
  const size_t c = (n + kGranule - 1) / kGranule;
  if (!OSTREL_CELL_POOL) {
    ::operator delete(p, n);  // sized: the sanitizer checks that a cell is freed at the size it was made
    return;
  }
  if (c > kClasses) [[unlikely]] {
    release_large(p, n);
    return;
  }
  put(p, c);
}
}  // namespace cell_pool

// Reference count at the head of every shared cell; a new cell has one owner. A union's cell also holds
// the index of the case it holds, in the room the count leaves before the value.
struct CellHead {
  mutable std::atomic<uint32_t> refs{1};
  uint32_t tag = 0;

  static void* operator new(size_t n) { return cell_pool::allocate(n); }
  static void operator delete(void* p, size_t n) noexcept { cell_pool::release(p, n); }
};

template <class T>
struct Cell : CellHead {
  static_assert(alignof(T) <= cell_pool::kGranule, "a pooled block is aligned to the granule only");
  template <class... A>
  explicit Cell(A&&... a) : value(std::forward<A>(a)...) {}
  T value;
};

inline void retain(const CellHead* c) noexcept {
  if (c) c->refs.fetch_add(1, std::memory_order_relaxed);
}

// True when the caller held the last reference and must destroy the cell. A sole owner skips the
// atomic read-modify-write.
inline bool release(const CellHead* c) noexcept {
  if (!c) return false;
  if (c->refs.load(std::memory_order_acquire) == 1) return true;
  return c->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

inline bool shared(const CellHead* c) noexcept { return c->refs.load(std::memory_order_acquire) != 1; }

// Makes cell the sole owner of its value, copying the value out of a shared cell first.
template <class T>
void detach(Cell<T>*& cell) {
  if (shared(cell)) {
    auto* c = new Cell<T>(cell->value);
    if (release(cell)) delete cell;
    cell = c;
  }
}

// Freeing a cell frees the cells its value holds, so freeing a tree recurses as deep as the tree is.
// Past kTeardownDepth nested frees on a thread, a cell is queued instead of freed, and the outermost
// free empties the queue: freeing any tree takes bounded stack. The queue's storage lives only while it
// holds cells, so that nothing of it outlives a thread.
namespace teardown {
using FreeFn = void (*)(uint32_t, CellHead*);
struct Queued {
  FreeFn free;
  uint32_t arg;
  CellHead* cell;
};
inline constexpr uint32_t kTeardownDepth = 512;
inline thread_local uint32_t depth = 0;
inline thread_local Queued* queue = nullptr;
inline thread_local size_t queued = 0, capacity = 0;
void push(FreeFn free, uint32_t arg, CellHead* cell);  // grows the queue; stops the program without memory
void drain() noexcept;                                 // frees every queued cell, then the queue
}  // namespace teardown

// Frees cell, whose last reference the caller held, with free(arg, cell).
inline void free_cell(teardown::FreeFn free, uint32_t arg, CellHead* cell) noexcept {
  if (teardown::depth >= teardown::kTeardownDepth) [[unlikely]] {
    teardown::push(free, arg, cell);
    return;
  }
  ++teardown::depth;
  free(arg, cell);
  if (teardown::depth == 1 && teardown::queued) [[unlikely]]
    teardown::drain();
  --teardown::depth;
}
template <class C>
void delete_cell(uint32_t, CellHead* cell) {
  delete static_cast<C*>(cell);
}

template <class T>
const T& cell_value(const CellHead* c) noexcept {
  return static_cast<const Cell<T>*>(c)->value;
}

// An owning pointer with value semantics; never empty except after being moved from.
template <class T>
class Box {
 public:
  Box(T value) : cell_(new Cell<T>(std::move(value))) {}  // NOLINT: implicit by design
  Box(const Box& o) noexcept : cell_(o.cell_) { retain(cell_); }
  Box(Box&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
  Box& operator=(Box o) noexcept {
    std::swap(cell_, o.cell_);
    return *this;
  }
  ~Box() {
    if (release(cell_)) free_cell(&delete_cell<Cell<T>>, 0, cell_);
  }

  const T& operator*() const noexcept { return cell_->value; }
  const T* operator->() const noexcept { return &cell_->value; }
  // Mutable access: detaches first when the target is shared.
  T& mut() {
    detach(cell_);
    return cell_->value;
  }

  bool operator==(const Box& o) const { return cell_ == o.cell_ || cell_->value == o.cell_->value; }

 private:
  Cell<T>* cell_;
};

// Marks an absent optional value.
struct None {};
inline constexpr None none{};

class UnionBase;
namespace detail {
// Makes the state of a union that holds no case, which Opt uses for its absent value.
struct NoCase {};
}  // namespace detail

// Node values: the generated records, Tuple and the bracket wrappers. Opt holds a large one in a cell.
template <class T>
    struct is_node_value : std::bool_constant < requires {
  typename T::node_value_tag;
} > {};

// The largest node value an Opt holds in place; a larger one it holds in a shared cell of its own, so
// that an absent part of a node costs a pointer, and a present one is moved and copied in one step.
inline constexpr size_t kOptInPlace = 32;

namespace detail {
// An optional value held in place.
template <class T>
class OptInPlace {
 public:
  OptInPlace() noexcept {}
  OptInPlace(None) noexcept {}                        // NOLINT
  OptInPlace(T value) { emplace(std::move(value)); }  // NOLINT
  OptInPlace(const OptInPlace& o) {
    if (o.has_) emplace(*o);
  }
  OptInPlace(OptInPlace&& o) noexcept {
    if (o.has_) emplace(std::move(*o));
  }
  OptInPlace& operator=(const OptInPlace& o) {
    if (this != &o) {
      reset();
      if (o.has_) emplace(*o);
    }
    return *this;
  }
  OptInPlace& operator=(OptInPlace&& o) noexcept {
    if (this != &o) {
      reset();
      if (o.has_) emplace(std::move(*o));
    }
    return *this;
  }
  ~OptInPlace() { reset(); }

  template <class... A>
  T& emplace(A&&... a) {
    reset();
    // Aggregates (the tuples) from their members with braces: clang before 16 has no parenthesised
    // aggregate initialisation.
    if constexpr (std::is_constructible_v<T, A&&...>) {
      ::new (static_cast<void*>(buf_)) T(std::forward<A>(a)...);
    } else {
      ::new (static_cast<void*>(buf_)) T{std::forward<A>(a)...};
    }
    has_ = true;
    return **this;
  }
  void reset() noexcept {
    if (has_) {
      (**this).~T();
      has_ = false;
    }
  }

  bool has_value() const noexcept { return has_; }
  explicit operator bool() const noexcept { return has_; }
  const T& operator*() const noexcept { return *std::launder(reinterpret_cast<const T*>(buf_)); }
  T& operator*() noexcept { return *std::launder(reinterpret_cast<T*>(buf_)); }
  const T* operator->() const noexcept { return &**this; }
  T* operator->() noexcept { return &**this; }

  bool equals(const OptInPlace& o) const {
    if (has_ != o.has_) return false;
    return !has_ || **this == *o;
  }

 private:
  alignas(T) unsigned char buf_[sizeof(T)];
  bool has_ = false;
};

// An optional node value held in a shared copy-on-write cell, as Box holds its value: copying one counts
// a reference, and mutable access detaches a shared value first.
template <class T>
class OptInCell {
 public:
  OptInCell() noexcept {}
  OptInCell(None) noexcept {}                                   // NOLINT
  OptInCell(T value) : cell_(new Cell<T>(std::move(value))) {}  // NOLINT
  OptInCell(const OptInCell& o) noexcept : cell_(o.cell_) { retain(cell_); }
  OptInCell(OptInCell&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
  OptInCell& operator=(OptInCell o) noexcept {
    std::swap(cell_, o.cell_);
    return *this;
  }
  ~OptInCell() { reset(); }

  template <class... A>
  T& emplace(A&&... a) {
    auto* c = new Cell<T>(std::forward<A>(a)...);  // before the old value goes: a may refer to it
    reset();
    cell_ = c;
    return c->value;
  }
  void reset() noexcept {
    if (release(cell_)) free_cell(&delete_cell<Cell<T>>, 0, cell_);
    cell_ = nullptr;
  }

  bool has_value() const noexcept { return cell_ != nullptr; }
  explicit operator bool() const noexcept { return cell_ != nullptr; }
  const T& operator*() const noexcept { return cell_->value; }
  T& operator*() {
    detach(cell_);
    return cell_->value;
  }
  const T* operator->() const noexcept { return &cell_->value; }
  T* operator->() { return &**this; }

  bool equals(const OptInCell& o) const {
    if (cell_ == o.cell_) return true;
    if (!cell_ || !o.cell_) return false;
    return cell_->value == o.cell_->value;
  }

 private:
  Cell<T>* cell_ = nullptr;
};
// An optional union node, absent as the union's state that holds no case: no room for a flag.
template <class U>
class OptUnion {
 public:
  OptUnion() noexcept : value_(NoCase{}) {}
  OptUnion(None) noexcept : value_(NoCase{}) {}             // NOLINT
  OptUnion(U value) noexcept : value_(std::move(value)) {}  // NOLINT

  template <class... A>
  U& emplace(A&&... a) {
    value_ = U(std::forward<A>(a)...);
    return value_;
  }
  void reset() noexcept { value_ = U(NoCase{}); }

  bool has_value() const noexcept { return value_.index() != U::kNoCase; }
  explicit operator bool() const noexcept { return has_value(); }
  const U& operator*() const noexcept { return value_; }
  U& operator*() noexcept { return value_; }
  const U* operator->() const noexcept { return &value_; }
  U* operator->() noexcept { return &value_; }

  bool equals(const OptUnion& o) const {
    if (has_value() != o.has_value()) return false;
    return !has_value() || value_ == o.value_;
  }

 private:
  U value_;
};

template <class T>
using OptBase = std::conditional_t<
    std::is_base_of_v<UnionBase, T>, OptUnion<T>,
    std::conditional_t<is_node_value<T>::value && (sizeof(T) > kOptInPlace), OptInCell<T>, OptInPlace<T>>>;
}  // namespace detail

// A small optional value: a union in place, absent as its no-case state; a node value larger than
// kOptInPlace in a cell of its own; any other in place, with a flag.
template <class T>
class Opt : public detail::OptBase<T> {
  using Base = detail::OptBase<T>;

 public:
  using Base::Base;
  Opt() noexcept = default;
  bool operator==(const Opt& o) const { return this->equals(o); }
};

namespace detail {
// The cell of a list: the count of elements in the head's tag, then (for a list with room to spare,
// kWide set in the tag) its room in a word, then the elements.
template <class T>
struct VecCell {
  using Head = CellHead;
  static constexpr uint32_t kWide = uint32_t{1} << 31;
  static constexpr uint32_t kMaxSize = kWide - 1;
  static constexpr size_t align_up(size_t n) noexcept {
    return (n + alignof(T) - 1) / alignof(T) * alignof(T);
  }
  static constexpr size_t kExactOffset = align_up(sizeof(CellHead));
  static constexpr size_t kWideOffset = align_up(sizeof(CellHead) + sizeof(uint32_t));

  static bool wide(const Head* h) noexcept { return h->tag & kWide; }
  static uint32_t size_of(const Head* h) noexcept { return h->tag & kMaxSize; }
  static void set_size(Head* h, uint32_t n) noexcept { h->tag = (h->tag & kWide) | n; }
  static uint32_t* room_word(const Head* h) noexcept {
    return std::launder(reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(const_cast<Head*>(h)) +
                                                    sizeof(CellHead)));
  }
  static uint32_t room_of(const Head* h) noexcept { return wide(h) ? *room_word(h) : size_of(h); }
  static size_t bytes(bool is_wide, uint32_t room) noexcept {
    return (is_wide ? kWideOffset : kExactOffset) + size_t(room) * sizeof(T);
  }
  static T* items_of(const Head* h) noexcept {
    auto* base = reinterpret_cast<unsigned char*>(const_cast<Head*>(h));
    return std::launder(reinterpret_cast<T*>(base + (wide(h) ? kWideOffset : kExactOffset)));
  }
  // A cell with room for room elements, none made yet. An exact cell must be filled to its room before
  // anything reads its room (which is its size).
  static Head* make(uint32_t room, bool is_wide) {
    static_assert(alignof(T) <= cell_pool::kGranule, "a pooled block is aligned to the granule only");
    auto* h = ::new (cell_pool::allocate(bytes(is_wide, room))) Head;
    if (is_wide) {
      h->tag = kWide;
      ::new (static_cast<void*>(room_word(h))) uint32_t(room);
    }
    return h;
  }
  // A full exact cell of the n elements from first on, copied or (through a move iterator) moved.
  template <class It>
  static Head* make_exact(It first, uint32_t n) {
    Head* h = make(n, false);
    T* to = items_of(h);
    for (uint32_t i = 0; i < n; ++i, ++first) ::new (static_cast<void*>(to + i)) T(*first);
    set_size(h, n);
    return h;
  }
  // Frees a cell whose elements are gone, at the size it was made with (its count still stands).
  static void free_storage(Head* h) noexcept {
    const size_t b = bytes(wide(h), room_of(h));
    h->~Head();
    cell_pool::release(h, b);
  }
  static void destroy(uint32_t, CellHead* h) noexcept {
    T* items = items_of(h);
    const uint32_t n = size_of(h);
    for (uint32_t i = 0; i < n; ++i) items[i].~T();
    free_storage(h);
  }
  // Moves the elements of cell from to cell to (with room for them) and frees from.
  static void move_elements(Head* from, Head* to) noexcept {
    T* src = items_of(from);
    T* dst = items_of(to);
    const uint32_t n = size_of(from);
    for (uint32_t i = 0; i < n; ++i) {
      ::new (static_cast<void*>(dst + i)) T(std::move(src[i]));
      src[i].~T();
    }
    set_size(to, n);
    free_storage(from);
  }
  static uint32_t checked(size_t n) {
    if (n > kMaxSize) throw std::length_error("ostrel::Vec: too many elements");
    return uint32_t(n);
  }
};
}  // namespace detail

// Whether a list of T keeps one element in place (see the list of such unions below). Set for the node
// types that the schema marks, before any list of them is made; it needs T only declared.
template <class T>
struct vec_one_in_place : std::false_type {};

// An ordered list whose elements are shared copy-on-write; an empty list allocates nothing. The
// elements live in the list's cell, so that a list is one allocation. The count of elements is held in
// the cell head's tag. A list whose room is its size (one or two elements, or made at its size: a copy,
// a list made whole) needs nothing more; a list with room to spare holds its room in a word before the
// elements and has kWide set in the tag.
template <class T>
class Vec : detail::VecCell<T> {
  using C = detail::VecCell<T>;
  using Head = CellHead;
  using C::checked;
  using C::destroy;
  using C::free_storage;
  using C::items_of;
  using C::kMaxSize;
  using C::make;
  using C::make_exact;
  using C::room_of;
  using C::set_size;
  using C::size_of;
  using C::wide;

 public:
  // The elements, to change in place: what mut() gives once the list is its cell's sole owner. Each
  // change that needs more room moves the elements to a larger cell.
  class Items {
   public:
    Items(const Items&) = delete;
    Items& operator=(const Items&) = delete;

    size_t size() const noexcept { return cell_ ? size_of(cell_) : 0; }
    bool empty() const noexcept { return size() == 0; }
    T* data() noexcept { return cell_ ? items_of(cell_) : nullptr; }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size(); }
    T& operator[](size_t i) noexcept { return data()[i]; }
    T& front() noexcept { return data()[0]; }
    T& back() noexcept { return data()[size() - 1]; }

    void reserve(size_t n) {
      if (n > (cell_ ? room_of(cell_) : 0)) move_into(make(checked(n), true));
    }
    template <class... A>
    T& emplace_back(A&&... a) {
      const uint32_t n = uint32_t(size());
      if (!cell_ || n == room_of(cell_)) {
        // The new element is made before the old ones move, so that a may refer to one of them. Rooms
        // of one and two are exact (full once the element is in); larger ones keep their room.
        const uint32_t room = n ? checked(size_t(n) * 2) : 1;
        Head* h = make(room, room != n + 1);
        T* slot = items_of(h) + n;
        ::new (static_cast<void*>(slot)) T(std::forward<A>(a)...);
        move_into(h);
        set_size(cell_, n + 1);
        return *slot;
      }
      T* slot = items_of(cell_) + n;
      ::new (static_cast<void*>(slot)) T(std::forward<A>(a)...);
      set_size(cell_, n + 1);
      return *slot;
    }
    void push_back(T value) { emplace_back(std::move(value)); }
    void pop_back() noexcept {
      const uint32_t n = uint32_t(size()) - 1;
      if (!wide(cell_)) {
        // An exact cell's room is its size: the rest moves to an exact cell of its own size.
        Head* old = cell_;
        cell_ = n ? make_exact(std::make_move_iterator(items_of(old)), n) : nullptr;
        destroy(0, old);
        return;
      }
      set_size(cell_, n);
      items_of(cell_)[n].~T();
    }
    template <class It>
    void assign(It first, It last) {
      clear();
      if (first != last) cell_ = make_exact(first, checked(size_t(last - first)));
    }
    void clear() noexcept {
      if (cell_) destroy(0, std::exchange(cell_, nullptr));
    }

   private:
    friend class Vec;
    Items() noexcept = default;
    ~Items() {
      if (release(cell_)) free_cell(&destroy, 0, cell_);
    }
    // Moves the elements to a new cell h (with room for them), which takes this list's place.
    void move_into(Head* h) noexcept {
      if (cell_) C::move_elements(cell_, h);
      cell_ = h;
    }

    Head* cell_ = nullptr;
  };

  using value_type = T;
  using const_iterator = const T*;

  Vec() noexcept = default;
  Vec(std::initializer_list<T> items) {
    if (items.size()) items_.cell_ = make_exact(items.begin(), checked(items.size()));
  }
  explicit Vec(std::vector<T> items) {
    if (!items.empty()) {
      items_.cell_ = make_exact(std::make_move_iterator(items.begin()), checked(items.size()));
    }
  }
  Vec(const Vec& o) noexcept { retain(items_.cell_ = o.items_.cell_); }
  Vec(Vec&& o) noexcept { items_.cell_ = std::exchange(o.items_.cell_, nullptr); }
  Vec& operator=(Vec o) noexcept {
    swap(o);
    return *this;
  }
  ~Vec() = default;

  size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return size() == 0; }
  const T* begin() const noexcept { return items_.cell_ ? items_of(items_.cell_) : nullptr; }
  const T* end() const noexcept { return begin() + size(); }
  const T& operator[](size_t i) const noexcept { return begin()[i]; }
  const T& front() const noexcept { return begin()[0]; }
  const T& back() const noexcept { return begin()[size() - 1]; }

  // Mutable access to the elements: detaches first when they are shared.
  Items& mut() {
    Head*& cell = items_.cell_;
    if (cell && shared(cell)) {
      Head* h = make_exact(items_of(cell), size_of(cell));
      if (release(cell)) free_cell(&destroy, 0, cell);
      cell = h;
    }
    return items_;
  }
  void push_back(T value) { mut().emplace_back(std::move(value)); }
  template <class... A>
  T& emplace_back(A&&... a) {
    return mut().emplace_back(std::forward<A>(a)...);
  }
  void pop_back() { mut().pop_back(); }
  void clear() noexcept { Vec().swap(*this); }
  void swap(Vec& o) noexcept { std::swap(items_.cell_, o.items_.cell_); }

  bool operator==(const Vec& o) const {
    if (items_.cell_ == o.items_.cell_) return true;
    if (size() != o.size()) return false;
    for (size_t i = 0; i < size(); ++i) {
      if (!((*this)[i] == o[i])) return false;
    }
    return true;
  }

 private:
  Items items_;
};

// A list of a union that holds its commonest case in place (white space: nearly every token has none
// or one run of blanks after it) keeps a single element in place too, in the room of one element:
// no cell for a list of none or one. A longer list is held in a cell as any list is, marked by the
// union's kList state. The interface is the same as any list's.
template <class T>
requires vec_one_in_place<T>::value class Vec<T> : detail::VecCell<T> {
  using C = detail::VecCell<T>;
  using Head = CellHead;
  using C::checked;
  using C::items_of;
  using C::kMaxSize;
  using C::make;
  using C::make_exact;
  using C::room_of;
  using C::set_size;
  using C::size_of;
  using C::wide;
  static constexpr uint32_t kList = T::kList;
  static constexpr uint32_t kNone = ~uint32_t(0);  // the union's state of no case

 public:
  // Frees a list's cell: the union's kList state holds it.
  static void destroy_list(uint32_t, CellHead* h) noexcept { C::destroy(0, h); }

  class Items {
   public:
    Items(const Items&) = delete;
    Items& operator=(const Items&) = delete;

    size_t size() const noexcept {
      const uint32_t i = slot_.index_;
      if (i == kNone) return 0;
      if (i == kList) return slot_.cell_ ? size_of(slot_.cell_) : 0;
      return 1;
    }
    bool empty() const noexcept { return size() == 0; }
    T* data() noexcept {
      return slot_.index_ == kList ? (slot_.cell_ ? items_of(slot_.cell_) : nullptr) : &slot_;
    }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size(); }
    T& operator[](size_t i) noexcept { return data()[i]; }
    T& front() noexcept { return data()[0]; }
    T& back() noexcept { return data()[size() - 1]; }

    void reserve(size_t n) {
      if (n <= 1 || n <= room()) return;
      Head* h = make(checked(n), true);
      move_into(h);
    }
    template <class... A>
    T& emplace_back(A&&... a) {
      const uint32_t i = slot_.index_;
      if (i == kNone || (i == kList && !slot_.cell_)) [[likely]] {
        // The slot holds nothing to free: the element is made in it.
        ::new (static_cast<void*>(&slot_)) T(std::forward<A>(a)...);
        if (slot_.index_ != kNone) [[likely]]
          return slot_;
        return hold_no_case();
      }
      return append(std::forward<A>(a)...);
    }
    void push_back(T value) { emplace_back(std::move(value)); }

   private:
    // An element of no case cannot stand in the slot, which would read as empty: it goes to a cell.
    [[gnu::noinline]] T& hold_no_case() {
      Head* h = make(1, false);
      ::new (static_cast<void*>(items_of(h))) T(detail::NoCase{});
      set_size(h, 1);
      slot_.index_ = kList;
      slot_.cell_ = h;
      return items_of(h)[0];
    }
    // Appends past one element in the slot or to a list's cell.
    template <class... A>
    [[gnu::noinline]] T& append(A&&... a) {
      const uint32_t i = slot_.index_;
      const uint32_t n = uint32_t(size());
      if (i != kList || n == room_of(slot_.cell_)) {
        // The new element is made before the old ones move, so that a may refer to one of them.
        const uint32_t room = n == 1 ? 2 : checked(size_t(n) * 2);
        Head* h = make(room, room != n + 1);
        T* slot = items_of(h) + n;
        ::new (static_cast<void*>(slot)) T(std::forward<A>(a)...);
        move_into(h);
        set_size(h, n + 1);
        return *slot;
      }
      T* slot = items_of(slot_.cell_) + n;
      ::new (static_cast<void*>(slot)) T(std::forward<A>(a)...);
      set_size(slot_.cell_, n + 1);
      return *slot;
    }

   public:
    void pop_back() noexcept {
      if (slot_.index_ != kList) {
        set_slot(T(detail::NoCase{}));
        return;
      }
      Head* h = slot_.cell_;
      const uint32_t n = size_of(h) - 1;
      if (!wide(h)) {
        // An exact cell's room is its size: the rest moves to an exact cell of its own size.
        Head* rest = n ? make_exact(std::make_move_iterator(items_of(h)), n) : nullptr;
        C::destroy(0, h);
        slot_.cell_ = rest;
        return;
      }
      set_size(h, n);
      items_of(h)[n].~T();
    }
    template <class It>
    void assign(It first, It last) {
      clear();
      const size_t n = size_t(last - first);
      if (n == 1) {
        emplace_back(*first);
      } else if (n) {
        set_list(make_exact(first, checked(n)));
      }
    }
    void clear() noexcept { set_slot(T(detail::NoCase{})); }

   private:
    friend class Vec;
    Items() noexcept : slot_(detail::NoCase{}) {}
    explicit Items(const T& slot) noexcept : slot_(slot) {}
    explicit Items(T&& slot) noexcept : slot_(std::move(slot)) {}
    ~Items() = default;

    size_t room() const noexcept {
      if (slot_.index_ == kList) return slot_.cell_ ? room_of(slot_.cell_) : 0;
      return 1;
    }
    // Replaces what the slot holds (its element or its list) with value.
    void set_slot(T&& value) noexcept {
      slot_.~T();
      ::new (static_cast<void*>(&slot_)) T(std::move(value));
    }
    // Makes the slot hold the list in cell h; whatever it held is gone.
    void set_list(Head* h) noexcept {
      slot_.~T();
      ::new (static_cast<void*>(&slot_)) T(detail::NoCase{});
      slot_.index_ = kList;
      slot_.cell_ = h;
    }
    // Moves the elements to a new cell h (with room for them), which becomes the list.
    void move_into(Head* h) noexcept {
      if (slot_.index_ == kList) {
        if (slot_.cell_) C::move_elements(slot_.cell_, h);
        slot_.cell_ = h;
        return;
      }
      if (slot_.index_ != kNone) {
        ::new (static_cast<void*>(items_of(h))) T(std::move(slot_));
        set_size(h, 1);
      }
      set_list(h);
    }

    T slot_;
  };

  using value_type = T;
  using const_iterator = const T*;

  Vec() noexcept = default;
  Vec(std::initializer_list<T> items) { items_.assign(items.begin(), items.end()); }
  explicit Vec(std::vector<T> items) {
    items_.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  }
  Vec(const Vec& o) noexcept : items_(o.items_.slot_) {}
  Vec(Vec&& o) noexcept : items_(std::move(o.items_.slot_)) {}  // the union's move leaves o empty
  Vec& operator=(Vec o) noexcept {
    swap(o);
    return *this;
  }
  ~Vec() = default;

  size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return size() == 0; }
  const T* begin() const noexcept { return const_cast<Items&>(items_).data(); }
  const T* end() const noexcept { return begin() + size(); }
  const T& operator[](size_t i) const noexcept { return begin()[i]; }
  const T& front() const noexcept { return begin()[0]; }
  const T& back() const noexcept { return begin()[size() - 1]; }

  // Mutable access to the elements: detaches first when a list's cell is shared.
  Items& mut() {
    const T& slot = items_.slot_;
    if (slot.index_ == kList && slot.cell_ && ::ostrel::shared(slot.cell_)) [[unlikely]]
      detach();
    return items_;
  }
  void push_back(T value) { mut().emplace_back(std::move(value)); }
  template <class... A>
  T& emplace_back(A&&... a) {
    return mut().emplace_back(std::forward<A>(a)...);
  }
  void pop_back() { mut().pop_back(); }
  void clear() noexcept { items_.clear(); }
  void swap(Vec& o) noexcept {
    T t(std::move(o.items_.slot_));
    o.items_.set_slot(std::move(items_.slot_));
    items_.set_slot(std::move(t));
  }

  bool operator==(const Vec& o) const {
    if (size() != o.size()) return false;
    if (items_.slot_.index_ == kList && o.items_.slot_.index_ == kList &&
        items_.slot_.cell_ == o.items_.slot_.cell_)
      return true;
    for (size_t i = 0; i < size(); ++i) {
      if (!((*this)[i] == o[i])) return false;
    }
    return true;
  }

 private:
  // Gives the list a cell of its own, copied from the shared one.
  [[gnu::noinline]] void detach() {
    T& slot = items_.slot_;
    Head* h = make_exact(items_of(slot.cell_), size_of(slot.cell_));
    if (::ostrel::release(slot.cell_)) free_cell(&destroy_list, 0, slot.cell_);
    slot.cell_ = h;
  }

  Items items_;
};

// A group of parts; its members are _0, _1, ... in order.
template <class... Ts>
struct Tuple;

template <class A, class B>
struct Tuple<A, B> {
  A _0;
  B _1;
  using node_value_tag = void;
  bool operator==(const Tuple&) const = default;
};
template <class A, class B, class C>
struct Tuple<A, B, C> {
  A _0;
  B _1;
  C _2;
  using node_value_tag = void;
  bool operator==(const Tuple&) const = default;
};
template <class A, class B, class C, class D>
struct Tuple<A, B, C, D> {
  A _0;
  B _1;
  C _2;
  D _3;
  using node_value_tag = void;
  bool operator==(const Tuple&) const = default;
};
template <class A, class B, class C, class D, class E>
struct Tuple<A, B, C, D, E> {
  A _0;
  B _1;
  C _2;
  D _3;
  E _4;
  using node_value_tag = void;
  bool operator==(const Tuple&) const = default;
};
template <class A, class B, class C, class D, class E, class F>
struct Tuple<A, B, C, D, E, F> {
  A _0;
  B _1;
  C _2;
  D _3;
  E _4;
  F _5;
  using node_value_tag = void;
  bool operator==(const Tuple&) const = default;
};
template <class A, class B, class C, class D, class E, class F, class G>
struct Tuple<A, B, C, D, E, F, G> {
  A _0;
  B _1;
  C _2;
  D _3;
  E _4;
  F _5;
  G _6;
  using node_value_tag = void;
  bool operator==(const Tuple&) const = default;
};
template <class A, class B, class C, class D, class E, class F, class G, class H>
struct Tuple<A, B, C, D, E, F, G, H> {
  A _0;
  B _1;
  C _2;
  D _3;
  E _4;
  F _5;
  G _6;
  H _7;
  using node_value_tag = void;
  bool operator==(const Tuple&) const = default;
};

// The case tags of a union node type, in declaration order.
template <class... Tags>
struct CaseList {};

// The state shared by every union node type: the shared cell holding the case's value, which holds the
// case's index too (one word in all). The generated union types add their cases, constructors and typed
// operations.
class UnionBase {
 public:
  uint32_t index() const noexcept { return cell_ ? cell_->tag : kNoCase; }
  // The index of the state that holds no case, which only an absent Opt holds.
  static constexpr uint32_t kNoCase = ~uint32_t(0);

 protected:
  explicit UnionBase(detail::NoCase) noexcept : cell_(nullptr) {}
  UnionBase(uint32_t index, CellHead* cell) noexcept : cell_(cell) {
    if (cell) cell->tag = index;
  }
  UnionBase(const UnionBase& o) noexcept : cell_(o.cell_) { retain(cell_); }
  UnionBase(UnionBase&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
  void swap_base(UnionBase& o) noexcept { std::swap(cell_, o.cell_); }

  CellHead* cell_;
};

}  // namespace ostrel

// The body of a union's mutable access to the value of case Tag held in its cell: detaches a shared
// value first.
#define OSTREL_UNION_CELL_MUT_(Tag)                                \
  if (::ostrel::shared(cell_)) {                                   \
    ::ostrel::CellHead* c = clone_cell(Tag::index, cell_);         \
    c->tag = Tag::index;                                           \
    if (::ostrel::release(cell_)) destroy_cell(Tag::index, cell_); \
    cell_ = c;                                                     \
  }                                                                \
  return static_cast<::ostrel::Cell<typename Tag::type>*>(cell_)->value;

// Members of every generated union type. The generator defines the cases' constructors inline (after
// every record, which a case may hold) and the typed parts, which switch over the cases (destroying,
// cloning, comparing, walking), out of line, so that grammar code never instantiates them.
#define OSTREL_UNION_MEMBERS(Name)                                                                \
  explicit Name(::ostrel::detail::NoCase n) noexcept : UnionBase(n) {}                            \
  Name(const Name& o) noexcept : UnionBase(o) {}                                                  \
  Name(Name&& o) noexcept : UnionBase(std::move(o)) {}                                            \
  Name& operator=(Name o) noexcept {                                                              \
    swap_base(o);                                                                                 \
    return *this;                                                                                 \
  }                                                                                               \
  ~Name() {                                                                                       \
    if (::ostrel::release(cell_)) ::ostrel::free_cell(&destroy_cell, cell_->tag, cell_);          \
  }                                                                                               \
  /* The value of case Tag, or null when another case is held. */                                 \
  template <class Tag>                                                                            \
  const typename Tag::type* get_if() const noexcept {                                             \
    return index() == Tag::index ? &::ostrel::cell_value<typename Tag::type>(cell_) : nullptr;    \
  }                                                                                               \
  template <class Tag>                                                                            \
  const typename Tag::type& get() const noexcept {                                                \
    return ::ostrel::cell_value<typename Tag::type>(cell_);                                       \
  }                                                                                               \
  /* Mutable access to the value of the case held, which must be Tag; detaches a shared value. */ \
  template <class Tag>                                                                            \
  typename Tag::type& mut() {                                                                     \
    OSTREL_UNION_CELL_MUT_(Tag)                                                                   \
  }                                                                                               \
  bool operator==(const Name& o) const;                                                           \
  void push_children(::ostrel::RefNodes& out) const;                                              \
  ::ostrel::RefNodes next() const;                                                                \
                                                                                                  \
 private:                                                                                         \
  static void destroy_cell(uint32_t index, ::ostrel::CellHead* cell);                             \
  static ::ostrel::CellHead* clone_cell(uint32_t index, const ::ostrel::CellHead* cell);          \
                                                                                                  \
 public:

// Members of a union whose case 0 holds a Locate in the union itself, in the room of the cell pointer
// and the two words after it, so that the value of that case needs no cell of its own: the white space
// after a token, nearly always a run of blanks. The other cases are held in cells as in every union.
#define OSTREL_UNION_LOCATE_MEMBERS(Name)                                                                   \
  explicit Name(::ostrel::detail::NoCase n) noexcept : UnionBase(n), index_(kNoCase) {}                     \
  Name(const Name& o) noexcept : UnionBase(o.index_, nullptr), index_(o.index_) {                           \
    if (o.index_ == 0) {                                                                                    \
      ::new (place())::ostrel::Locate(o.located());                                                         \
    } else {                                                                                                \
      cell_ = o.cell_;                                                                                      \
      ::ostrel::retain(cell_);                                                                              \
    }                                                                                                       \
  }                                                                                                         \
  /* Takes the Locate, or the cell pointer and the room after it, and the index as they are, in one copy    \
     of the whole: o holds no case after. */                                                                \
  Name(Name&& o) noexcept : UnionBase(::ostrel::detail::NoCase{}) {                                         \
    static_assert(sizeof(Name) == sizeof(::ostrel::Locate) + sizeof(uint32_t));                             \
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&o), sizeof(Name));                      \
    o.cell_ = nullptr;                                                                                      \
    o.index_ = kNoCase;                                                                                     \
  }                                                                                                         \
  Name& operator=(Name o) noexcept {                                                                        \
    this->~Name();                                                                                          \
    ::new (static_cast<void*>(this)) Name(std::move(o));                                                    \
    return *this;                                                                                           \
  }                                                                                                         \
  ~Name() {                                                                                                 \
    if (index_ != 0 && cell_ && ::ostrel::release(cell_)) drop_cell();                                      \
  }                                                                                                         \
  /* A list of these holds one in place, and a longer list's cell in state kList. */                        \
  static constexpr uint32_t kList = kNoCase - 1;                                                            \
  template <class>                                                                                          \
  friend class ::ostrel::Vec;                                                                               \
  /* The case's index is held here, since case 0 has no cell. */                                            \
  uint32_t index() const noexcept { return index_; }                                                        \
  /* The value of case Tag, or null when another case is held. */                                           \
  template <class Tag>                                                                                      \
  const typename Tag::type* get_if() const noexcept {                                                       \
    return index_ == Tag::index ? &get<Tag>() : nullptr;                                                    \
  }                                                                                                         \
  template <class Tag>                                                                                      \
  const typename Tag::type& get() const noexcept {                                                          \
    if constexpr (Tag::index == 0) {                                                                        \
      return located();                                                                                     \
    } else {                                                                                                \
      return ::ostrel::cell_value<typename Tag::type>(cell_);                                               \
    }                                                                                                       \
  }                                                                                                         \
  /* Mutable access to the value of the case held, which must be Tag; detaches a shared value. */           \
  template <class Tag>                                                                                      \
  typename Tag::type& mut() {                                                                               \
    if constexpr (Tag::index == 0) {                                                                        \
      return *std::launder(static_cast<::ostrel::Locate*>(place()));                                        \
    } else {                                                                                                \
      OSTREL_UNION_CELL_MUT_(Tag)                                                                           \
    }                                                                                                       \
  }                                                                                                         \
  bool operator==(const Name& o) const;                                                                     \
  void push_children(::ostrel::RefNodes& out) const;                                                        \
  ::ostrel::RefNodes next() const;                                                                          \
                                                                                                            \
 private:                                                                                                   \
  /* Case 0's Locate begins where the cell pointer is. */                                                   \
  void* place() noexcept { return static_cast<void*>(&cell_); }                                             \
  const ::ostrel::Locate& located() const noexcept {                                                        \
    return *std::launder(reinterpret_cast<const ::ostrel::Locate*>(&cell_));                                \
  }                                                                                                         \
  /* Frees the cell whose last reference this held: a list's (state kList) or a case's. */                  \
  [[gnu::noinline]] void drop_cell() noexcept {                                                             \
    if (index_ == kList) {                                                                                  \
      ::ostrel::free_cell(&::ostrel::Vec<Name>::destroy_list, 0, cell_);                                    \
    } else {                                                                                                \
      ::ostrel::free_cell(&destroy_cell, index_, cell_);                                                    \
    }                                                                                                       \
  }                                                                                                         \
  alignas(::ostrel::CellHead*) unsigned char more_[sizeof(::ostrel::Locate) - sizeof(::ostrel::CellHead*)]; \
  uint32_t index_;                                                                                          \
  static void destroy_cell(uint32_t index, ::ostrel::CellHead* cell);                                       \
  static ::ostrel::CellHead* clone_cell(uint32_t index, const ::ostrel::CellHead* cell);                    \
                                                                                                            \
 public:

// Members of every generated record type. The constructors, copies, moves and destructor are inline:
// a record is made and moved at every step of a rule, and inline its move is the moves of its members,
// which the compiler folds into the caller. The comparison and the walk are defined out of line.
#define OSTREL_RECORD_MEMBERS(Name)                  \
  using node_value_tag = void;                       \
  Name(const Name&) = default;                       \
  Name(Name&&) noexcept = default;                   \
  Name& operator=(const Name&) = default;            \
  Name& operator=(Name&&) noexcept = default;        \
  ~Name() = default;                                 \
  bool operator==(const Name& o) const;              \
  void push_children(::ostrel::RefNodes& out) const; \
  ::ostrel::RefNodes next() const;

#define OSTREL_RECORD_NEXT(Name)          \
  ::ostrel::RefNodes Name::next() const { \
    ::ostrel::RefNodes out;               \
    push_children(out);                   \
    return out;                           \
  }

#define OSTREL_UNION_DEFAULTS(Name)       \
  ::ostrel::RefNodes Name::next() const { \
    ::ostrel::RefNodes out;               \
    push_children(out);                   \
    return out;                           \
  }
