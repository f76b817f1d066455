// The twelve system timing checks. Each is its name, its arguments in parentheses and ";": the required
// arguments separated by ",", then a tail of optional ones, each tail its ",", its optional argument and
// the next tail, so that an argument may be left empty between two commas and the list may end in ",".
#include <string_view>
#include <utility>

#include "framework/fast_path.hpp"
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

// , [ arg ], the last tail.
template <class F>
constexpr auto comma_tail(F arg) {
  return [arg](Span s) -> PResult<Tuple<Symbol, Opt<node_of<F>>>> {
    OSTREL_TRY(comma, symbol(s, ","));
    OSTREL_OPT(value, arg);
    return ok(s, Tuple<Symbol, Opt<node_of<F>>>{std::move(comma), std::move(value)});
  };
}

// , [ arg ] [ next ], a tail with a further one after it, read whether or not arg was.
template <class F, class G>
constexpr auto comma_tail(F arg, G next) {
  return [arg, next](Span s) -> PResult<Tuple<Symbol, Opt<node_of<F>>, Opt<node_of<G>>>> {
    OSTREL_TRY(comma, symbol(s, ","));
    OSTREL_OPT(value, arg);
    OSTREL_OPT(rest, next);
    return ok(s, Tuple<Symbol, Opt<node_of<F>>, Opt<node_of<G>>>{std::move(comma), std::move(value),
                                                                 std::move(rest)});
  };
}

// , [ notifier ]
constexpr auto notifier_tail = comma_tail(&notifier);
// , [ notifier ] [ , [ event_based_flag ] [ , [ remain_active_flag ] ] ]
constexpr auto skew_tail =
    comma_tail(&notifier, comma_tail(&event_based_flag, comma_tail(&remain_active_flag)));
// , [ notifier ] [ , [ timestamp_condition ] [ , [ timecheck_condition ] [ , [ delayed_reference ]
//   [ , [ delayed_data ] ] ] ] ]
constexpr auto long_notifier_tail = comma_tail(
    &notifier,
    comma_tail(&timestamp_condition,
               comma_tail(&timecheck_condition, comma_tail(&delayed_reference, comma_tail(&delayed_data)))));

// The argument group: two, three or four required arguments separated by ",", then the optional tail.
template <class A, class B, class T>
constexpr auto arguments(A a, B b, T tail) {
  using Group = Tuple<node_of<A>, Symbol, node_of<B>, Opt<node_of<T>>>;
  return [a, b, tail](Span s) -> PResult<Group> {
    OSTREL_TRY(first, a(s));
    OSTREL_TRY(comma_1, symbol(s, ","));
    OSTREL_TRY(second, b(s));
    OSTREL_OPT(rest, tail);
    return ok(s, Group{std::move(first), std::move(comma_1), std::move(second), std::move(rest)});
  };
}
template <class A, class B, class C, class T>
constexpr auto arguments(A a, B b, C c, T tail) {
  using Group = Tuple<node_of<A>, Symbol, node_of<B>, Symbol, node_of<C>, Opt<node_of<T>>>;
  return [a, b, c, tail](Span s) -> PResult<Group> {
    OSTREL_TRY(first, a(s));
    OSTREL_TRY(comma_1, symbol(s, ","));
    OSTREL_TRY(second, b(s));
    OSTREL_TRY(comma_2, symbol(s, ","));
    OSTREL_TRY(third, c(s));
    OSTREL_OPT(rest, tail);
    return ok(s, Group{std::move(first), std::move(comma_1), std::move(second), std::move(comma_2),
                       std::move(third), std::move(rest)});
  };
}
template <class A, class B, class C, class D, class T>
constexpr auto arguments(A a, B b, C c, D d, T tail) {
  using Group =
      Tuple<node_of<A>, Symbol, node_of<B>, Symbol, node_of<C>, Symbol, node_of<D>, Opt<node_of<T>>>;
  return [a, b, c, d, tail](Span s) -> PResult<Group> {
    OSTREL_TRY(first, a(s));
    OSTREL_TRY(comma_1, symbol(s, ","));
    OSTREL_TRY(second, b(s));
    OSTREL_TRY(comma_2, symbol(s, ","));
    OSTREL_TRY(third, c(s));
    OSTREL_TRY(comma_3, symbol(s, ","));
    OSTREL_TRY(fourth, d(s));
    OSTREL_OPT(rest, tail);
    return ok(s, Group{std::move(first), std::move(comma_1), std::move(second), std::move(comma_2),
                       std::move(third), std::move(comma_3), std::move(fourth), std::move(rest)});
  };
}

