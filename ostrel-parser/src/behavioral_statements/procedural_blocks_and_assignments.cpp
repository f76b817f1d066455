// Procedural blocks and assignments: the initial, always and final constructs, blocking, nonblocking,
// operator and procedural continuous assignments.
#include "behavioral_statements/statement_shapes.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

// initial_construct ::= initial statement_or_null
OSTREL_RULE(InitialConstruct, initial_construct, FirstSet("i")) {
  OSTREL_TRY(initial, keyword(s, "initial"));
  OSTREL_TRY(stmt, statement_or_null(s));
  return ok(s, InitialConstruct(std::move(initial), std::move(stmt)));
}

// always_construct ::= always_keyword statement
// A statement proper: `always ;` is no always construct.
OSTREL_RULE(AlwaysConstruct, always_construct, FirstSet("a")) {
  OSTREL_TRY(always, always_keyword(s));
  OSTREL_TRY(stmt, statement(s));
  return ok(s, AlwaysConstruct(std::move(always), std::move(stmt)));
}

// always_keyword ::= always | always_comb | always_latch | always_ff
// The longer words are tried first; the keyword boundary decides which one matches, so the order only
// sets the report when none does.
OSTREL_RULE(AlwaysKeyword, always_keyword, FirstSet("a")) {
  using U = AlwaysKeyword;
  Choice<U> c(s);
  if (c.alt<U::AlwaysComb>(kw("always_comb"))) return c.done();
  if (c.alt<U::AlwaysLatch>(kw("always_latch"))) return c.done();
  if (c.alt<U::AlwaysFf>(kw("always_ff"))) return c.done();
  if (c.alt<U::Always>(kw("always"))) return c.done();
  return c.fail();
}

// final_construct ::= final function_statement
OSTREL_RULE(FinalConstruct, final_construct, FirstSet("f")) {
  OSTREL_TRY(final_keyword, keyword(s, "final"));
  OSTREL_TRY(stmt, function_statement(s));
  return ok(s, FinalConstruct(std::move(final_keyword), std::move(stmt)));
}

// ---------------------------------------------------------------------------------------------------
// Blocking and nonblocking assignments

// blocking_assignment ::= variable_lvalue = delay_or_event_control expression
//   | nonrange_variable_lvalue = dynamic_array_new
//   | [ implicit_class_handle . | class_scope | package_scope ] hierarchical_variable_identifier select
//     = class_new
//   | operator_assignment
// The first form needs its control, so a plain `a = b` is the operator assignment; the middle two need
// "new" after the "=".
namespace {

PResult<BlockingAssignment> blocking_assignment_generic(Span s) {
  using U = BlockingAssignment;
  Choice<U> c(s);
  if (c.alt_union(&blocking_assignment_variable)) return c.done();
  if (c.alt_union(&blocking_assignment_nonrange_variable)) return c.done();
  if (c.alt_union(&blocking_assignment_hierarchical_variable)) return c.done();
  if (c.alt<U::OperatorAssignment>(&operator_assignment)) return c.done();
  return c.fail();
}

// A plain-named or handle lvalue and "=" before "new" and then "(" or ";" (rhs, just past the "="):
// the first form fails at "new", which starts no delay or event control, and the second after it, where
// the array size's "[" is missing; so the form with class_new is the result where it succeeds. Elsewhere,
// or where it fails, the generic body runs.
[[gnu::noinline]] PResult<BlockingAssignment> constructor_assignment(Span s, std::string_view rhs) {
  if (!shapes::starts_with_new_call(rhs)) return blocking_assignment_generic(s);
  PResult<BlockingAssignment> assignment = blocking_assignment_hierarchical_variable(s);
  if (!assignment.ok() && assignment.recoverable()) return blocking_assignment_generic(s);
  return assignment;
}

// A plain-named lvalue (the fast path of variable_lvalue, no scope) and then an assignment operator:
// every reading of the lvalue by the first three forms ends at one of its names or selects, where "=" is
// what they need next. Past a plain "=" whose right side cannot start a delay or event control, "new" or
// a class scope, each of them fails; before "+=" and the other operators they fail at the operator. So
// the operator assignment is the result. After a class handle ("this.", "super.") the same holds: each
// form reads that handle as its scope, as no class or package scope starts with it. Before "new" the
// constructor form may be taken at once (constructor_assignment). Elsewhere, or where it fails, the
// generic body runs.
PResult<BlockingAssignment> blocking_assignment_fast(Span s) {
  using U = BlockingAssignment;
  const bool handle = shapes::starts_with_class_handle(s.rest);
  if (!handle && !shapes::starts_with_plain_name(s.rest)) return blocking_assignment_generic(s);
  PResult<VariableLvalue> lvalue = variable_lvalue(s);
  if (!lvalue.ok() && !lvalue.recoverable()) return lvalue.take_failure();
  if (!(handle ? shapes::handle_lvalue(lvalue) : shapes::plain_lvalue(lvalue)))
    return blocking_assignment_generic(s);
  const std::string_view after = lvalue.rest().rest;
  if (after.starts_with('=')) {
    if (after.starts_with("==")) return blocking_assignment_generic(s);
    if (shapes::may_start_control_or_new(after.substr(1))) return constructor_assignment(s, after.substr(1));
  } else if (PResult<AssignmentOperator> op = assignment_operator(lvalue.rest()); !op.ok()) {
    return op.recoverable() ? blocking_assignment_generic(s) : op.take_failure();
  }
  PResult<OperatorAssignment> assignment = operator_assignment(s);
  if (!assignment.ok())
    return assignment.recoverable() ? blocking_assignment_generic(s) : assignment.take_failure();
  return ok(assignment.rest(), U(U::OperatorAssignment{}, assignment.take_node()));
}

}  // namespace

