// Fast paths of rule bodies and their checking mode, which runs the generic body beside each one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "framework/memo.hpp"
#include "framework/result.hpp"

namespace ostrel::parser {

// True while a checking build runs a generic body as the reference of a fast path: the fast paths
// that body reaches then run their generic bodies alone, so that a chain is checked once at its top
// and not again at every link.
inline thread_local bool in_fast_path_reference = false;

// In the checking build: stops the program, naming the rule and the position, where a fast path's
// result differs from the generic body's.
[[noreturn]] void fast_path_differs(const char* rule, const Span& s, const char* what);

// The result of a rule body with a fast path: fast(s), which must give what generic(s) gives. The
// checking build (OSTREL_CHECK_FAST) runs both and compares node, remaining span and failure position;
// where either met the depth limit, which follows the stack each used, they are not compared.
template <class T, class Fast, class Generic>
PResult<T> with_fast_path(const char* rule, const Span& s, Fast&& fast, Generic&& generic) {
  // A failed parse run again to collect what it tried there names what the generic body tries; a
  // recovering parse takes the generic bodies too, so that its runs and the run that collects agree on
  // where the repairs' tokens are read.
  if (const ParserState& st = parser_state(); st.furthest.collecting() || st.recovery) [[unlikely]]
    return generic(s);
#ifdef OSTREL_CHECK_FAST
  auto deep = [](const PResult<T>& r) { return !r.ok() && r.failure().status == Status::Unrecoverable; };
  if (in_fast_path_reference) return generic(s);
  FurthestFailure& furthest = parser_state().furthest;
  // The records kept aside live on the heap: each is a kilobyte, and this frame is one of every level
  // of a nesting.
  const auto before = std::make_unique<FurthestFailure>(furthest);
  PResult<T> f = fast(s);
  // Past the depth limit the generic body, deeper still, would only meet it again, at a cost that grows
  // with the nesting.
  if (deep(f)) return f;
  const auto after_fast = std::make_unique<FurthestFailure>(furthest);
  furthest = *before;
  PResult<T> g = [&] {
    in_fast_path_reference = true;
    PResult<T> r = generic(s);
    in_fast_path_reference = false;
    return r;
  }();
  if (deep(g)) {
    furthest = *after_fast;
    return f;
  }
  // The generic body runs second and finds in the table what the fast path stored, whose refusals it
  // then does not note again: its furthest refusal may lie short of the fast path's, never past it.
  if (furthest.noted() && (!after_fast->noted() || furthest.offset() > after_fast->offset())) {
    std::fprintf(stderr, "ostrel: furthest refusal: fast path %llu, generic body %llu\n",
                 static_cast<unsigned long long>(after_fast->noted() ? after_fast->offset() : 0),
                 static_cast<unsigned long long>(furthest.offset()));
    fast_path_differs(rule, s, "notes a refusal short of the generic body's furthest");
  }
  furthest = *after_fast;
  if (f.ok() != g.ok())
    fast_path_differs(
        rule, s, f.ok() ? "succeeds where the generic body fails" : "fails where the generic body succeeds");
  if (f.ok()) {
    if (f.rest().offset != g.rest().offset || f.rest().line != g.rest().line) {
      fast_path_differs(rule, s, "ends elsewhere than the generic body");
    }
    if (!(f.node() == g.node())) fast_path_differs(rule, s, "builds another tree than the generic body");
  } else if (f.failure().report.first_offset() != g.failure().report.first_offset() ||
             f.failure().status != g.failure().status) {
    fast_path_differs(rule, s, "fails at another position than the generic body");
  }
  return f;
#else
  (void)rule;
  (void)generic;
  return fast(s);
#endif
}

// The body with the flag set, a part of its own with one named result, built in the caller's place.
template <class T, class Body>
PResult<T> flagged_body(const Span& s, uint32_t slot, Body& body) {
  Span t = s;
  if (t.info.position != t.position()) {
    t.info.clear();
    t.info.position = t.position();
  }
  t.info.set(slot);
  PResult<T> r = body(t);
  if (r.ok()) r.set_rest_info(s.info);
  return r;
}

// The guarded rule of guard `slot` at s, run as its memo protocol runs its body but without the memo
// entry, for a fast path that has read the body's first parts already and passes them in: refused where
// the flag is set at s (a read the caller's result depends on, as the rule's own test is), else the body
// with the flag set at s. The rest keeps the caller's record.
template <class T, class Body>
PResult<T> guarded_in_place(Span s, uint32_t slot, Body&& body) {
  if (stack_exhausted(parser_state())) return too_deep(s);
  if (read_guard_flag(s, slot)) return fail(s, EntryKind::Refused);
  return flagged_body<T>(s, slot, body);
}

// The depth limit of a loop that stands for a recursion: `levels` levels of it count as that many
// frames of `level_bytes` below the loop's own, so that the loop meets the limit about where the
// recursion would and builds no deeper tree than the recursion could.
inline bool loop_exhausted(const ParserState& st, size_t levels, uintptr_t level_bytes) {
  const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return frame < st.stack_limit + levels * level_bytes;
}

}  // namespace ostrel::parser
