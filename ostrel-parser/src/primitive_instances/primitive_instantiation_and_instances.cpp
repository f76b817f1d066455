// Gate and switch instantiations and their instances.
//
// The nine forms of gate_instantiation begin with distinct type words, so at most one gets past its
// first word; their order decides only which failure is reported. A strength or delay that a form does
// not allow is not skipped: the instance then fails at it.
#include <tuple>
#include <utility>

#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "primitive_instances/instance_form.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// lead [ optional ... ] instance { , instance } ; as the record R: the type word, the strength and delay
// the form allows, in that order (each absent where it does not parse), the instances and the ";".
template <class R, class Lead, class Item, class... Optionals>
PResult<R> gate_form(Span s, Lead lead, Item item, Optionals... optionals) {
  OSTREL_TRY(head, lead(s));
  std::tuple<Opt<node_of<Optionals>>...> parts;
  Failure f;
  if (!std::apply([&](auto&... part) { return (opt_part(s, part, optionals, f) && ...); }, parts)) return f;
  OSTREL_TRY(instances, list(s, ",", item));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, std::apply(
                   [&](auto&... part) {
                     return R(std::move(head), std::move(part)..., std::move(instances), std::move(semi));
                   },
                   parts));
}

// The terminals of an instance, separated by ",", as a part function: a , b, a , b , c or a , b , c , d.
template <class A, class B>
constexpr auto terminals(A a, B b) {
  return [a, b](Span s) { return sequence(s, a, sym(","), b); };
}
template <class A, class B, class C>
constexpr auto terminals(A a, B b, C c) {
  using T = Tuple<node_of<A>, Symbol, node_of<B>, Symbol, node_of<C>>;
  return [a, b, c](Span s) -> PResult<T> {
    OSTREL_TRY(first, a(s));
    OSTREL_TRY(comma_1, symbol(s, ","));
    OSTREL_TRY(second, b(s));
    OSTREL_TRY(comma_2, symbol(s, ","));
    OSTREL_TRY(third, c(s));
    return ok(
        s, T{std::move(first), std::move(comma_1), std::move(second), std::move(comma_2), std::move(third)});
  };
}
template <class A, class B, class C, class D>
constexpr auto terminals(A a, B b, C c, D d) {
  using T = Tuple<node_of<A>, Symbol, node_of<B>, Symbol, node_of<C>, Symbol, node_of<D>>;
  return [a, b, c, d](Span s) -> PResult<T> {
    OSTREL_TRY(first, a(s));
    OSTREL_TRY(comma_1, symbol(s, ","));
    OSTREL_TRY(second, b(s));
    OSTREL_TRY(comma_2, symbol(s, ","));
    OSTREL_TRY(third, c(s));
    OSTREL_TRY(comma_3, symbol(s, ","));
    OSTREL_TRY(fourth, d(s));
    return ok(s, T{std::move(first), std::move(comma_1), std::move(second), std::move(comma_2),
                   std::move(third), std::move(comma_3), std::move(fourth)});
  };
}

// Where a form can start: the first letters of its type words.
constexpr FirstSet kFirstGateInstantiation = FirstSet("abcnoprtx");

}  // namespace

