// The generic wrappers that grammar nodes hold: bracketed parts and separated lists.
#pragma once

#include <ostrel/vocabulary.hpp>

namespace ostrel {

// "(" inner ")"
template <class T>
struct Paren {
  Symbol open;
  T inner;
  Symbol close;
  using node_value_tag = void;
  bool operator==(const Paren&) const = default;
};

// "[" inner "]"
template <class T>
struct Bracket {
  Symbol open;
  T inner;
  Symbol close;
  using node_value_tag = void;
  bool operator==(const Bracket&) const = default;
};

// "{" inner "}"
template <class T>
struct Brace {
  Symbol open;
  T inner;
  Symbol close;
  using node_value_tag = void;
  bool operator==(const Brace&) const = default;
};

// "'{" inner "}"
template <class T>
struct ApostropheBrace {
  Symbol open;
  T inner;
  Symbol close;
  using node_value_tag = void;
  bool operator==(const ApostropheBrace&) const = default;
};

// The first item, then each further item with the separator before it; never empty.
template <class S, class T>
struct List {
  T first;
  Vec<Tuple<S, T>> rest;
  using node_value_tag = void;
  bool operator==(const List&) const = default;
  size_t size() const noexcept { return 1 + rest.size(); }
};

}  // namespace ostrel
