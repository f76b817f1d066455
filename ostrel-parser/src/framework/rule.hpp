// How a grammar rule is written: the rule macros, the part helpers and the ordered choice.
#pragma once

#include <type_traits>
#include <utility>

#include "framework/combinators.hpp"
#include "framework/memo.hpp"
#include "framework/result.hpp"

// Rule definitions. Each macro defines `PResult<T> name(Span s)`, which runs the body that follows it
// under the memo protocol with the memo key #name (or `key`), and may take the rule's first-byte set
// as a last argument (see first.hpp; without one the rule is tried at every byte).
//   OSTREL_RULE(T, name [, first])                 memoised
//   OSTREL_RULE_KEY(T, name, key [, first])        memoised under a key that differs from the name
//   OSTREL_GUARDED_RULE(T, name [, first])         memoised, with the left-recursion guard
//   OSTREL_GUARDED_RULE_KEY(T, name, key [, first])
//   OSTREL_CASE_RULE(U, Case, name [, first])      a rule of the union U whose body builds the record
//                                                  of case U::Case; the protocol wraps it in the case
//   OSTREL_CASE_RULE_KEY(U, Case, name, key [, first]), OSTREL_GUARDED_CASE_RULE(U, Case, name [, first]),
//   OSTREL_GUARDED_CASE_RULE_KEY(U, Case, name, key [, first])
//   OSTREL_PLAIN_RULE(T, name)                     no memo entry of its own
#define OSTREL_RULE_HEAD_(T, B, name, key, ...)                                                       \
  static ::ostrel::parser::PResult<B> name##_rule_body_(::ostrel::parser::Span s);                    \
  ::ostrel::parser::PResult<T> name(const ::ostrel::parser::Span& s) {                                \
    static constexpr ::ostrel::parser::FirstSet first_ = ::ostrel::parser::first_or_any(__VA_ARGS__); \
    static const ::ostrel::parser::RuleId id_ = ::ostrel::parser::intern_rule(key);

#define OSTREL_RULE_TAIL_(B, name) \
  }                                \
  static ::ostrel::parser::PResult<B> name##_rule_body_([[maybe_unused]] ::ostrel::parser::Span s)

