// Specify terminal descriptors: a port, or a port of an interface, with an optional range.
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// [ constant_range_expression ], held through a pointer.
PResult<Box<Bracket<ConstantRangeExpression>>> terminal_range(Span s) {
  OSTREL_TRY(range, bracket(s, &constant_range_expression));
  return ok(s, Box<Bracket<ConstantRangeExpression>>(std::move(range)));
}

// name [ [ constant_range_expression ] ], as R(name, range); a bracket that does not close a range is
// left unread.
template <class R, class F>
PResult<R> terminal_descriptor(Span s, F name) {
  OSTREL_TRY(id, name(s));
  OSTREL_OPT(range, &terminal_range);
  return ok(s, R(std::move(id), std::move(range)));
}

// interface_identifier . port_identifier, as R of the three.
template <class R>
PResult<R> interface_port(Span s) {
  OSTREL_TRY(interface_id, identifier_as<InterfaceIdentifier>(s));
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(port, identifier_as<PortIdentifier>(s));
  return ok(s, R(std::move(interface_id), std::move(dot), std::move(port)));
}

// The interface form, then the port form, then the inout form (never built), as the choice U.
template <class U, class PortTag, class InterfaceRule>
PResult<U> port_name_choice(Span s, InterfaceRule interface_form) {
  Choice<U> c(s);
  if (c.alt_union(interface_form)) return c.done();
  if (c.template alt<PortTag>(&identifier_as<typename PortTag::type>)) return c.done();
  if (c.template alt<typename U::InoutPortIdentifier>(&identifier_as<InoutPortIdentifier>)) return c.done();
  return c.fail();
}

PResult<InputIdentifier> input_identifier_generic(const Span& s) {
  return port_name_choice<InputIdentifier, InputIdentifier::InputPortIdentifier>(s,
                                                                                 &input_identifier_interface);
}

PResult<OutputIdentifier> output_identifier_generic(const Span& s) {
  return port_name_choice<OutputIdentifier, OutputIdentifier::OutputPortIdentifier>(
      s, &output_identifier_interface);
}

// The port form of the name U where no "." follows the name: the interface form reads the same name and
// fails at the "." it wants there, which is noted as its refusal, and the port form reads that name
// again. Where no name stands, or a "." follows it, the generic body decides.
template <class U, class PortTag, PResult<U> (*generic)(const Span&)>
PResult<U> port_name_fast(const Span& s) {
  PResult<Identifier> id = identifier(s);
  if (!id.ok() || id.rest().rest.starts_with('.')) return generic(s);
  note_refusal(id.rest(), TriedItem::symbol("."));
  return ok(id.rest(), U(PortTag{}, typename PortTag::type(id.take_node())));
}

}  // namespace

namespace {

PResult<SpecifyInputTerminalDescriptor> input_terminal_generic(const Span& s) {
  return terminal_descriptor<SpecifyInputTerminalDescriptor>(s, &input_identifier);
}

PResult<SpecifyOutputTerminalDescriptor> output_terminal_generic(const Span& s) {
  return terminal_descriptor<SpecifyOutputTerminalDescriptor>(s, &output_identifier);
}

// The descriptor R of a name that neither "." nor "[" follows: the port form of its identifier U
// (port_name_fast) without a range, whose "[" is refused where the name ends. Where no name stands, or
// "." or "[" follows it, the generic body decides.
template <class R, class U, class PortTag, PResult<R> (*generic)(const Span&)>
PResult<R> terminal_descriptor_fast(const Span& s) {
  PResult<Identifier> id = identifier(s);
  if (!id.ok() || id.rest().rest.starts_with('.') || id.rest().rest.starts_with('[')) return generic(s);
  note_refusal(id.rest(), TriedItem::symbol("["));
  return ok(id.rest(), R(U(PortTag{}, typename PortTag::type(id.take_node())),
                         Opt<Box<Bracket<ConstantRangeExpression>>>()));
}

}  // namespace

// specify_input_terminal_descriptor ::= input_identifier [ [ constant_range_expression ] ]
OSTREL_RULE(SpecifyInputTerminalDescriptor, specify_input_terminal_descriptor, kFirstIdentifier) {
  using R = SpecifyInputTerminalDescriptor;
  return with_fast_path<R>("specify_input_terminal_descriptor", s,
                           &terminal_descriptor_fast<R, InputIdentifier, InputIdentifier::InputPortIdentifier,
                                                     &input_terminal_generic>,
                           &input_terminal_generic);
}

// specify_output_terminal_descriptor ::= output_identifier [ [ constant_range_expression ] ]
OSTREL_RULE(SpecifyOutputTerminalDescriptor, specify_output_terminal_descriptor, kFirstIdentifier) {
  using R = SpecifyOutputTerminalDescriptor;
  return with_fast_path<R>(
      "specify_output_terminal_descriptor", s,
      &terminal_descriptor_fast<R, OutputIdentifier, OutputIdentifier::OutputPortIdentifier,
                                &output_terminal_generic>,
      &output_terminal_generic);
}

// input_identifier ::= input_port_identifier | inout_port_identifier
//                    | interface_identifier . port_identifier
// The interface form first, since a port name is its start. The inout form reads what the port form
// reads, so it is never built: every plain name is an input port.
OSTREL_RULE(InputIdentifier, input_identifier, kFirstIdentifier) {
  using U = InputIdentifier;
  return with_fast_path<U>("input_identifier", s,
                           &port_name_fast<U, U::InputPortIdentifier, &input_identifier_generic>,
                           &input_identifier_generic);
}

// interface_identifier . port_identifier
OSTREL_CASE_RULE(InputIdentifier, InputIdentifierInterface, input_identifier_interface, kFirstIdentifier) {
  return interface_port<InputIdentifierInterface>(s);
}

// output_identifier ::= output_port_identifier | inout_port_identifier
//                     | interface_identifier . port_identifier
// Tried as input_identifier is: the interface form first, the inout form never built.
OSTREL_RULE(OutputIdentifier, output_identifier, kFirstIdentifier) {
  using U = OutputIdentifier;
  return with_fast_path<U>("output_identifier", s,
                           &port_name_fast<U, U::OutputPortIdentifier, &output_identifier_generic>,
                           &output_identifier_generic);
}

// interface_identifier . port_identifier
OSTREL_CASE_RULE(OutputIdentifier, OutputIdentifierInterface, output_identifier_interface, kFirstIdentifier) {
  return interface_port<OutputIdentifierInterface>(s);
}

}  // namespace ostrel::parser