// name ( arguments ) ;, as R of the three. The names are exact keywords, whatever the keyword version.
template <class R, class Args>
PResult<R> timing_check(Span s, const char* name, Args args) {
  OSTREL_TRY(check, keyword(s, name));
  OSTREL_TRY(group, paren(s, args));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, R(std::move(check), std::move(group), std::move(semi)));
}

// A check as its case of SystemTimingCheck, built apart from the frame of the choice among the twelve,
// which would otherwise hold a slot for each check's large record.
template <class Tag, auto check_rule>
[[gnu::noinline]] PResult<SystemTimingCheck> as_timing_check(const Span& s) {
  return as_case<SystemTimingCheck, Tag>(s, check_rule);
}

}  // namespace

// system_timing_check ::= $setup_timing_check | $hold_timing_check | $setuphold_timing_check
//   | $recovery_timing_check | $removal_timing_check | $recrem_timing_check | $skew_timing_check
//   | $timeskew_timing_check | $fullskew_timing_check | $period_timing_check | $width_timing_check
//   | $nochange_timing_check
// At most one check gets past its name ("$setup" before "h" is no name), so the order decides nothing.
namespace {

using TimingCheckForm = PResult<SystemTimingCheck> (*)(const Span&);
using STC = SystemTimingCheck;
constexpr std::pair<std::string_view, TimingCheckForm> kTimingChecks[] = {
    {"$setup", &as_timing_check<STC::SetupTimingCheck, &setup_timing_check>},
    {"$hold", &as_timing_check<STC::HoldTimingCheck, &hold_timing_check>},
    {"$setuphold", &as_timing_check<STC::SetupholdTimingCheck, &setuphold_timing_check>},
    {"$recovery", &as_timing_check<STC::RecoveryTimingCheck, &recovery_timing_check>},
    {"$removal", &as_timing_check<STC::RemovalTimingCheck, &removal_timing_check>},
    {"$recrem", &as_timing_check<STC::RecremTimingCheck, &recrem_timing_check>},
    {"$skew", &as_timing_check<STC::SkewTimingCheck, &skew_timing_check>},
    {"$timeskew", &as_timing_check<STC::TimeskewTimingCheck, &timeskew_timing_check>},
    {"$fullskew", &as_timing_check<STC::FullskewTimingCheck, &fullskew_timing_check>},
    {"$period", &as_timing_check<STC::PeriodTimingCheck, &period_timing_check>},
    {"$width", &as_timing_check<STC::WidthTimingCheck, &width_timing_check>},
    {"$nochange", &as_timing_check<STC::NochangeTimingCheck, &nochange_timing_check>},
};

PResult<SystemTimingCheck> system_timing_check_generic(const Span& s) {
  Choice<SystemTimingCheck> c(s);
  for (const auto& check : kTimingChecks) {
    if (c.alt_union(check.second)) return c.done();
  }
  return c.fail();
}

// Only the check whose name is the word at s gets past its name: every other name is not at s, or is
// a shorter start of the word, which runs on into a letter. Where that check succeeds, it is the
// choice's result; the other names refused at s lie short of the refusals it notes inside its
// parentheses (at least that of the "," of its optional tail, before the ")"). Where no name is the
// word or the check fails, the generic body decides.
PResult<SystemTimingCheck> system_timing_check_fast(Span s) {
  size_t n = 1;
  while (n < s.rest.size() && is_identifier_char(static_cast<unsigned char>(s.rest[n]))) ++n;
  const std::string_view word = s.rest.substr(0, n);
  for (const auto& [name, form] : kTimingChecks) {
    if (word != name) continue;
    PResult<SystemTimingCheck> r = form(s);
    if (r.ok()) return r;
    break;
  }
  return system_timing_check_generic(s);
}

}  // namespace

OSTREL_RULE(SystemTimingCheck, system_timing_check, FirstSet("$")) {
  return with_fast_path<SystemTimingCheck>("system_timing_check", s, &system_timing_check_fast,
                                           &system_timing_check_generic);
}

// $setup ( data_event , reference_event , timing_check_limit [ , [ notifier ] ] ) ;
OSTREL_RULE(SetupTimingCheck, setup_timing_check, FirstSet("$")) {
  return timing_check<SetupTimingCheck>(
      s, "$setup", arguments(&data_event, &reference_event, &timing_check_limit, notifier_tail));
}

// $hold ( reference_event , data_event , timing_check_limit [ , [ notifier ] ] ) ;
OSTREL_RULE(HoldTimingCheck, hold_timing_check, FirstSet("$")) {
  return timing_check<HoldTimingCheck>(
      s, "$hold", arguments(&reference_event, &data_event, &timing_check_limit, notifier_tail));
}