#define OSTREL_RULE_KEY(T, name, key, ...)                                  \
  OSTREL_RULE_HEAD_(T, T, name, key, __VA_ARGS__)                           \
  return ::ostrel::parser::memoized<T>(id_, s, &name##_rule_body_, first_); \
  OSTREL_RULE_TAIL_(T, name)
#define OSTREL_RULE(T, name, ...) OSTREL_RULE_KEY(T, name, #name, __VA_ARGS__)

#define OSTREL_GUARDED_RULE_KEY(T, name, key, ...)                                                        \
  OSTREL_RULE_HEAD_(T, T, name, key, __VA_ARGS__)                                                         \
  return ::ostrel::parser::guarded<T>(id_, OSTREL_GUARD_SLOT_(name, id_), s, &name##_rule_body_, first_); \
  OSTREL_RULE_TAIL_(T, name)
#define OSTREL_GUARDED_RULE(T, name, ...) OSTREL_GUARDED_RULE_KEY(T, name, #name, __VA_ARGS__)

#define OSTREL_CASE_RULE_KEY(U, Case, name, key, ...)                                                        \
  OSTREL_RULE_HEAD_(U, U::Case::type, name, key, __VA_ARGS__)                                                \
  return ::ostrel::parser::memoized<U>(id_, s, &::ostrel::parser::case_body<U, U::Case, &name##_rule_body_>, \
                                       first_);                                                              \
  OSTREL_RULE_TAIL_(U::Case::type, name)
#define OSTREL_CASE_RULE(U, Case, name, ...) OSTREL_CASE_RULE_KEY(U, Case, name, #name, __VA_ARGS__)

#define OSTREL_GUARDED_CASE_RULE_KEY(U, Case, name, key, ...)                                                \
  OSTREL_RULE_HEAD_(U, U::Case::type, name, key, __VA_ARGS__)                                                \
  return ::ostrel::parser::guarded<U>(id_, OSTREL_GUARD_SLOT_(name, id_), s,                                 \
                                      &::ostrel::parser::case_body<U, U::Case, &name##_rule_body_>, first_); \
  OSTREL_RULE_TAIL_(U::Case::type, name)
#define OSTREL_GUARDED_CASE_RULE(U, Case, name, ...) \
  OSTREL_GUARDED_CASE_RULE_KEY(U, Case, name, #name, __VA_ARGS__)

// The guard slot of a guarded rule, assigned when the rules are collected (guard_slots.hpp, in the order
// of guarded_rules.txt). A guarded rule outside the grammar sources (a test's) declares its slot in
// namespace guard_slot itself; slot 127 is never given to a grammar rule.
#include "guard_slots.hpp"
#define OSTREL_GUARD_SLOT_(name, id) ::ostrel::parser::guard_slot::name

// A rule without a memo entry of its own; the body follows, with its own copy of the span.
#define OSTREL_PLAIN_RULE(T, name)                                                                     \
  static ::ostrel::parser::PResult<T> name##_plain_body_(::ostrel::parser::Span s);                    \
  ::ostrel::parser::PResult<T> name(const ::ostrel::parser::Span& s) { return name##_plain_body_(s); } \
  static ::ostrel::parser::PResult<T> name##_plain_body_([[maybe_unused]] ::ostrel::parser::Span s)

// The interned id of a memo key written at the place of use (for test-only forms; the grammar gives
// every form a rule of its own, so that the rule table knows it).
#define OSTREL_KEY(key)                                                            \
  ([] {                                                                            \
    static const ::ostrel::parser::RuleId id = ::ostrel::parser::intern_rule(key); \
    return id;                                                                     \
  }())

#define OSTREL_CAT_(a, b) a##b
#define OSTREL_CAT(a, b) OSTREL_CAT_(a, b)

// The parts of a rule body, one statement each; `s` is the span still to parse.
//   OSTREL_TRY(x, part(s));     a part: binds its node to x and moves s past it, or returns the failure
//   OSTREL_OPT(x, part);        an optional part: x is an Opt of its node
//   OSTREL_MANY(x, part);       zero or more of a part: x is a Vec of its nodes
// `part` is a part function (a rule name, sym(":"), kw("end"), ...). Only a failure that must reach the
// top (the depth limit) ends the body at an optional or repeated part. The statement expression keeps
// each part's result alive only for its own statement, which keeps the frames of recursive bodies small.
#define OSTREL_TRY(var, expr)                                                   \
  auto var = __extension__({                                                    \
    auto OSTREL_CAT(var, _r_) = (expr);                                         \
    if (!OSTREL_CAT(var, _r_).ok()) return OSTREL_CAT(var, _r_).take_failure(); \
    s = OSTREL_CAT(var, _r_).rest();                                            \
    OSTREL_CAT(var, _r_).take_node();                                           \
  })
#define OSTREL_OPT(var, ...)                                                  \
  ::ostrel::Opt<::ostrel::parser::node_of<decltype(__VA_ARGS__)>> var;        \
  if (::ostrel::parser::Failure OSTREL_CAT(var, _f_);                         \
      !::ostrel::parser::opt_part(s, var, __VA_ARGS__, OSTREL_CAT(var, _f_))) \
  return OSTREL_CAT(var, _f_)
#define OSTREL_MANY(var, ...)                                                  \
  ::ostrel::Vec<::ostrel::parser::node_of<decltype(__VA_ARGS__)>> var;         \
  if (::ostrel::parser::Failure OSTREL_CAT(var, _f_);                          \
      !::ostrel::parser::many_part(s, var, __VA_ARGS__, OSTREL_CAT(var, _f_))) \
  return OSTREL_CAT(var, _f_)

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

template <class T, class F>
bool recovery_many_part(Span& s, Vec<T>& out, const RecoveryPoint<F>& fn, Failure& f);

// Zero or more of a part, up to its first recoverable failure, whose input is given back. An item
// that succeeds without consuming fails the repetition with ZeroOrMore instead of looping. The items of a
// recovery point are read as recovery.hpp says, with the same result.
template <class T, class F>
bool many_part(Span& s, Vec<T>& out, F&& fn, Failure& f) {
  if constexpr (kIsRecoveryPoint<std::decay_t<F>>) {
    if (parser_state().recovery) [[unlikely]]
      return recovery_many_part(s, out, fn, f);
  }
  Vec<T> items;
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
  out = std::move(items);
  return true;
}

// fn's node as case Tag of the union U: a form with a memo key of its own returns its union.
template <class U, class Tag, class F>
PResult<U> as_case(Span s, F&& fn) {
  auto r = fn(s);
  if (!r.ok()) return r.take_failure();
  return ok(r.rest(), U(Tag{}, r.take_node()));
}

// The body of a case rule: Body's record as case Tag of the union U.
template <class U, class Tag, PResult<typename Tag::type> (*Body)(Span)>
PResult<U> case_body(Span s) {
  PResult<typename Tag::type> r = Body(s);
  if (!r.ok()) return r.take_failure();
  return PResult<U>(r.rest(), U(Tag{}, r.take_node()));
}

// Keeps the furthest failure report of an ordered choice: a later report replaces the held one only
// when its innermost entry lies strictly further on.
class FurthestReport {
 public:
  // False when f must reach the top at once (it is then held, to be passed up). Inline in every
  // choice: it runs at each failed alternative.
  [[gnu::always_inline]] bool add(Failure&& f) {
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
