// The instantiation of a user-defined primitive.
//
// Module instantiation is tried before it, so only what that rejects comes here: a drive strength, a
// delay without parentheses, or an instance without a name.
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "primitive_instances/instance_form.hpp"

namespace ostrel::parser {

namespace {

using InputSlot = Tuple<Symbol, Opt<InputTerminal>>;

// "," [ input_terminal ], the terminal read by input.
template <PResult<InputTerminal> (*input)(const Span&)>
PResult<InputSlot> further_input(Span s) {
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_OPT(terminal, input);
  return ok(s, InputSlot{std::move(comma), std::move(terminal)});
}

// output_terminal , [ input_terminal ] { , [ input_terminal ] }: an input may be left open, as a port
// of a module instance may, which cell libraries do with the notifier of a flip-flop. A failure that
// must reach the top passes up from every terminal. The terminals are read by output and input.
template <PResult<OutputTerminal> (*output_rule)(const Span&),
          PResult<InputTerminal> (*input_rule)(const Span&)>
PResult<Tuple<OutputTerminal, Symbol, Opt<InputTerminal>, Vec<InputSlot>>> udp_terminals(Span s) {
  OSTREL_TRY(output, output_rule(s));
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_OPT(input, input_rule);
  OSTREL_MANY(inputs, &further_input<input_rule>);
  return ok(s, Tuple<OutputTerminal, Symbol, Opt<InputTerminal>, Vec<InputSlot>>{
                   std::move(output), std::move(comma), std::move(input), std::move(inputs)});
}

}  // namespace

// udp_instantiation ::= udp_identifier [ drive_strength ] [ delay2 ] udp_instance { , udp_instance } ;
OSTREL_RULE(UdpInstantiation, udp_instantiation, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<UdpIdentifier>(s));
  OSTREL_OPT(strength, &drive_strength);
  OSTREL_OPT(delay, &delay2);
  OSTREL_TRY(instances, list(s, ",", &udp_instance));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, UdpInstantiation(std::move(id), std::move(strength), std::move(delay), std::move(instances),
                                std::move(semi)));
}

// udp_instance ::= [ name_of_instance ] ( output_terminal , input_terminal { , input_terminal } )
OSTREL_RULE(UdpInstance, udp_instance, kFirstInstance) {
  constexpr auto generic = &udp_terminals<&output_terminal, &input_terminal>;
  constexpr auto quick = &udp_terminals<&quick_lvalue_terminal<OutputTerminal, &output_terminal>,
                                        &quick_expression_terminal<InputTerminal, &input_terminal>>;
  return with_fast_path<UdpInstance>(
      "udp_instance", s,
      [](Span s) {
        return quick_instance_form<UdpInstance>(
            s, quick, [](Span s) { return instance_form<UdpInstance>(s, generic); });
      },
      [](Span s) { return instance_form<UdpInstance>(s, generic); });
}

}  // namespace ostrel::parser
