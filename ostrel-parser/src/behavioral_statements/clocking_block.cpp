// Clocking blocks: declarations, items, default skews, directions, signal lists, skews, the clocking
// event, clocking drives and cycle delays.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// ":" clocking_identifier after "endclocking"; never compared with the block's name.
constexpr auto clocking_end_label = colon_label(&identifier_as<ClockingIdentifier>);

}  // namespace

// clocking_declaration ::= [ default ] clocking [ clocking_identifier ] clocking_event ; { clocking_item }
//     endclocking [ : clocking_identifier ]
//   | global clocking [ clocking_identifier ] clocking_event ; endclocking [ : clocking_identifier ]
OSTREL_RULE(ClockingDeclaration, clocking_declaration, FirstSet("cdg")) {
  Choice<ClockingDeclaration> c(s);
  if (c.alt_union(&clocking_declaration_local)) return c.done();
  if (c.alt_union(&clocking_declaration_global)) return c.done();
  return c.fail();
}

// [ default ] clocking [ clocking_identifier ] clocking_event ; { clocking_item } endclocking
//   [ : clocking_identifier ]
// An item that does not parse ends the items, so the block fails where "endclocking" was expected.
OSTREL_CASE_RULE(ClockingDeclaration, ClockingDeclarationLocal, clocking_declaration_local, FirstSet("cd")) {
  OSTREL_OPT(default_mark, &default_);
  OSTREL_TRY(clocking, keyword(s, "clocking"));
  OSTREL_OPT(id, &identifier_as<ClockingIdentifier>);
  OSTREL_TRY(event, clocking_event(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  OSTREL_MANY(items, &clocking_item);
  OSTREL_TRY(endclocking, keyword(s, "endclocking"));
  OSTREL_OPT(label, clocking_end_label);
  return ok(s, ClockingDeclarationLocal(std::move(default_mark), std::move(clocking), std::move(id),
                                        std::move(event), std::move(semicolon), std::move(items),
                                        std::move(endclocking), std::move(label)));
}

// global clocking [ clocking_identifier ] clocking_event ; endclocking [ : clocking_identifier ]
OSTREL_CASE_RULE(ClockingDeclaration, ClockingDeclarationGlobal, clocking_declaration_global, FirstSet("g")) {
  OSTREL_TRY(global, keyword(s, "global"));
  OSTREL_TRY(clocking, keyword(s, "clocking"));
  OSTREL_OPT(id, &identifier_as<ClockingIdentifier>);
  OSTREL_TRY(event, clocking_event(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  OSTREL_TRY(endclocking, keyword(s, "endclocking"));
  OSTREL_OPT(label, clocking_end_label);
  return ok(s,
            ClockingDeclarationGlobal(std::move(global), std::move(clocking), std::move(id), std::move(event),
                                      std::move(semicolon), std::move(endclocking), std::move(label)));
}

// The mark of a default clocking block.
OSTREL_RULE_KEY(Default, default_, "default", FirstSet("d")) {
  OSTREL_TRY(default_keyword, keyword(s, "default"));
  return ok(s, Default(std::move(default_keyword)));
}

// clocking_event ::= @ identifier | @ ( event_expression )
// A plain name ends the event, whatever follows: `@cb.clk` leaves `.clk`.
OSTREL_RULE(ClockingEvent, clocking_event, FirstSet("@")) {
  Choice<ClockingEvent> c(s);
  if (c.alt_union(&clocking_event_identifier)) return c.done();
  if (c.alt_union(&clocking_event_expression)) return c.done();
  return c.fail();
}

// @ identifier
OSTREL_CASE_RULE(ClockingEvent, ClockingEventIdentifier, clocking_event_identifier, FirstSet("@")) {
  OSTREL_TRY(at, symbol(s, "@"));
  OSTREL_TRY(id, identifier(s));
  return ok(s, ClockingEventIdentifier(std::move(at), std::move(id)));
}

// @ ( event_expression )
OSTREL_CASE_RULE(ClockingEvent, ClockingEventExpression, clocking_event_expression, FirstSet("@")) {
  OSTREL_TRY(at, symbol(s, "@"));
  OSTREL_TRY(expr, paren(s, &event_expression));
  return ok(s, ClockingEventExpression(std::move(at), std::move(expr)));
}

// clocking_item ::= default default_skew ; | clocking_direction list_of_clocking_decl_assign ;
//   | { attribute_instance } assertion_item_declaration
// An assertion item is a property, sequence or let declaration, after its attributes.
OSTREL_RULE(ClockingItem, clocking_item, FirstSet("dio(psl")) {
  Choice<ClockingItem> c(s);
  if (c.alt_union(&clocking_item_default)) return c.done();
  if (c.alt_union(&clocking_item_direction)) return c.done();
  if (c.alt_union(&clocking_item_assertion)) return c.done();
  return c.fail();
}

// default default_skew ;
OSTREL_CASE_RULE(ClockingItem, ClockingItemDefault, clocking_item_default, FirstSet("d")) {
  OSTREL_TRY(default_keyword, keyword(s, "default"));
  OSTREL_TRY(skew, default_skew(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, ClockingItemDefault(std::move(default_keyword), std::move(skew), std::move(semicolon)));
}

// clocking_direction list_of_clocking_decl_assign ;
OSTREL_CASE_RULE(ClockingItem, ClockingItemDirection, clocking_item_direction, FirstSet("io")) {
  OSTREL_TRY(direction, clocking_direction(s));
  OSTREL_TRY(signals, list_of_clocking_decl_assign(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, ClockingItemDirection(std::move(direction), std::move(signals), std::move(semicolon)));
}

// { attribute_instance } assertion_item_declaration
OSTREL_CASE_RULE(ClockingItem, ClockingItemAssertion, clocking_item_assertion, FirstSet("(psl")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(decl, assertion_item_declaration(s));
  return ok(s, ClockingItemAssertion(std::move(attrs), std::move(decl)));
}

// default_skew ::= input clocking_skew | output clocking_skew | input clocking_skew output clocking_skew
// The combined form is tried first, so that an input skew followed by an output one is one default;
// every skew is required here.
OSTREL_RULE(DefaultSkew, default_skew, FirstSet("io")) {
  Choice<DefaultSkew> c(s);
  if (c.alt_union(&default_skew_input_output)) return c.done();
  if (c.alt_union(&default_skew_input)) return c.done();
  if (c.alt_union(&default_skew_output)) return c.done();
  return c.fail();
}

// input clocking_skew output clocking_skew
OSTREL_CASE_RULE(DefaultSkew, DefaultSkewInputOutput, default_skew_input_output, FirstSet("i")) {
  OSTREL_TRY(input, keyword(s, "input"));
  OSTREL_TRY(input_skew, clocking_skew(s));
  OSTREL_TRY(output, keyword(s, "output"));
  OSTREL_TRY(output_skew, clocking_skew(s));
  return ok(s, DefaultSkewInputOutput(std::move(input), std::move(input_skew), std::move(output),
                                      std::move(output_skew)));
}

// input clocking_skew
OSTREL_CASE_RULE(DefaultSkew, DefaultSkewInput, default_skew_input, FirstSet("i")) {
  OSTREL_TRY(input, keyword(s, "input"));
  OSTREL_TRY(skew, clocking_skew(s));
  return ok(s, DefaultSkewInput(std::move(input), std::move(skew)));
}

// output clocking_skew
OSTREL_CASE_RULE(DefaultSkew, DefaultSkewOutput, default_skew_output, FirstSet("o")) {
  OSTREL_TRY(output, keyword(s, "output"));
  OSTREL_TRY(skew, clocking_skew(s));
  return ok(s, DefaultSkewOutput(std::move(output), std::move(skew)));
}

// clocking_direction ::= input [ clocking_skew ] | output [ clocking_skew ]
//   | input [ clocking_skew ] output [ clocking_skew ] | inout
// The combined form is tried first, so that a direction naming both words is always one; "output"
// before "input" is no combined form, and "inout" takes no skew.
OSTREL_RULE(ClockingDirection, clocking_direction, FirstSet("io")) {
  Choice<ClockingDirection> c(s);
  if (c.alt_union(&clocking_direction_input_output)) return c.done();
  if (c.alt_union(&clocking_direction_input)) return c.done();
  if (c.alt_union(&clocking_direction_output)) return c.done();
  if (c.alt_union(&clocking_direction_inout)) return c.done();
  return c.fail();
}

// input [ clocking_skew ] output [ clocking_skew ]
OSTREL_CASE_RULE(ClockingDirection, ClockingDirectionInputOutput, clocking_direction_input_output,
                 FirstSet("i")) {
  OSTREL_TRY(input, keyword(s, "input"));
  OSTREL_OPT(input_skew, &clocking_skew);
  OSTREL_TRY(output, keyword(s, "output"));
  OSTREL_OPT(output_skew, &clocking_skew);
  return ok(s, ClockingDirectionInputOutput(std::move(input), std::move(input_skew), std::move(output),
                                            std::move(output_skew)));
}

// input [ clocking_skew ]
OSTREL_CASE_RULE(ClockingDirection, ClockingDirectionInput, clocking_direction_input, FirstSet("i")) {
  OSTREL_TRY(input, keyword(s, "input"));
  OSTREL_OPT(skew, &clocking_skew);
  return ok(s, ClockingDirectionInput(std::move(input), std::move(skew)));
}

// output [ clocking_skew ]
OSTREL_CASE_RULE(ClockingDirection, ClockingDirectionOutput, clocking_direction_output, FirstSet("o")) {
  OSTREL_TRY(output, keyword(s, "output"));
  OSTREL_OPT(skew, &clocking_skew);
  return ok(s, ClockingDirectionOutput(std::move(output), std::move(skew)));
}

// inout
OSTREL_CASE_RULE(ClockingDirection, Inout, clocking_direction_inout, FirstSet("i")) {
  return keyword(s, "inout");
}

// list_of_clocking_decl_assign ::= clocking_decl_assign { , clocking_decl_assign }
// A "," without a signal after it stays unread.
OSTREL_RULE(ListOfClockingDeclAssign, list_of_clocking_decl_assign, kFirstIdentifier) {
  OSTREL_TRY(items, list(s, ",", &clocking_decl_assign));
  return ok(s, ListOfClockingDeclAssign(std::move(items)));
}

// clocking_decl_assign ::= signal_identifier [ = expression ]
// A "=" without an expression after it stays unread.
OSTREL_RULE(ClockingDeclAssign, clocking_decl_assign, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<SignalIdentifier>(s));
  OSTREL_OPT(value, equals_value(&expression));
  return ok(s, ClockingDeclAssign(std::move(id), std::move(value)));
}

// clocking_skew ::= edge_identifier [ delay_control ] | delay_control
// A delay after an edge belongs to the edge form.
OSTREL_RULE(ClockingSkew, clocking_skew, FirstSet("pne#")) {
  using U = ClockingSkew;
  Choice<U> c(s);
  if (c.alt_union(&clocking_skew_edge)) return c.done();
  if (c.alt<U::DelayControl>(&delay_control)) return c.done();
  return c.fail();
}

// edge_identifier [ delay_control ]
OSTREL_CASE_RULE(ClockingSkew, ClockingSkewEdge, clocking_skew_edge, FirstSet("pne")) {
  OSTREL_TRY(edge, edge_identifier(s));
  OSTREL_OPT(delay, &delay_control);
  return ok(s, ClockingSkewEdge(std::move(edge), std::move(delay)));
}

// clocking_drive ::= clockvar_expression <= [ cycle_delay ] expression
// A drive that has taken a cycle delay is not tried again without it.
OSTREL_RULE(ClockingDrive, clocking_drive, kFirstHierarchical) {
  OSTREL_TRY(lvalue, clockvar_expression(s));
  OSTREL_TRY(op, symbol(s, "<="));
  OSTREL_OPT(delay, &cycle_delay);
  OSTREL_TRY(expr, expression(s));
  return ok(s, ClockingDrive(std::move(lvalue), std::move(op), std::move(delay), std::move(expr)));
}

// cycle_delay ::= ## integral_number | ## identifier | ## ( expression )
// A number or a name ends the delay: `##2*n` ends after `2`, `##n+1` after `n`.
OSTREL_RULE(CycleDelay, cycle_delay, FirstSet("#")) {
  Choice<CycleDelay> c(s);
  if (c.alt_union(&cycle_delay_integral)) return c.done();
  if (c.alt_union(&cycle_delay_identifier)) return c.done();
  if (c.alt_union(&cycle_delay_expression)) return c.done();
  return c.fail();
}

// ## integral_number
OSTREL_CASE_RULE(CycleDelay, CycleDelayIntegral, cycle_delay_integral, FirstSet("#")) {
  OSTREL_TRY(hashes, symbol(s, "##"));
  OSTREL_TRY(number, integral_number(s));
  return ok(s, CycleDelayIntegral(std::move(hashes), std::move(number)));
}

// ## identifier
OSTREL_CASE_RULE(CycleDelay, CycleDelayIdentifier, cycle_delay_identifier, FirstSet("#")) {
  OSTREL_TRY(hashes, symbol(s, "##"));
  OSTREL_TRY(id, identifier(s));
  return ok(s, CycleDelayIdentifier(std::move(hashes), std::move(id)));
}

// ## ( expression )
OSTREL_CASE_RULE(CycleDelay, CycleDelayExpression, cycle_delay_expression, FirstSet("#")) {
  OSTREL_TRY(hashes, symbol(s, "##"));
  OSTREL_TRY(expr, paren(s, &expression));
  return ok(s, CycleDelayExpression(std::move(hashes), std::move(expr)));
}

// clockvar ::= hierarchical_identifier
OSTREL_RULE(Clockvar, clockvar, kFirstHierarchical) {
  OSTREL_TRY(id, hierarchical_identifier(s));
  return ok(s, Clockvar(std::move(id)));
}

// clockvar_expression ::= clockvar select
// The select is always there, empty when no member or bit select follows.
OSTREL_RULE(ClockvarExpression, clockvar_expression, kFirstHierarchical) {
  OSTREL_TRY(name, hierarchical_name_select(s));
  return ok(s, ClockvarExpression(Clockvar(std::move(name._0)), std::move(name._1)));
}

}  // namespace ostrel::parser
