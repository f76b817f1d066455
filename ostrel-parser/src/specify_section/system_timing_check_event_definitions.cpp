// Timing check events, edge control specifiers, timing check conditions and scalar constants.
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

// [ &&& timing_check_condition ]: a "&&&" without a condition after it is left unread. The symbol has no
// boundary, so "&&&&en" is "&&&" and the condition "&en".
PResult<Tuple<Symbol, TimingCheckCondition>> event_condition(Span s) {
  return sequence(s, sym("&&&"), &timing_check_condition);
}

}  // namespace

// timing_check_event ::= [ timing_check_event_control ] specify_terminal_descriptor
//                        [ &&& timing_check_condition ]
// A control once taken is kept: "edge [01 clk" takes the bare "edge" and then fails at "[".
OSTREL_RULE(TimingCheckEvent, timing_check_event, kFirstIdentifier) {
  OSTREL_OPT(control, &timing_check_event_control);
  OSTREL_TRY(terminal, specify_terminal_descriptor(s));
  OSTREL_OPT(condition, &event_condition);
  return ok(s, TimingCheckEvent(std::move(control), std::move(terminal), std::move(condition)));
}

// controlled_timing_check_event ::= timing_check_event_control specify_terminal_descriptor
//                                   [ &&& timing_check_condition ]
OSTREL_RULE(ControlledTimingCheckEvent, controlled_timing_check_event, FirstSet("pne")) {
  OSTREL_TRY(control, timing_check_event_control(s));
  OSTREL_TRY(terminal, specify_terminal_descriptor(s));
  OSTREL_OPT(condition, &event_condition);
  return ok(s, ControlledTimingCheckEvent(std::move(control), std::move(terminal), std::move(condition)));
}

// timing_check_event_control ::= posedge | negedge | edge | edge_control_specifier
// The edge control specifier before the bare "edge", which is its start.
OSTREL_RULE(TimingCheckEventControl, timing_check_event_control, FirstSet("pne")) {
  using U = TimingCheckEventControl;
  Choice<U> c(s);
  if (c.alt<U::Posedge>(kw("posedge"))) return c.done();
  if (c.alt<U::Negedge>(kw("negedge"))) return c.done();
  if (c.alt<U::EdgeControlSpecifier>(&edge_control_specifier)) return c.done();
  if (c.alt<U::Edge>(kw("edge"))) return c.done();
  return c.fail();
}

// specify_terminal_descriptor ::= specify_input_terminal_descriptor | specify_output_terminal_descriptor
// Both read the same texts, so every terminal of an event is an input descriptor.
OSTREL_RULE(SpecifyTerminalDescriptor, specify_terminal_descriptor, kFirstIdentifier) {
  using U = SpecifyTerminalDescriptor;
  Choice<U> c(s);
  if (c.alt<U::SpecifyInputTerminalDescriptor>(&specify_input_terminal_descriptor)) return c.done();
  if (c.alt<U::SpecifyOutputTerminalDescriptor>(&specify_output_terminal_descriptor)) return c.done();
  return c.fail();
}

// edge_control_specifier ::= edge [ edge_descriptor { , edge_descriptor } ]
OSTREL_RULE(EdgeControlSpecifier, edge_control_specifier, FirstSet("e")) {
  OSTREL_TRY(edge, keyword(s, "edge"));
  OSTREL_TRY(descriptors, bracket(s, comma_list(&edge_descriptor)));
  return ok(s, EdgeControlSpecifier(std::move(edge), std::move(descriptors)));
}

// edge_descriptor ::= 01 | 10 | z_or_x zero_or_one | zero_or_one z_or_x
// One two-character keyword: "01x" and "0 1" hold no descriptor.
OSTREL_RULE(EdgeDescriptor, edge_descriptor, FirstSet("01xXzZ")) {
  OSTREL_TRY(text, first_keyword(s, {"01", "10", "x0", "x1", "X0", "X1", "z0", "z1", "Z0", "Z1", "0x", "1x",
                                     "0X", "1X", "0z", "1z", "0Z", "1Z"}));
  return ok(s, EdgeDescriptor(std::move(text)));
}