// gate_instantiation ::=
//     cmos_switchtype [ delay3 ] cmos_switch_instance { , cmos_switch_instance } ;
//   | enable_gatetype [ drive_strength ] [ delay3 ] enable_gate_instance { , enable_gate_instance } ;
//   | mos_switchtype [ delay3 ] mos_switch_instance { , mos_switch_instance } ;
//   | n_input_gatetype [ drive_strength ] [ delay2 ] n_input_gate_instance { , n_input_gate_instance } ;
//   | n_output_gatetype [ drive_strength ] [ delay2 ] n_output_gate_instance { , n_output_gate_instance } ;
//   | pass_en_switchtype [ delay2 ] pass_enable_switch_instance { , pass_enable_switch_instance } ;
//   | pass_switchtype pass_switch_instance { , pass_switch_instance } ;
//   | pulldown [ pulldown_strength ] pull_gate_instance { , pull_gate_instance } ;
//   | pullup [ pullup_strength ] pull_gate_instance { , pull_gate_instance } ;
namespace {

PResult<GateInstantiation> gate_instantiation_generic(Span s) {
  Choice<GateInstantiation> c(s);
  if (c.alt_union(&gate_instantiation_cmos)) return c.done();
  if (c.alt_union(&gate_instantiation_enable)) return c.done();
  if (c.alt_union(&gate_instantiation_mos)) return c.done();
  if (c.alt_union(&gate_instantiation_n_input)) return c.done();
  if (c.alt_union(&gate_instantiation_n_output)) return c.done();
  if (c.alt_union(&gate_instantiation_pass_en)) return c.done();
  if (c.alt_union(&gate_instantiation_pass)) return c.done();
  if (c.alt_union(&gate_instantiation_pulldown)) return c.done();
  if (c.alt_union(&gate_instantiation_pullup)) return c.done();
  return c.fail();
}

// The form that the type word at s begins, or null where none does.
using GateForm = PResult<GateInstantiation> (*)(const Span&);
GateForm gate_form_of(std::string_view word) {
  struct Entry {
    std::string_view word;
    GateForm form;
  };
  static constexpr Entry kForms[] = {
      {"cmos", &gate_instantiation_cmos},         {"rcmos", &gate_instantiation_cmos},
      {"bufif0", &gate_instantiation_enable},     {"bufif1", &gate_instantiation_enable},
      {"notif0", &gate_instantiation_enable},     {"notif1", &gate_instantiation_enable},
      {"nmos", &gate_instantiation_mos},          {"pmos", &gate_instantiation_mos},
      {"rnmos", &gate_instantiation_mos},         {"rpmos", &gate_instantiation_mos},
      {"and", &gate_instantiation_n_input},       {"nand", &gate_instantiation_n_input},
      {"or", &gate_instantiation_n_input},        {"nor", &gate_instantiation_n_input},
      {"xor", &gate_instantiation_n_input},       {"xnor", &gate_instantiation_n_input},
      {"buf", &gate_instantiation_n_output},      {"not", &gate_instantiation_n_output},
      {"tranif0", &gate_instantiation_pass_en},   {"tranif1", &gate_instantiation_pass_en},
      {"rtranif0", &gate_instantiation_pass_en},  {"rtranif1", &gate_instantiation_pass_en},
      {"tran", &gate_instantiation_pass},         {"rtran", &gate_instantiation_pass},
      {"pulldown", &gate_instantiation_pulldown}, {"pullup", &gate_instantiation_pullup}};
  for (const Entry& e : kForms) {
    if (e.word == word) return e.form;
  }
  return nullptr;
}

// The one form whose type word stands at s: every other form fails at that word (a keyword needs its
// word boundary, so "bufif0" is no "buf"), refusing it where the form's refusals lie further, so the
// form's success is the choice's. Where it fails, the generic body reports the failure of the choice.
PResult<GateInstantiation> gate_instantiation_fast(Span s) {
  const GateForm form = gate_form_of(leading_keyword(s));
  if (!form) return gate_instantiation_generic(s);
  PResult<GateInstantiation> gate = form(s);
  if (!gate.ok() && gate.recoverable()) return gate_instantiation_generic(s);
  return gate;
}

}  // namespace

OSTREL_RULE(GateInstantiation, gate_instantiation, kFirstGateInstantiation) {
  return with_fast_path<GateInstantiation>("gate_instantiation", s, &gate_instantiation_fast,
                                           &gate_instantiation_generic);
}

OSTREL_CASE_RULE(GateInstantiation, GateInstantiationCmos, gate_instantiation_cmos, FirstSet("cr")) {
  return gate_form<GateInstantiationCmos>(s, &cmos_switchtype, &cmos_switch_instance, &delay3);
}

OSTREL_CASE_RULE(GateInstantiation, GateInstantiationEnable, gate_instantiation_enable, FirstSet("bn")) {
  return gate_form<GateInstantiationEnable>(s, &enable_gatetype, &enable_gate_instance, &drive_strength,
                                            &delay3);
}

OSTREL_CASE_RULE(GateInstantiation, GateInstantiationMos, gate_instantiation_mos, FirstSet("npr")) {
  return gate_form<GateInstantiationMos>(s, &mos_switchtype, &mos_switch_instance, &delay3);
}

OSTREL_CASE_RULE(GateInstantiation, GateInstantiationNInput, gate_instantiation_n_input, FirstSet("anox")) {
  return gate_form<GateInstantiationNInput>(s, &n_input_gatetype, &n_input_gate_instance, &drive_strength,
                                            &delay2);
}

OSTREL_CASE_RULE(GateInstantiation, GateInstantiationNOutput, gate_instantiation_n_output, FirstSet("bn")) {
  return gate_form<GateInstantiationNOutput>(s, &n_output_gatetype, &n_output_gate_instance, &drive_strength,
                                             &delay2);
}

OSTREL_CASE_RULE(GateInstantiation, GateInstantiationPassEn, gate_instantiation_pass_en, FirstSet("tr")) {
  return gate_form<GateInstantiationPassEn>(s, &pass_en_switchtype, &pass_enable_switch_instance, &delay2);
}

OSTREL_CASE_RULE(GateInstantiation, GateInstantiationPass, gate_instantiation_pass, FirstSet("tr")) {
  return gate_form<GateInstantiationPass>(s, &pass_switchtype, &pass_switch_instance);
}

OSTREL_CASE_RULE(GateInstantiation, GateInstantiationPulldown, gate_instantiation_pulldown, FirstSet("p")) {
  return gate_form<GateInstantiationPulldown>(s, kw("pulldown"), &pull_gate_instance, &pulldown_strength);
}