OSTREL_RULE(BlockingAssignment, blocking_assignment, kFirstLvalue) {
  return with_fast_path<BlockingAssignment>("blocking_assignment", s, &blocking_assignment_fast,
                                            &blocking_assignment_generic);
}

// variable_lvalue = delay_or_event_control expression
OSTREL_GUARDED_CASE_RULE(BlockingAssignment, BlockingAssignmentVariable, blocking_assignment_variable,
                         kFirstLvalue) {
  OSTREL_TRY(lvalue, variable_lvalue(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(control, delay_or_event_control(s));
  OSTREL_TRY(expr, expression(s));
  return ok(
      s, BlockingAssignmentVariable(std::move(lvalue), std::move(eq), std::move(control), std::move(expr)));
}

namespace {

// The records of the two forms that end in "new" are large, and each stage of building one takes a
// copy in its frame: the "=", the constructor and the record are parsed and built apart from the
// rule's own frame, so that neither passes the limit of a rule frame.
[[gnu::noinline]] PResult<BlockingAssignmentNonrangeVariable> array_new_after(Span s,
                                                                              NonrangeVariableLvalue lvalue) {
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(array_new, dynamic_array_new(s));
  return ok(s, BlockingAssignmentNonrangeVariable(std::move(lvalue), std::move(eq), std::move(array_new)));
}

[[gnu::noinline]] PResult<BlockingAssignmentHierarchicalVariable> class_new_after(
    Span s, Opt<ImplicitClassHandleOrClassScopeOrPackageScope> scope, HierarchicalVariableIdentifier id,
    Select sel) {
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(new_class, class_new(s));
  return ok(s, BlockingAssignmentHierarchicalVariable(std::move(scope), std::move(id), std::move(sel),
                                                      std::move(eq), std::move(new_class)));
}

}  // namespace

// nonrange_variable_lvalue = dynamic_array_new
OSTREL_GUARDED_CASE_RULE(BlockingAssignment, BlockingAssignmentNonrangeVariable,
                         blocking_assignment_nonrange_variable, kFirstHierarchical) {
  OSTREL_TRY(lvalue, nonrange_variable_lvalue(s));
  return array_new_after(s, std::move(lvalue));
}

// [ implicit_class_handle . | class_scope | package_scope ] hierarchical_variable_identifier select =
// class_new
// At a plain name (shapes::starts_with_plain_name) no handle or scope stands: the handle needs a
// reserved word, and both scopes need "::" or "#" after the name.
OSTREL_CASE_RULE(BlockingAssignment, BlockingAssignmentHierarchicalVariable,
                 blocking_assignment_hierarchical_variable, kFirstHierarchical) {
  Opt<ImplicitClassHandleOrClassScopeOrPackageScope> scope;
  if (!shapes::starts_with_plain_name(s.rest)) {
    PResult<Opt<ImplicitClassHandleOrClassScopeOrPackageScope>> read =
        optional(s, &implicit_class_handle_or_class_scope_or_package_scope);
    if (!read.ok()) return read.take_failure();
    s = read.rest();
    scope = read.take_node();
  }
  OSTREL_TRY(name, hierarchical_name_select(s));
  return class_new_after(s, std::move(scope), HierarchicalVariableIdentifier(std::move(name._0)),
                         std::move(name._1));
}

// operator_assignment ::= variable_lvalue assignment_operator expression
OSTREL_GUARDED_RULE(OperatorAssignment, operator_assignment, kFirstLvalue) {
  OSTREL_TRY(lvalue, variable_lvalue(s));
  OSTREL_TRY(op, assignment_operator(s));
  OSTREL_TRY(expr, expression(s));
  return ok(s, OperatorAssignment(std::move(lvalue), std::move(op), std::move(expr)));
}

// assignment_operator ::= = | += | -= | *= | /= | %= | &= | |= | ^= | <<= | >>= | <<<= | >>>=
// No operator is a prefix of another, so the order never hides one; "=" also matches the start of "==".
OSTREL_RULE(AssignmentOperator, assignment_operator, FirstSet("=+-*/%&|^<>")) {
  OSTREL_TRY(
      op, first_symbol(s, "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<<=", ">>>=", "<<=", ">>="));
  return ok(s, AssignmentOperator(std::move(op)));
}

// nonblocking_assignment ::= variable_lvalue <= [ delay_or_event_control ] expression
OSTREL_GUARDED_RULE(NonblockingAssignment, nonblocking_assignment, kFirstLvalue) {
  OSTREL_TRY(lvalue, variable_lvalue(s));
  OSTREL_TRY(le, symbol(s, "<="));
  OSTREL_OPT(control, &delay_or_event_control);
  OSTREL_TRY(expr, expression(s));
  return ok(s, NonblockingAssignment(std::move(lvalue), std::move(le), std::move(control), std::move(expr)));
}

// ---------------------------------------------------------------------------------------------------
// Procedural continuous assignments

// procedural_continuous_assignment ::= assign variable_assignment | deassign variable_lvalue
//   | force variable_assignment | force net_assignment | release variable_lvalue | release net_lvalue
// The variable forms come first: a net name written where they accept it gives the variable form.
OSTREL_RULE(ProceduralContinuousAssignment, procedural_continuous_assignment, FirstSet("adfr")) {
  Choice<ProceduralContinuousAssignment> c(s);
  if (c.alt_union(&procedural_continuous_assignment_assign)) return c.done();
  if (c.alt_union(&procedural_continuous_assignment_deassign)) return c.done();
  if (c.alt_union(&procedural_continuous_assignment_force_variable)) return c.done();
  if (c.alt_union(&procedural_continuous_assignment_force_net)) return c.done();
  if (c.alt_union(&procedural_continuous_assignment_release_variable)) return c.done();
  if (c.alt_union(&procedural_continuous_assignment_release_net)) return c.done();
  return c.fail();
}

// assign variable_assignment
OSTREL_CASE_RULE(ProceduralContinuousAssignment, ProceduralContinuousAssignmentAssign,
                 procedural_continuous_assignment_assign, FirstSet("a")) {
  OSTREL_TRY(assign, keyword(s, "assign"));
  OSTREL_TRY(assignment, variable_assignment(s));
  return ok(s, ProceduralContinuousAssignmentAssign(std::move(assign), std::move(assignment)));
}

// deassign variable_lvalue
OSTREL_CASE_RULE(ProceduralContinuousAssignment, ProceduralContinuousAssignmentDeassign,
                 procedural_continuous_assignment_deassign, FirstSet("d")) {
  OSTREL_TRY(deassign, keyword(s, "deassign"));
  OSTREL_TRY(lvalue, variable_lvalue(s));
  return ok(s, ProceduralContinuousAssignmentDeassign(std::move(deassign), std::move(lvalue)));
}

// force variable_assignment
OSTREL_CASE_RULE(ProceduralContinuousAssignment, ProceduralContinuousAssignmentForceVariable,
                 procedural_continuous_assignment_force_variable, FirstSet("f")) {
  OSTREL_TRY(force, keyword(s, "force"));
  OSTREL_TRY(assignment, variable_assignment(s));
  return ok(s, ProceduralContinuousAssignmentForceVariable(std::move(force), std::move(assignment)));
}

// force net_assignment
OSTREL_CASE_RULE(ProceduralContinuousAssignment, ProceduralContinuousAssignmentForceNet,
                 procedural_continuous_assignment_force_net, FirstSet("f")) {
  OSTREL_TRY(force, keyword(s, "force"));
  OSTREL_TRY(assignment, net_assignment(s));
  return ok(s, ProceduralContinuousAssignmentForceNet(std::move(force), std::move(assignment)));
}

// release variable_lvalue
OSTREL_CASE_RULE(ProceduralContinuousAssignment, ProceduralContinuousAssignmentReleaseVariable,
                 procedural_continuous_assignment_release_variable, FirstSet("r")) {
  OSTREL_TRY(release, keyword(s, "release"));
  OSTREL_TRY(lvalue, variable_lvalue(s));
  return ok(s, ProceduralContinuousAssignmentReleaseVariable(std::move(release), std::move(lvalue)));
}

// release net_lvalue
OSTREL_CASE_RULE(ProceduralContinuousAssignment, ProceduralContinuousAssignmentReleaseNet,
                 procedural_continuous_assignment_release_net, FirstSet("r")) {
  OSTREL_TRY(release, keyword(s, "release"));
  OSTREL_TRY(lvalue, net_lvalue(s));
  return ok(s, ProceduralContinuousAssignmentReleaseNet(std::move(release), std::move(lvalue)));
}

// variable_assignment ::= variable_lvalue = expression
OSTREL_GUARDED_RULE(VariableAssignment, variable_assignment, kFirstLvalue) {
  OSTREL_TRY(lvalue, variable_lvalue(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(expr, expression(s));
  return ok(s, VariableAssignment(std::move(lvalue), std::move(eq), std::move(expr)));
}

}  // namespace ostrel::parser