// $setuphold ( reference_event , data_event , timing_check_limit , timing_check_limit
//   [ , [ notifier ] [ , [ timestamp_condition ] [ , [ timecheck_condition ] [ , [ delayed_reference ]
//   [ , [ delayed_data ] ] ] ] ] ] ) ;
OSTREL_RULE(SetupholdTimingCheck, setuphold_timing_check, FirstSet("$")) {
  return timing_check<SetupholdTimingCheck>(
      s, "$setuphold",
      arguments(&reference_event, &data_event, &timing_check_limit, &timing_check_limit, long_notifier_tail));
}

// $recovery ( reference_event , data_event , timing_check_limit [ , [ notifier ] ] ) ;
OSTREL_RULE(RecoveryTimingCheck, recovery_timing_check, FirstSet("$")) {
  return timing_check<RecoveryTimingCheck>(
      s, "$recovery", arguments(&reference_event, &data_event, &timing_check_limit, notifier_tail));
}

// $removal ( reference_event , data_event , timing_check_limit [ , [ notifier ] ] ) ;
OSTREL_RULE(RemovalTimingCheck, removal_timing_check, FirstSet("$")) {
  return timing_check<RemovalTimingCheck>(
      s, "$removal", arguments(&reference_event, &data_event, &timing_check_limit, notifier_tail));
}

// $recrem ( reference_event , data_event , timing_check_limit , timing_check_limit
//   [ , [ notifier ] [ , [ timestamp_condition ] [ , [ timecheck_condition ] [ , [ delayed_reference ]
//   [ , [ delayed_data ] ] ] ] ] ] ) ;
OSTREL_RULE(RecremTimingCheck, recrem_timing_check, FirstSet("$")) {
  return timing_check<RecremTimingCheck>(
      s, "$recrem",
      arguments(&reference_event, &data_event, &timing_check_limit, &timing_check_limit, long_notifier_tail));
}

// $skew ( reference_event , data_event , timing_check_limit [ , [ notifier ] ] ) ;
OSTREL_RULE(SkewTimingCheck, skew_timing_check, FirstSet("$")) {
  return timing_check<SkewTimingCheck>(
      s, "$skew", arguments(&reference_event, &data_event, &timing_check_limit, notifier_tail));
}

// $timeskew ( reference_event , data_event , timing_check_limit
//   [ , [ notifier ] [ , [ event_based_flag ] [ , [ remain_active_flag ] ] ] ] ) ;
OSTREL_RULE(TimeskewTimingCheck, timeskew_timing_check, FirstSet("$")) {
  return timing_check<TimeskewTimingCheck>(
      s, "$timeskew", arguments(&reference_event, &data_event, &timing_check_limit, skew_tail));
}

// $fullskew ( reference_event , data_event , timing_check_limit , timing_check_limit
//   [ , [ notifier ] [ , [ event_based_flag ] [ , [ remain_active_flag ] ] ] ] ) ;
OSTREL_RULE(FullskewTimingCheck, fullskew_timing_check, FirstSet("$")) {
  return timing_check<FullskewTimingCheck>(
      s, "$fullskew",
      arguments(&reference_event, &data_event, &timing_check_limit, &timing_check_limit, skew_tail));
}

// $period ( controlled_reference_event , timing_check_limit [ , [ notifier ] ] ) ;
OSTREL_RULE(PeriodTimingCheck, period_timing_check, FirstSet("$")) {
  return timing_check<PeriodTimingCheck>(
      s, "$period", arguments(&controlled_reference_event, &timing_check_limit, notifier_tail));
}

// $width ( controlled_reference_event , timing_check_limit , threshold [ , [ notifier ] ] ) ;
// The threshold is required.
OSTREL_RULE(WidthTimingCheck, width_timing_check, FirstSet("$")) {
  return timing_check<WidthTimingCheck>(
      s, "$width", arguments(&controlled_reference_event, &timing_check_limit, &threshold, notifier_tail));
}

// $nochange ( reference_event , data_event , start_edge_offset , end_edge_offset [ , [ notifier ] ] ) ;
OSTREL_RULE(NochangeTimingCheck, nochange_timing_check, FirstSet("$")) {
  return timing_check<NochangeTimingCheck>(
      s, "$nochange",
      arguments(&reference_event, &data_event, &start_edge_offset, &end_edge_offset, notifier_tail));
}

}  // namespace ostrel::parser