// timing_check_condition ::= scalar_timing_check_condition | ( scalar_timing_check_condition )
// A parenthesised expression is an expression, so the parenthesised form holds only what expression
// refuses, such as "(~-en)".
OSTREL_RULE(TimingCheckCondition, timing_check_condition, kFirstExpression) {
  using U = TimingCheckCondition;
  Choice<U> c(s);
  if (c.alt<U::ScalarTimingCheckCondition>(&scalar_timing_check_condition)) return c.done();
  if (c.alt_union(&timing_check_condition_paren)) return c.done();
  return c.fail();
}

// ( scalar_timing_check_condition )
OSTREL_CASE_RULE(TimingCheckCondition, TimingCheckConditionParen, timing_check_condition_paren,
                 FirstSet("(")) {
  OSTREL_TRY(condition, paren(s, &scalar_timing_check_condition));
  return ok(s, TimingCheckConditionParen(std::move(condition)));
}

// scalar_timing_check_condition ::= expression | ~ expression | expression == scalar_constant
//   | expression === scalar_constant | expression != scalar_constant | expression !== scalar_constant
// The expression first: it takes "~en" and every comparison, so the "~" form holds only what expression
// refuses ("~-en") or reads less of: "~ a ++" is "~" before "a ++", where the expression is "~ a" alone.
// The comparison form is never built.
OSTREL_RULE(ScalarTimingCheckCondition, scalar_timing_check_condition, kFirstExpression) {
  using U = ScalarTimingCheckCondition;
  Choice<U> c(s);
  if (c.alt<U::Expression>(&expression)) {
    PResult<U> r = c.done();
    if (!r.ok() || !s.rest.starts_with('~')) return r;
    auto unary = scalar_timing_check_condition_unary(s);
    if (unary.ok() && unary.rest().offset > r.rest().offset) return unary;
    if (!unary.ok() && !unary.recoverable()) return unary;
    return r;
  }
  if (c.alt_union(&scalar_timing_check_condition_unary)) return c.done();
  if (c.alt_union(&scalar_timing_check_condition_binary)) return c.done();
  return c.fail();
}

// ~ expression
OSTREL_CASE_RULE(ScalarTimingCheckCondition, ScalarTimingCheckConditionUnary,
                 scalar_timing_check_condition_unary, FirstSet("~")) {
  OSTREL_TRY(tilde, symbol(s, "~"));
  OSTREL_TRY(expr, expression(s));
  return ok(s, ScalarTimingCheckConditionUnary(std::move(tilde), std::move(expr)));
}

// expression ( === | == | !== | != ) scalar_constant, each operator before its prefix
OSTREL_CASE_RULE(ScalarTimingCheckCondition, ScalarTimingCheckConditionBinary,
                 scalar_timing_check_condition_binary, kFirstExpression) {
  OSTREL_TRY(expr, expression(s));
  OSTREL_TRY(op, first_symbol(s, "===", "==", "!==", "!="));
  OSTREL_TRY(constant, scalar_constant(s));
  return ok(s, ScalarTimingCheckConditionBinary(std::move(expr), std::move(op), std::move(constant)));
}

// scalar_constant ::= 1'b0 | 1'b1 | 1'B0 | 1'B1 | 'b0 | 'b1 | 'B0 | 'B1 | 1 | 0
// Keywords: "1'bx" is "1" before "'bx", and "10" none of them.
OSTREL_RULE(ScalarConstant, scalar_constant, FirstSet("01'")) {
  OSTREL_TRY(text, first_keyword(s, {"1'b0", "1'b1", "1'B0", "1'B1", "'b0", "'b1", "'B0", "'B1", "1", "0"}));
  return ok(s, ScalarConstant(std::move(text)));
}

}  // namespace ostrel::parser