OSTREL_CASE_RULE(GateInstantiation, GateInstantiationPullup, gate_instantiation_pullup, FirstSet("p")) {
  return gate_form<GateInstantiationPullup>(s, kw("pullup"), &pull_gate_instance, &pullup_strength);
}

namespace {

// The instance R of the terminals that generic reads through the terminal rules and quick through the
// quick terminals, which are exact: the fast path is quick_instance_form's.
template <class R, class G, class Q>
PResult<R> instance_rule(const char* rule, Span s, G generic_terminals, Q quick_terminals) {
  auto generic = [generic_terminals](Span s) { return instance_form<R>(s, generic_terminals); };
  return with_fast_path<R>(
      rule, s, [&](Span s) { return quick_instance_form<R>(s, quick_terminals, generic); }, generic);
}

constexpr auto kOutput = &quick_lvalue_terminal<OutputTerminal, &output_terminal>;
constexpr auto kInout = &quick_lvalue_terminal<InoutTerminal, &inout_terminal>;
constexpr auto kInput = &quick_expression_terminal<InputTerminal, &input_terminal>;
constexpr auto kEnable = &quick_expression_terminal<EnableTerminal, &enable_terminal>;
constexpr auto kNcontrol = &quick_expression_terminal<NcontrolTerminal, &ncontrol_terminal>;
constexpr auto kPcontrol = &quick_expression_terminal<PcontrolTerminal, &pcontrol_terminal>;

}  // namespace

// cmos_switch_instance ::= [ name_of_instance ] ( output_terminal , input_terminal , ncontrol_terminal ,
//                          pcontrol_terminal )
OSTREL_RULE(CmosSwitchInstance, cmos_switch_instance, kFirstInstance) {
  return instance_rule<CmosSwitchInstance>(
      "cmos_switch_instance", s,
      terminals(&output_terminal, &input_terminal, &ncontrol_terminal, &pcontrol_terminal),
      terminals(kOutput, kInput, kNcontrol, kPcontrol));
}

// enable_gate_instance ::= [ name_of_instance ] ( output_terminal , input_terminal , enable_terminal )
OSTREL_RULE(EnableGateInstance, enable_gate_instance, kFirstInstance) {
  return instance_rule<EnableGateInstance>("enable_gate_instance", s,
                                           terminals(&output_terminal, &input_terminal, &enable_terminal),
                                           terminals(kOutput, kInput, kEnable));
}

// mos_switch_instance ::= [ name_of_instance ] ( output_terminal , input_terminal , enable_terminal )
OSTREL_RULE(MosSwitchInstance, mos_switch_instance, kFirstInstance) {
  return instance_rule<MosSwitchInstance>("mos_switch_instance", s,
                                          terminals(&output_terminal, &input_terminal, &enable_terminal),
                                          terminals(kOutput, kInput, kEnable));
}

// n_input_gate_instance ::= [ name_of_instance ] ( output_terminal , input_terminal { , input_terminal } )
OSTREL_RULE(NInputGateInstance, n_input_gate_instance, kFirstInstance) {
  return instance_rule<NInputGateInstance>("n_input_gate_instance", s,
                                           terminals(&output_terminal, comma_list(&input_terminal)),
                                           terminals(kOutput, comma_list(kInput)));
}

// n_output_gate_instance ::= [ name_of_instance ] ( output_terminal { , output_terminal } , input_terminal )
// A terminal is an output only where another "," follows it, so the last one is always the input.
OSTREL_RULE(NOutputGateInstance, n_output_gate_instance, kFirstInstance) {
  return instance_rule<NOutputGateInstance>(
      "n_output_gate_instance", s,
      terminals(comma_list(followed_by(&output_terminal, sym(","))), &input_terminal),
      terminals(comma_list(followed_by(kOutput, sym(","))), kInput));
}

// pass_switch_instance ::= [ name_of_instance ] ( inout_terminal , inout_terminal )
OSTREL_RULE(PassSwitchInstance, pass_switch_instance, kFirstInstance) {
  return instance_rule<PassSwitchInstance>(
      "pass_switch_instance", s, terminals(&inout_terminal, &inout_terminal), terminals(kInout, kInout));
}

// pass_enable_switch_instance ::= [ name_of_instance ] ( inout_terminal , inout_terminal , enable_terminal )
OSTREL_RULE(PassEnableSwitchInstance, pass_enable_switch_instance, kFirstInstance) {
  return instance_rule<PassEnableSwitchInstance>(
      "pass_enable_switch_instance", s, terminals(&inout_terminal, &inout_terminal, &enable_terminal),
      terminals(kInout, kInout, kEnable));
}

// pull_gate_instance ::= [ name_of_instance ] ( output_terminal )
OSTREL_RULE(PullGateInstance, pull_gate_instance, kFirstInstance) {
  return instance_rule<PullGateInstance>("pull_gate_instance", s, &output_terminal, kOutput);
}

}  // namespace ostrel::parser
