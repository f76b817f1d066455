// Sample values of any node type: the vocabulary here, every schema type from the generated part.
#pragma once

#include <cstdint>

#include <ostrel/nodes.hpp>

namespace ostrel::samples {

// Hands out the Locate leaves in build order, each one byte at the next offset. Near the root an
// optional part is present and a repetition holds one item; deeper down both stay empty, so that a
// value stays small and finite whatever its type.
struct Sampler {
  uint64_t next;
  int depth = 0;
  static constexpr int kFilledDepth = 3;

  explicit Sampler(uint64_t first) : next(first) {}
  bool fill() const { return depth < kFilledDepth; }
  struct Nest {
    explicit Nest(Sampler& s) : s_(s) { ++s_.depth; }
    ~Nest() { --s_.depth; }
    Sampler& s_;
  };
};

template <class T>
struct Tag {};

inline Locate make(Sampler& s, Tag<Locate>) { return Locate{uint32_t(s.next++), 1, 1}; }
template <class T>
Opt<T> make(Sampler& s, Tag<Opt<T>>) {
  Opt<T> out;
  if (s.fill()) out.emplace(make(s, Tag<T>{}));
  return out;
}
template <class T>
Vec<T> make(Sampler& s, Tag<Vec<T>>) {
  Vec<T> out;
  if (s.fill()) out.push_back(make(s, Tag<T>{}));
  return out;
}
template <class T>
Box<T> make(Sampler& s, Tag<Box<T>>) {
  return Box<T>(make(s, Tag<T>{}));
}
template <class... Ts>
Tuple<Ts...> make(Sampler& s, Tag<Tuple<Ts...>>) {
  return Tuple<Ts...>{make(s, Tag<Ts>{})...};  // a braced list builds its parts in order
}
// Sym keeps the calls dependent, so that they find the generated overload for Symbol.
template <template <class> class W, class T, class Sym = Symbol>
W<T> make_wrapper(Sampler& s) {
  return W<T>{make(s, Tag<Sym>{}), make(s, Tag<T>{}), make(s, Tag<Sym>{})};
}
template <class T>
Paren<T> make(Sampler& s, Tag<Paren<T>>) {
  return make_wrapper<Paren, T>(s);
}
template <class T>
Bracket<T> make(Sampler& s, Tag<Bracket<T>>) {
  return make_wrapper<Bracket, T>(s);
}
template <class T>
Brace<T> make(Sampler& s, Tag<Brace<T>>) {
  return make_wrapper<Brace, T>(s);
}
template <class T>
ApostropheBrace<T> make(Sampler& s, Tag<ApostropheBrace<T>>) {
  return make_wrapper<ApostropheBrace, T>(s);
}
template <class S, class T>
List<S, T> make(Sampler& s, Tag<List<S, T>>) {
  return List<S, T>{make(s, Tag<T>{}), make(s, Tag<Vec<Tuple<S, T>>>{})};
}

#include "node_samples.inc"

// The samples of type T: one of a record; one of each case of a union.
template <class T>
uint32_t variants() {
  if constexpr (std::is_base_of_v<UnionBase, T>) {
    return T::case_count;
  } else {
    return 1;
  }
}
template <class T>
T make_variant(Sampler& s, uint32_t variant) {
  if constexpr (std::is_base_of_v<UnionBase, T>) {
    return make_case(s, Tag<T>{}, variant);
  } else {
    return make(s, Tag<T>{});
  }
}

}  // namespace ostrel::samples
