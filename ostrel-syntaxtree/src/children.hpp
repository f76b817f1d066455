// Child entries of the values a node holds: nodes are entries, everything else dissolves into its parts.
#pragma once

#include <ostrel/nodes.hpp>

namespace ostrel {

// A node adds one entry for itself and is not descended into here; a walk such as Iter gets its
// children later, by calling push_children on that entry.
template <NodeType T>
void push_entries(RefNodes& out, const T& node) {
  out.emplace_back(node);
}
// Declared ahead of the bodies because ordinary lookup in a template sees only earlier
// declarations, and these types nest in any order: the Opt body may need the Vec overload, defined
// after it.
template <class T>
void push_entries(RefNodes& out, const Opt<T>& value);
template <class T>
void push_entries(RefNodes& out, const Vec<T>& value);
template <class T>
void push_entries(RefNodes& out, const Box<T>& value);
template <class... Ts>
void push_entries(RefNodes& out, const Tuple<Ts...>& value);
template <class T>
void push_entries(RefNodes& out, const Paren<T>& value);
template <class T>
void push_entries(RefNodes& out, const Bracket<T>& value);
template <class T>
void push_entries(RefNodes& out, const Brace<T>& value);
template <class T>
void push_entries(RefNodes& out, const ApostropheBrace<T>& value);
template <class S, class T>
void push_entries(RefNodes& out, const List<S, T>& value);

// An empty value adds no entry, so an entry's position among its siblings does not tell which
// member it came from.
template <class T>
void push_entries(RefNodes& out, const Opt<T>& value) {
  if (value) push_entries(out, *value);
}
template <class T>
void push_entries(RefNodes& out, const Vec<T>& value) {
  for (const T& v : value) push_entries(out, v);
}
template <class T>
void push_entries(RefNodes& out, const Box<T>& value) {
  push_entries(out, *value);
}

// The order open, inner, close must stay: the walks visit entries in the order pushed, and
// join_leaves gives none when a Locate does not start where the previous one ended.
template <class W>
void push_wrapper(RefNodes& out, const W& w) {
  push_entries(out, w.open);
  push_entries(out, w.inner);
  push_entries(out, w.close);
}
template <class T>
void push_entries(RefNodes& out, const Paren<T>& value) {
  push_wrapper(out, value);
}
template <class T>
void push_entries(RefNodes& out, const Bracket<T>& value) {
  push_wrapper(out, value);
}
template <class T>
void push_entries(RefNodes& out, const Brace<T>& value) {
  push_wrapper(out, value);
}
template <class T>
void push_entries(RefNodes& out, const ApostropheBrace<T>& value) {
  push_wrapper(out, value);
}
template <class S, class T>
void push_entries(RefNodes& out, const List<S, T>& value) {
  push_entries(out, value.first);
  for (const auto& pair : value.rest) push_entries(out, pair);
}

template <class... Ts>
void push_entries(RefNodes& out, const Tuple<Ts...>& value) {
  // The discarded branches are not instantiated, so a shorter Tuple needs no later members: with
  // three types, only _0, _1 and _2 are pushed. Members past _7 would need further lines here.
  if constexpr (sizeof...(Ts) >= 1) push_entries(out, value._0);
  if constexpr (sizeof...(Ts) >= 2) push_entries(out, value._1);
  if constexpr (sizeof...(Ts) >= 3) push_entries(out, value._2);
  if constexpr (sizeof...(Ts) >= 4) push_entries(out, value._3);
  if constexpr (sizeof...(Ts) >= 5) push_entries(out, value._4);
  if constexpr (sizeof...(Ts) >= 6) push_entries(out, value._5);
  if constexpr (sizeof...(Ts) >= 7) push_entries(out, value._6);
  if constexpr (sizeof...(Ts) >= 8) push_entries(out, value._7);
}

}  // namespace ostrel
