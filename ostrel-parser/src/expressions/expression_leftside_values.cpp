// Left-hand values: net and variable lvalues in their name, brace, pattern and streaming forms, and the
// nonrange variable lvalue.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

// ps_or_hierarchical_net_identifier constant_select
OSTREL_RULE(NetLvalue, net_lvalue_identifier) {
  OSTREL_TRY(id, ps_or_hierarchical_net_identifier(s));
  OSTREL_TRY(sel, constant_select(s));
  return ok(s,
            NetLvalue(NetLvalue::NetLvalueIdentifier{}, NetLvalueIdentifier(std::move(id), std::move(sel))));
}

// [ implicit_class_handle . | package_scope ] hierarchical_variable_identifier select
OSTREL_RULE(VariableLvalue, variable_lvalue_identifier) {
  Failure f;
  Opt<ImplicitClassHandleOrPackageScope> scope;
  if (!opt_part(s, scope, &implicit_class_handle_or_package_scope, f)) return f;
  OSTREL_TRY(id, hierarchical_identifier(s));
  OSTREL_TRY(sel, select(s));
  return ok(s, VariableLvalue(
                   VariableLvalue::VariableLvalueIdentifier{},
                   VariableLvalueIdentifier(std::move(scope), HierarchicalVariableIdentifier(std::move(id)),
                                            std::move(sel))));
}

namespace {

// "'{" lvalue { , lvalue } "}" as the record R.
template <class R, class L>
PResult<R> apostrophe_list(Span s, PResult<L> (*lvalue)(Span)) {
  OSTREL_TRY(items, apostrophe_brace(s, [lvalue](Span s) { return list(s, ",", lvalue); }));
  return ok(s, R(std::move(items)));
}

}  // namespace

// net_lvalue ::= ps_or_hierarchical_net_identifier constant_select | { net_lvalue { , net_lvalue } }
//              | [ assignment_pattern_expression_type ] assignment_pattern_net_lvalue
// The name comes first, so T'{a, b} is the name T, with '{a, b} left to the caller.
OSTREL_RULE(NetLvalue, net_lvalue) {
  Choice<NetLvalue> c(s);
  if (c.alt_union(&net_lvalue_identifier)) return c.done();
  if (c.alt_union(&net_lvalue_lvalue)) return c.done();
  if (c.alt_union(&net_lvalue_pattern)) return c.done();
  return c.fail();
}

// [ assignment_pattern_expression_type ] assignment_pattern_net_lvalue
OSTREL_RULE(NetLvalue, net_lvalue_pattern) {
  Failure f;
  Opt<AssignmentPatternExpressionType> type;
  if (!opt_part(s, type, &assignment_pattern_expression_type, f)) return f;
  OSTREL_TRY(pattern, assignment_pattern_net_lvalue(s));
  return ok(s,
            NetLvalue(NetLvalue::NetLvaluePattern{}, NetLvaluePattern(std::move(type), std::move(pattern))));
}

// assignment_pattern_net_lvalue ::= '{ net_lvalue { , net_lvalue } }
OSTREL_RULE(AssignmentPatternNetLvalue, assignment_pattern_net_lvalue) {
  return apostrophe_list<AssignmentPatternNetLvalue>(s, &net_lvalue);
}

// { net_lvalue { , net_lvalue } }
OSTREL_RULE(NetLvalue, net_lvalue_lvalue) {
  OSTREL_TRY(lvalues, brace(s, [](Span s) { return list(s, ",", &net_lvalue); }));
  return ok(s, NetLvalue(NetLvalue::NetLvalueLvalue{}, NetLvalueLvalue(std::move(lvalues))));
}

// variable_lvalue ::= [ implicit_class_handle . | package_scope ] hierarchical_variable_identifier select
//                   | { variable_lvalue { , variable_lvalue } }
//                   | [ assignment_pattern_expression_type ] assignment_pattern_variable_lvalue
//                   | streaming_concatenation
// The pattern comes first, so T'{a, b} is one typed pattern.
OSTREL_RULE(VariableLvalue, variable_lvalue, kFirstHierarchical | FirstSet("{'")) {
  Choice<VariableLvalue> c(s);
  if (c.alt_union(&variable_lvalue_pattern)) return c.done();
  if (c.alt_union(&variable_lvalue_identifier)) return c.done();
  if (c.alt_union(&variable_lvalue_lvalue)) return c.done();
  if (c.alt<VariableLvalue::StreamingConcatenation>(&streaming_concatenation)) return c.done();
  return c.fail();
}

// [ assignment_pattern_expression_type ] assignment_pattern_variable_lvalue
OSTREL_RULE(VariableLvalue, variable_lvalue_pattern) {
  Failure f;
  Opt<AssignmentPatternExpressionType> type;
  if (!opt_part(s, type, &assignment_pattern_expression_type, f)) return f;
  OSTREL_TRY(pattern, assignment_pattern_variable_lvalue(s));
  return ok(s, VariableLvalue(VariableLvalue::VariableLvaluePattern{},
                              VariableLvaluePattern(std::move(type), std::move(pattern))));
}

// assignment_pattern_variable_lvalue ::= '{ variable_lvalue { , variable_lvalue } }
OSTREL_RULE(AssignmentPatternVariableLvalue, assignment_pattern_variable_lvalue) {
  return apostrophe_list<AssignmentPatternVariableLvalue>(s, &variable_lvalue);
}

// { variable_lvalue { , variable_lvalue } }
OSTREL_RULE(VariableLvalue, variable_lvalue_lvalue) {
  OSTREL_TRY(lvalues, brace(s, [](Span s) { return list(s, ",", &variable_lvalue); }));
  return ok(s,
            VariableLvalue(VariableLvalue::VariableLvalueLvalue{}, VariableLvalueLvalue(std::move(lvalues))));
}

// nonrange_variable_lvalue ::= [ implicit_class_handle . | package_scope ] hierarchical_variable_identifier
//                              nonrange_select
OSTREL_RULE(NonrangeVariableLvalue, nonrange_variable_lvalue, kFirstHierarchical) {
  OSTREL_OPT(scope, &implicit_class_handle_or_package_scope);
  OSTREL_TRY(id, (identifier_as<HierarchicalVariableIdentifier, &hierarchical_identifier>(s)));
  OSTREL_TRY(sel, nonrange_select(s));
  return ok(s, NonrangeVariableLvalue(std::move(scope), std::move(id), std::move(sel)));
}

}  // namespace ostrel::parser
