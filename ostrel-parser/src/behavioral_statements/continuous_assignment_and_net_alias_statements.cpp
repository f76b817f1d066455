// Continuous assignments in their net and variable forms, their assignment lists, and net aliases.
#include "framework/parser.hpp"

namespace ostrel::parser {

// continuous_assign ::= assign [ drive_strength ] [ delay3 ] list_of_net_assignments ;
//                     | assign [ delay_control ] list_of_variable_assignments ;
// The net form first: the variable form takes only targets that net_lvalue refuses (a streaming
// concatenation, a name after "this."), and never a drive strength or a delay of two or three values.
OSTREL_RULE(ContinuousAssign, continuous_assign, FirstSet("a")) {
  Choice<ContinuousAssign> c(s);
  if (c.alt_union(&continuous_assign_net)) return c.done();
  if (c.alt_union(&continuous_assign_variable)) return c.done();
  return c.fail();
}

// assign [ drive_strength ] [ delay3 ] list_of_net_assignments ;
OSTREL_CASE_RULE(ContinuousAssign, ContinuousAssignNet, continuous_assign_net, FirstSet("a")) {
  OSTREL_TRY(assign, keyword(s, "assign"));
  OSTREL_OPT(strength, &drive_strength);
  OSTREL_OPT(delay, &delay3);
  OSTREL_TRY(assignments, list_of_net_assignments(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, ContinuousAssignNet(std::move(assign), std::move(strength), std::move(delay),
                                   std::move(assignments), std::move(semicolon)));
}

// assign [ delay_control ] list_of_variable_assignments ;
OSTREL_CASE_RULE(ContinuousAssign, ContinuousAssignVariable, continuous_assign_variable, FirstSet("a")) {
  OSTREL_TRY(assign, keyword(s, "assign"));
  OSTREL_OPT(delay, &delay_control);
  OSTREL_TRY(assignments, list_of_variable_assignments(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, ContinuousAssignVariable(std::move(assign), std::move(delay), std::move(assignments),
                                        std::move(semicolon)));
}

// list_of_net_assignments ::= net_assignment { , net_assignment }
OSTREL_GUARDED_RULE(ListOfNetAssignments, list_of_net_assignments, kFirstLvalue) {
  OSTREL_TRY(items, list(s, ",", &net_assignment));
  return ok(s, ListOfNetAssignments(std::move(items)));
}

// list_of_variable_assignments ::= variable_assignment { , variable_assignment }
OSTREL_GUARDED_RULE(ListOfVariableAssignments, list_of_variable_assignments, kFirstLvalue) {
  OSTREL_TRY(items, list(s, ",", &variable_assignment));
  return ok(s, ListOfVariableAssignments(std::move(items)));
}

// net_assignment ::= net_lvalue = expression
OSTREL_GUARDED_RULE(NetAssignment, net_assignment, kFirstLvalue) {
  OSTREL_TRY(lvalue, net_lvalue(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(expr, expression(s));
  return ok(s, NetAssignment(std::move(lvalue), std::move(eq), std::move(expr)));
}

// net_alias ::= alias net_lvalue = net_lvalue { = net_lvalue } ;
OSTREL_RULE(NetAlias, net_alias, FirstSet("a")) {
  OSTREL_TRY(alias, keyword(s, "alias"));
  OSTREL_TRY(lvalue, net_lvalue(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(lvalues, list(s, "=", &net_lvalue));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, NetAlias(std::move(alias), std::move(lvalue), std::move(eq), std::move(lvalues),
                        std::move(semicolon)));
}

}  // namespace ostrel::parser
