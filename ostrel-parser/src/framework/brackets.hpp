// Bracketed parts, separated lists, triples, and the choice among a few keywords or symbols.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "framework/combinators.hpp"
#include "framework/rule.hpp"
#include "framework/tokens.hpp"

namespace ostrel::parser {

template <template <class> class W, class F>
PResult<W<node_of<F>>> bracketed(Span s, std::string_view open, F&& inner, std::string_view close) {
  auto o = symbol(s, open);
  if (!o.ok()) return o.take_failure();
  auto in = inner(o.rest());
  if (!in.ok()) return in.take_failure();
  auto c = symbol(in.rest(), close);
  if (!c.ok()) return c.take_failure();
  return ok(c.rest(), W<node_of<F>>{o.take_node(), in.take_node(), c.take_node()});
}

// "(" f ")"
template <class F>
PResult<Paren<node_of<F>>> paren(Span s, F&& f) {
  return bracketed<Paren>(s, "(", std::forward<F>(f), ")");
}
// "[" f "]"
template <class F>
PResult<Bracket<node_of<F>>> bracket(Span s, F&& f) {
  return bracketed<Bracket>(s, "[", std::forward<F>(f), "]");
}
// "{" f "}"
template <class F>
PResult<Brace<node_of<F>>> brace(Span s, F&& f) {
  return bracketed<Brace>(s, "{", std::forward<F>(f), "}");
}
// "'{" f "}", the opening one symbol of two characters
template <class F>
PResult<ApostropheBrace<node_of<F>>> apostrophe_brace(Span s, F&& f) {
  return bracketed<ApostropheBrace>(s, "'{", std::forward<F>(f), "}");
}

// An item, then zero or more (separator, item) pairs. A separator without an item after it is left
// unconsumed; once the first item has matched, only a failure that must reach the top ends the list
// in failure.
template <class S, class F>
PResult<List<node_of<S>, node_of<F>>> list(Span s, S&& sep, F&& item) {
  using SepT = node_of<S>;
  using ItemT = node_of<F>;
  auto first = item(s);
  if (!first.ok()) return first.take_failure();
  Span cur = first.rest();
  Vec<Tuple<SepT, ItemT>> pairs;
  for (;;) {
    auto sr = sep(cur);
    if (!sr.ok()) {
      if (!sr.recoverable()) return sr.take_failure();
      break;
    }
    auto ir = item(sr.rest());
    if (!ir.ok()) {
      if (!ir.recoverable()) return ir.take_failure();
      break;
    }
    cur = ir.rest();
    pairs.push_back(Tuple<SepT, ItemT>{sr.take_node(), ir.take_node()});
  }
  return ok(cur, List<SepT, ItemT>{first.take_node(), std::move(pairs)});
}

// A list separated by the symbol text sep.
template <class F>
PResult<List<Symbol, node_of<F>>> list(Span s, std::string_view sep, F&& item) {
  return list(
      s, [sep](Span s) { return symbol(s, sep); }, std::forward<F>(item));
}

// a, b and c in sequence.
template <class A, class B, class C>
PResult<Tuple<node_of<A>, node_of<B>, node_of<C>>> triple(Span s, A&& a, B&& b, C&& c) {
  return sequence(s, std::forward<A>(a), std::forward<B>(b), std::forward<C>(c));
}

// The first of the symbol texts that the input begins with, as a Symbol. A symbol fails only at its
// input, so when none matches the report is that of a choice whose alternatives all tie: the first
// one's TextMismatch, then NoAlternative. The texts are tried in order, each of its known length and
// only where its first byte matches: most calls refuse every text, at a byte that starts none.
template <size_t... N>
PResult<Symbol> first_symbol(Span s, const char (&... texts)[N]) {
  static_assert(((N > 1) && ...), "no empty text");
  std::string_view hit;
  const auto matches = [&](std::string_view t) {
    if (s.rest[0] != t[0] || !begins_with(s.rest, t)) return false;
    hit = t;
    return true;
  };
  if (!s.rest.empty() && (matches(std::string_view(texts, N - 1)) || ...)) return symbol(s, hit);
  FurthestFailure& furthest = parser_state().furthest;
  (furthest.note(s.offset, TriedItem::symbol(std::string_view(texts, N - 1))), ...);
  return fail(s, EntryKind::TextMismatch).with(s, EntryKind::NoAlternative);
}

// The first of the keywords that matches; the furthest report (the earlier on a tie) when none does.
inline PResult<Keyword> first_keyword(Span s, std::initializer_list<std::string_view> words) {
  FurthestReport report;
  for (std::string_view w : words) {
    auto r = keyword(s, w);
    if (r.ok()) return r;
    if (!report.add(r.take_failure())) return std::move(report).take();
  }
  return std::move(report).no_alternative(s);
}

namespace detail {
template <class U, class Tok, class Match, class... Tags, class... Texts>
PResult<U> one_of(Span s, Match match, CaseList<Tags...>, Texts... texts) {
  static_assert(sizeof...(Tags) == sizeof...(Texts), "one text per case");
  Opt<PResult<U>> won;
  Failure held;
  bool any = false;
  auto attempt = [&](auto tag, std::string_view text) {
    if (won) return;
    PResult<Tok> r = match(s, text);
    if (r.ok()) {
      won.emplace(r.rest(), U(tag, r.take_node()));
      return;
    }
    if (!r.recoverable()) {
      won.emplace(r.take_failure());
      return;
    }
    Failure f = r.take_failure();
    if (!any || f.report.first_offset() > held.report.first_offset()) held = std::move(f);
    any = true;
  };
  (attempt(Tags{}, texts), ...);
  if (won) return std::move(*won);
  return std::move(held).with(s, EntryKind::NoAlternative);
}
}  // namespace detail

// One of the keywords, tried in order; case k of U holds the k-th.
template <class U, class... Texts>
PResult<U> one_of_keywords(Span s, Texts... texts) {
  return detail::one_of<U, Keyword>(s, &keyword, typename U::Cases{}, std::string_view(texts)...);
}
// One of the symbols, tried in order; case k of U holds the k-th.
template <class U, class... Texts>
PResult<U> one_of_symbols(Span s, Texts... texts) {
  return detail::one_of<U, Symbol>(s, &symbol, typename U::Cases{}, std::string_view(texts)...);
}

}  // namespace ostrel::parser
