// The combinators in whose words the grammar is written, for token-level code and one-liners.
//
// Each takes the span first and the parts after it, and returns a PResult. Character-level functions
// yield the span they took. Unrecoverable results always pass straight up.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/memo.hpp"
#include "framework/result.hpp"

namespace ostrel::parser {

// A set of ASCII characters.
class CharSet {
 public:
  constexpr explicit CharSet(std::string_view chars) {
    for (char c : chars) bits_[static_cast<unsigned char>(c) >> 6] |= uint64_t{1} << (c & 63);
  }
  constexpr bool has(unsigned char c) const noexcept { return bits_[c >> 6] >> (c & 63) & 1; }

 private:
  uint64_t bits_[4] = {0, 0, 0, 0};
};

// The byte length of the character that starts with byte b (1 for a stray continuation byte).
constexpr uint32_t utf8_length(unsigned char b) noexcept {
  return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// The length of the well-formed UTF-8 character t starts with (no overlong form, no surrogate, nothing
// above U+10FFFF), or 0 where its bytes form none.
size_t utf8_char_length(std::string_view t) noexcept;

PResult<Span> exact_text(Span s, std::string_view t);
PResult<Span> exact_text_no_case(Span s, std::string_view t);
PResult<Span> run_of(Span s, const CharSet& set);
PResult<Span> run_outside(Span s, const CharSet& set);
PResult<Span> char_of(Span s, const CharSet& set);
PResult<Span> char_outside(Span s, const CharSet& set);
PResult<Span> char_is(Span s, char c);
PResult<Span> digits(Span s);
PResult<Span> blanks(Span s);
PResult<Span> any_char(Span s);
PResult<Span> end_of_input(Span s);

// The node type of a part function.
template <class F>
using node_of = std::decay_t<decltype(std::declval<F>()(std::declval<Span>()).node())>;

// One of the alternatives, tried in order; the furthest report (the earlier on a tie) when all fail.
template <class F, class... Fs>
PResult<node_of<F>> choice(Span s, F&& first, Fs&&... rest) {
  using T = node_of<F>;
  Opt<PResult<T>> won;
  Failure held;
  bool any = false;
  auto attempt = [&](auto& fn) {
    if (won) return;
    PResult<T> r = fn(s);
    if (r.ok() || !r.recoverable()) {
      won.emplace(std::move(r));
      return;
    }
    Failure f = r.take_failure();
    if (!any || f.report.first_offset() > held.report.first_offset()) held = std::move(f);
    any = true;
  };
  attempt(first);
  (attempt(rest), ...);
  if (won) return std::move(*won);
  return std::move(held).with(s, EntryKind::NoAlternative);
}

// The parts in sequence; the first failure is passed up unchanged.
template <class F1, class F2>
PResult<Tuple<node_of<F1>, node_of<F2>>> sequence(Span s, F1&& a, F2&& b) {
  auto ra = a(s);
  if (!ra.ok()) return ra.take_failure();
  auto rb = b(ra.rest());
  if (!rb.ok()) return rb.take_failure();
  return ok(rb.rest(), Tuple<node_of<F1>, node_of<F2>>{ra.take_node(), rb.take_node()});
}
template <class F1, class F2, class F3>
PResult<Tuple<node_of<F1>, node_of<F2>, node_of<F3>>> sequence(Span s, F1&& a, F2&& b, F3&& c) {
  auto ra = a(s);
  if (!ra.ok()) return ra.take_failure();
  auto rb = b(ra.rest());
  if (!rb.ok()) return rb.take_failure();
  auto rc = c(rb.rest());
  if (!rc.ok()) return rc.take_failure();
  return ok(rc.rest(),
            Tuple<node_of<F1>, node_of<F2>, node_of<F3>>{ra.take_node(), rb.take_node(), rc.take_node()});
}

// The part or nothing; a recoverable failure leaves the span unchanged.
template <class F>
PResult<Opt<node_of<F>>> optional(Span s, F&& fn) {
  auto r = fn(s);
  if (r.ok()) return ok(r.rest(), Opt<node_of<F>>(r.take_node()));
  if (r.recoverable()) return ok(s, Opt<node_of<F>>());
  return r.take_failure();
}

// Zero or more of the part; an item that consumes nothing fails with ZeroOrMore.
template <class F>
PResult<Vec<node_of<F>>> zero_or_more(Span s, F&& fn) {
  std::vector<node_of<F>> items;
  items.reserve(4);
  for (;;) {
    auto r = fn(s);
    if (!r.ok()) {
      if (!r.recoverable()) return r.take_failure();
      return ok(s, Vec<node_of<F>>(std::move(items)));
    }
    if (r.rest().offset == s.offset) return fail(s, EntryKind::ZeroOrMore);
    s = r.rest();
    items.push_back(r.take_node());
  }
}

// One or more of the part; the first is not tested for progress.
template <class F>
PResult<Vec<node_of<F>>> one_or_more(Span s, F&& fn) {
  auto first = fn(s);
  if (!first.ok()) {
    if (!first.recoverable()) return first.take_failure();
    return first.take_failure().with(s, EntryKind::OneOrMore);
  }
  std::vector<node_of<F>> items;
  items.reserve(4);
  items.push_back(first.take_node());
  Span cur = first.rest();
  for (;;) {
    auto r = fn(cur);
    if (!r.ok()) {
      if (!r.recoverable()) return r.take_failure();
      return ok(cur, Vec<node_of<F>>(std::move(items)));
    }
    if (r.rest().offset == cur.offset) return fail(cur, EntryKind::OneOrMore);
    cur = r.rest();
    items.push_back(r.take_node());
  }
}

// A recovery point (recovery.hpp): its repetitions read as recovery.hpp says, with the same result.
template <class F>
struct RecoveryPoint;
template <class F>
constexpr bool kIsRecoveryPoint = false;
template <class F>
constexpr bool kIsRecoveryPoint<RecoveryPoint<F>> = true;
template <class F, class G>
PResult<Tuple<Vec<node_of<RecoveryPoint<F>>>, node_of<G>>> recovery_repeat_until(Span s,
                                                                                 const RecoveryPoint<F>& item,
                                                                                 const G& end);

// Zero or more of the item until the terminator, which is tried before every item.
template <class F, class G>
PResult<Tuple<Vec<node_of<F>>, node_of<G>>> repeat_until(Span s, F&& item, G&& end) {
  if constexpr (kIsRecoveryPoint<std::decay_t<F>>) {
    if (parser_state().recovery) [[unlikely]]
      return recovery_repeat_until(s, item, end);
  }
  std::vector<node_of<F>> items;
  for (;;) {
    auto e = end(s);
    if (e.ok())
      return ok(e.rest(),
                Tuple<Vec<node_of<F>>, node_of<G>>{Vec<node_of<F>>(std::move(items)), e.take_node()});
    if (!e.recoverable()) return e.take_failure();
    auto r = item(s);
    if (!r.ok()) {
      if (!r.recoverable()) return r.take_failure();
      return r.take_failure().with(s, EntryKind::RepeatUntil);
    }
    if (r.rest().offset == s.offset) return fail(r.rest(), EntryKind::RepeatUntil);
    s = r.rest();
    items.push_back(r.take_node());
  }
}

// Of two readings at one place, r (a success) or `other` where that reads further; a recoverable
// failure of other leaves r, an unrecoverable one passes up.
template <class T>
PResult<T> further_of(PResult<T>&& r, PResult<T>&& other) {
  if (!other.ok()) return other.recoverable() ? std::move(r) : std::move(other);
  return other.rest().offset > r.rest().offset ? std::move(other) : std::move(r);
}

// The part looked at, not consumed: the node with the input span unchanged.
template <class F>
PResult<node_of<F>> look_ahead(Span s, F&& fn) {
  auto r = fn(s);
  if (!r.ok()) return r.take_failure();
  return ok(s, r.take_node());
}

// Succeeds, consuming nothing, unless the part matches here (then fails with Unwanted).
template <class F>
PResult<None> not_ahead(Span s, F&& fn) {
  auto r = fn(s);
  if (r.ok()) return fail(s, EntryKind::Unwanted);
  if (r.recoverable()) return ok(s, None{});
  return r.take_failure();
}

// The part's node turned into another.
template <class F, class G>
auto map(Span s, F&& fn, G&& into) -> PResult<std::decay_t<decltype(into(std::declval<node_of<F>>()))>> {
  auto r = fn(s);
  if (!r.ok()) return r.take_failure();
  return ok(r.rest(), into(r.take_node()));
}

}  // namespace ostrel::parser
