// Timing control statements that pass control or wait on processes: jump, wait, event trigger and disable.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

// jump_statement ::= return [ expression ] ; | break ; | continue ;
OSTREL_RULE(JumpStatement, jump_statement, FirstSet("rbc")) {
  using U = JumpStatement;
  Choice<U> c(s);
  if (c.alt_union(&jump_statement_return)) return c.done();
  if (c.alt_union(&jump_statement_break)) return c.done();
  if (c.alt_union(&jump_statement_continue)) return c.done();
  return c.fail();
}

// return [ expression ] ;
OSTREL_CASE_RULE(JumpStatement, JumpStatementReturn, jump_statement_return, FirstSet("r")) {
  OSTREL_TRY(return_keyword, keyword(s, "return"));
  OSTREL_OPT(value, &expression);
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, JumpStatementReturn(std::move(return_keyword), std::move(value), std::move(semicolon)));
}

// break ;
OSTREL_CASE_RULE(JumpStatement, JumpStatementBreak, jump_statement_break, FirstSet("b")) {
  OSTREL_TRY(break_keyword, keyword(s, "break"));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, JumpStatementBreak(std::move(break_keyword), std::move(semicolon)));
}

// continue ;
OSTREL_CASE_RULE(JumpStatement, JumpStatementContinue, jump_statement_continue, FirstSet("c")) {
  OSTREL_TRY(continue_keyword, keyword(s, "continue"));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, JumpStatementContinue(std::move(continue_keyword), std::move(semicolon)));
}

// wait_statement ::= wait ( expression ) statement_or_null | wait fork ;
//   | wait_order ( hierarchical_identifier { , hierarchical_identifier } ) action_block
// The level wait needs "(" after "wait", so `wait fork;` reaches the second form.
OSTREL_RULE(WaitStatement, wait_statement, FirstSet("w")) {
  using U = WaitStatement;
  Choice<U> c(s);
  if (c.alt_union(&wait_statement_wait)) return c.done();
  if (c.alt_union(&wait_statement_fork)) return c.done();
  if (c.alt_union(&wait_statement_order)) return c.done();
  return c.fail();
}

// wait ( expression ) statement_or_null
OSTREL_CASE_RULE(WaitStatement, WaitStatementWait, wait_statement_wait, FirstSet("w")) {
  OSTREL_TRY(wait, keyword(s, "wait"));
  OSTREL_TRY(condition, paren(s, &expression));
  OSTREL_TRY(stmt, statement_or_null(s));
  return ok(s, WaitStatementWait(std::move(wait), std::move(condition), std::move(stmt)));
}

// wait fork ;
OSTREL_CASE_RULE(WaitStatement, WaitStatementFork, wait_statement_fork, FirstSet("w")) {
  OSTREL_TRY(wait, keyword(s, "wait"));
  OSTREL_TRY(fork, keyword(s, "fork"));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, WaitStatementFork(std::move(wait), std::move(fork), std::move(semicolon)));
}

// wait_order ( hierarchical_identifier { , hierarchical_identifier } ) action_block
OSTREL_CASE_RULE(WaitStatement, WaitStatementOrder, wait_statement_order, FirstSet("w")) {
  OSTREL_TRY(wait_order, keyword(s, "wait_order"));
  OSTREL_TRY(events, paren(s, comma_list(&hierarchical_identifier)));
  OSTREL_TRY(action, action_block(s));
  return ok(s, WaitStatementOrder(std::move(wait_order), std::move(events), std::move(action)));
}

// event_trigger ::= -> hierarchical_event_identifier nonrange_select ; | ->> [ delay_or_event_control ]
//   hierarchical_event_identifier nonrange_select ;
// "->" also matches the start of "->>"; the name it needs then fails at the third ">".
OSTREL_RULE(EventTrigger, event_trigger, FirstSet("-")) {
  using U = EventTrigger;
  Choice<U> c(s);
  if (c.alt_union(&event_trigger_named)) return c.done();
  if (c.alt_union(&event_trigger_nonblocking)) return c.done();
  return c.fail();
}

// -> hierarchical_event_identifier nonrange_select ;
OSTREL_CASE_RULE(EventTrigger, EventTriggerNamed, event_trigger_named, FirstSet("-")) {
  OSTREL_TRY(arrow, symbol(s, "->"));
  OSTREL_TRY(event, (identifier_as<HierarchicalEventIdentifier, &hierarchical_identifier>(s)));
  OSTREL_TRY(select, nonrange_select(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s,
            EventTriggerNamed(std::move(arrow), std::move(event), std::move(select), std::move(semicolon)));
}

// ->> [ delay_or_event_control ] hierarchical_event_identifier nonrange_select ;
OSTREL_CASE_RULE(EventTrigger, EventTriggerNonblocking, event_trigger_nonblocking, FirstSet("-")) {
  OSTREL_TRY(arrow, symbol(s, "->>"));
  OSTREL_OPT(control, &delay_or_event_control);
  OSTREL_TRY(event, (identifier_as<HierarchicalEventIdentifier, &hierarchical_identifier>(s)));
  OSTREL_TRY(select, nonrange_select(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, EventTriggerNonblocking(std::move(arrow), std::move(control), std::move(event),
                                       std::move(select), std::move(semicolon)));
}

// disable_statement ::= disable hierarchical_task_identifier ; | disable hierarchical_block_identifier ;
//   | disable fork ;
// The block form has the task form's tokens: a name after "disable" is always read as a task's.
OSTREL_RULE(DisableStatement, disable_statement, FirstSet("d")) {
  using U = DisableStatement;
  Choice<U> c(s);
  if (c.alt_union(&disable_statement_task)) return c.done();
  if (c.alt_union(&disable_statement_fork)) return c.done();
  return c.fail();
}

// disable hierarchical_task_identifier ;
OSTREL_CASE_RULE(DisableStatement, DisableStatementTask, disable_statement_task, FirstSet("d")) {
  OSTREL_TRY(disable, keyword(s, "disable"));
  OSTREL_TRY(task, (identifier_as<HierarchicalTaskIdentifier, &hierarchical_identifier>(s)));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, DisableStatementTask(std::move(disable), std::move(task), std::move(semicolon)));
}

// disable fork ;
OSTREL_CASE_RULE(DisableStatement, DisableStatementFork, disable_statement_fork, FirstSet("d")) {
  OSTREL_TRY(disable, keyword(s, "disable"));
  OSTREL_TRY(fork, keyword(s, "fork"));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, DisableStatementFork(std::move(disable), std::move(fork), std::move(semicolon)));
}

}  // namespace ostrel::parser
