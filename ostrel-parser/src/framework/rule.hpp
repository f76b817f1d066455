// How a grammar rule is written: the rule macros, the part helpers and the ordered choice.
#pragma once

#include <utility>

#include "framework/memo.hpp"
#include "framework/result.hpp"

// The definition of a rule whose body runs under `protocol` (memoized or guarded); the body follows.
#define OSTREL_RULE_WITH_(protocol, T, name, key)                                                     \
  static ::ostrel::parser::PResult<T> name##_rule_body_(::ostrel::parser::Span s);                          \
  ::ostrel::parser::PResult<T> name(::ostrel::parser::Span s) {                                       \
    static const ::ostrel::parser::RuleId id = ::ostrel::parser::intern_rule(key);                    \
    return ::ostrel::parser::protocol<T>(id, s, &name##_rule_body_);                                        \
  }                                                                                                   \
  static ::ostrel::parser::PResult<T> name##_rule_body_([[maybe_unused]] ::ostrel::parser::Span s)

// A memoised rule `PResult<T> name(Span s)` whose memo key is "key"; the body follows the macro.
#define OSTREL_RULE_KEY(T, name, key) OSTREL_RULE_WITH_(memoized, T, name, key)
#define OSTREL_RULE(T, name) OSTREL_RULE_KEY(T, name, #name)

// A memoised rule with the left-recursion guard.
#define OSTREL_GUARDED_RULE_KEY(T, name, key) OSTREL_RULE_WITH_(guarded, T, name, key)
#define OSTREL_GUARDED_RULE(T, name) OSTREL_GUARDED_RULE_KEY(T, name, #name)

// A rule without a memo entry of its own; the body follows.
#define OSTREL_PLAIN_RULE(T, name) ::ostrel::parser::PResult<T> name([[maybe_unused]] ::ostrel::parser::Span s)

// A rule that a later part of the grammar builds; it fails recoverably until then.
#define OSTREL_PENDING_RULE(T, name) \
  ::ostrel::parser::PResult<T> name(::ostrel::parser::Span s) { return ::ostrel::parser::pending_rule(s); }

// The interned id of a memo key written at the place of use (for forms without a function of their own).
#define OSTREL_KEY(key)                                                            \
  ([] {                                                                            \
    static const ::ostrel::parser::RuleId id = ::ostrel::parser::intern_rule(key); \
    return id;                                                                     \
  }())

#define OSTREL_CAT_(a, b) a##b
#define OSTREL_CAT(a, b) OSTREL_CAT_(a, b)

// Parses one part: on success binds `var` to its node and moves `s` past it; otherwise returns the
// failure from the enclosing rule.
#define OSTREL_TRY(var, expr)                                              \
  auto OSTREL_CAT(var, _result) = (expr);                                  \
  if (!OSTREL_CAT(var, _result).ok()) return OSTREL_CAT(var, _result).take_failure(); \
  s = OSTREL_CAT(var, _result).rest();                                     \
  auto var = OSTREL_CAT(var, _result).take_node()

namespace ostrel::parser {

// An optional part: present on success, absent on a recoverable failure (s unchanged); false, with
// the failure in f, only for a failure that must reach the top.
template <class T, class F>
bool opt_part(Span& s, Opt<T>& out, F&& fn, Failure& f) {
  auto r = fn(s);
  if (r.ok()) {
    s = r.rest();
    out.emplace(r.take_node());
    return true;
  }
  if (r.recoverable()) {
    out.reset();
    return true;
  }
  f = r.take_failure();
  return false;
}

// Zero or more of a part, up to its first recoverable failure, whose input is given back. An item
// that succeeds without consuming fails the repetition with ZeroOrMore instead of looping.
template <class T, class F>
bool many_part(Span& s, Vec<T>& out, F&& fn, Failure& f) {
  std::vector<T> items;
  for (;;) {
    auto r = fn(s);
    if (!r.ok()) {
      if (!r.recoverable()) {
        f = r.take_failure();
        return false;
      }
      break;
    }
    if (r.rest().offset == s.offset) {
      f = fail(s, EntryKind::ZeroOrMore);
      return false;
    }
    s = r.rest();
    items.push_back(r.take_node());
  }
  out = Vec<T>(std::move(items));
  return true;
}

// fn's node as case Tag of the union U: a form with a memo key of its own returns its union.
template <class U, class Tag, class F>
PResult<U> as_case(Span s, F&& fn) {
  auto r = fn(s);
  if (!r.ok()) return r.take_failure();
  return ok(r.rest(), U(Tag{}, r.take_node()));
}

// Keeps the furthest failure report of an ordered choice: a later report replaces the held one only
// when its innermost entry lies strictly further on.
class FurthestReport {
 public:
  // False when f must reach the top at once (it is then held, to be passed up).
  bool add(Failure&& f) {
    if (!f.recoverable()) {
      held_ = std::move(f);
      fatal_ = true;
      any_ = true;
      return false;
    }
    if (!any_ || f.report.first_offset() > held_.report.first_offset()) held_ = std::move(f);
    any_ = true;
    return true;
  }
  bool fatal() const noexcept { return fatal_; }
  // The held report with the choice's own NoAlternative entry appended.
  Failure no_alternative(const Span& s) && {
    if (fatal_) return std::move(held_);
    held_.report.push_back(ErrorEntry{s, EntryKind::NoAlternative});
    return std::move(held_);
  }
  Failure take() && { return std::move(held_); }

 private:
  Failure held_;
  bool any_ = false;
  bool fatal_ = false;
};

// An ordered choice building the union U: each alternative is tried on the same span, the first
// success wins.
//   Choice<Identifier> c(s);
//   if (c.alt<Identifier::EscapedIdentifier>(&escaped_identifier)) return c.done();
//   if (c.alt<Identifier::SimpleIdentifier>(&simple_identifier)) return c.done();
//   return c.fail();
template <class U>
class Choice {
 public:
  explicit Choice(const Span& s) : s_(s) {}

  // Tries fn, whose node becomes case Tag. True when the choice is decided (a success, or a failure
  // that must reach the top): then return done().
  template <class Tag, class F>
  bool alt(F&& fn) {
    auto r = fn(s_);
    if (r.ok()) {
      result_.emplace(r.rest(), U(Tag{}, r.take_node()));
      return true;
    }
    return !report_.add(r.take_failure());
  }
  // Tries fn, which gives a U itself (a form that returns the union already in its case).
  template <class F>
  bool alt_union(F&& fn) {
    PResult<U> r = fn(s_);
    if (r.ok()) {
      result_.emplace(std::move(r));
      return true;
    }
    return !report_.add(r.take_failure());
  }

  PResult<U> done() {
    if (result_) return std::move(*result_);
    return std::move(report_).take();
  }
  PResult<U> fail() { return std::move(report_).no_alternative(s_); }
  const Span& span() const noexcept { return s_; }

 private:
  Span s_;
  Opt<PResult<U>> result_;
  FurthestReport report_;
};

}  // namespace ostrel::parser
