// Declaration assignments: defparam, net, parameter, specparam, type and variable declaration
// assignments, the pulse control limits, and the class and dynamic array constructors.
#include "behavioral_statements/statement_shapes.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

using Limits = Paren<Tuple<RejectLimitValue, Opt<Tuple<Symbol, ErrorLimitValue>>>>;

PResult<Tuple<Symbol, ErrorLimitValue>> error_limit(Span s) {
  return sequence(s, sym(","), &error_limit_value);
}

PResult<Tuple<RejectLimitValue, Opt<Tuple<Symbol, ErrorLimitValue>>>> limit_pair(Span s) {
  OSTREL_TRY(reject, reject_limit_value(s));
  OSTREL_OPT(error, &error_limit);
  return ok(
      s, Tuple<RejectLimitValue, Opt<Tuple<Symbol, ErrorLimitValue>>>{std::move(reject), std::move(error)});
}

// ( reject_limit_value [ , error_limit_value ] )
PResult<Limits> limits(Span s) { return paren(s, &limit_pair); }

PResult<Paren<ListOfArguments>> arguments(Span s) { return paren(s, &list_of_arguments); }

// The optional arguments after "new", and the record. The class scope is large, and each stage of
// building the record takes a copy in its frame: apart from the rule's own, neither frame passes the
// limit of a rule frame.
[[gnu::noinline]] PResult<ClassNewArgument> new_arguments(Span s, Opt<ClassScope> scope, Keyword kw_new) {
  OSTREL_OPT(args, &arguments);
  return ok(s, ClassNewArgument(std::move(scope), std::move(kw_new), std::move(args)));
}
PResult<Bracket<Expression>> array_size(Span s) { return bracket(s, &expression); }

PResult<Paren<Expression>> initial_array(Span s) { return paren(s, &expression); }

// The value of a type assignment: see type_assignment.
PResult<DataType> type_assignment_value(Span s) {
  auto type = not_followed_by(&data_type, sym("."))(s);
  if (type.ok() || !type.recoverable()) return type;
  if (auto path = interface_type(s); path.ok() || !path.recoverable()) return path;
  return data_type(s);
}

// The input terminal written right before the "$" that ends it (PATHPULSE$a$b): a simple name takes a
// "$" after its first character, so the name is cut at its first "$", which then parts the terminals.
// The terminal has no range then.
PResult<SpecifyInputTerminalDescriptor> glued_input_terminal(Span s) {
  OSTREL_TRY(name, c_identifier(s));
  if (!s.rest.starts_with('$')) {
    note_refusal(s, TriedItem::symbol("$"));
    return fail(s, EntryKind::Refused);
  }
  using I = InputIdentifier;
  Identifier id(Identifier::SimpleIdentifier{}, SimpleIdentifier(std::move(name.loc), std::move(name.ws)));
  return ok(s, SpecifyInputTerminalDescriptor(I(I::InputPortIdentifier{}, InputPortIdentifier(std::move(id))),
                                              Opt<Box<Bracket<ConstantRangeExpression>>>()));
}

// The input terminal of a pulse control: a descriptor that "$" follows, else the name cut before its
// own "$".
PResult<SpecifyInputTerminalDescriptor> pulse_input_terminal(Span s) {
  auto plain = followed_by(&specify_input_terminal_descriptor, sym("$"))(s);
  if (plain.ok() || !plain.recoverable()) return plain;
  auto glued = glued_input_terminal(s);
  if (glued.ok() || !glued.recoverable()) return glued;
  return plain;
}

}  // namespace

// defparam_assignment ::= hierarchical_parameter_identifier = constant_mintypmax_expression
OSTREL_RULE(DefparamAssignment, defparam_assignment, kFirstHierarchical) {
  OSTREL_TRY(id, (identifier_as<HierarchicalParameterIdentifier, &hierarchical_identifier>(s)));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(value, constant_mintypmax_expression(s));
  return ok(s, DefparamAssignment(std::move(id), std::move(eq), std::move(value)));
}

// net_decl_assignment ::= net_identifier { unpacked_dimension } [ = expression ]
// An "=" that no expression follows is left unread.
OSTREL_RULE(NetDeclAssignment, net_decl_assignment, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<NetIdentifier>(s));
  OSTREL_MANY(dims, &unpacked_dimension);
  OSTREL_OPT(value, equals_value(&expression));
  return ok(s, NetDeclAssignment(std::move(id), std::move(dims), std::move(value)));
}

// param_assignment ::= parameter_identifier { variable_dimension } [ = constant_param_expression ]
// The value may be left out wherever the rule is used, not only in a parameter port list. An unsized or
// queue dimension takes its size from the value (parameter string LIST[] = { "a", "b" }).
OSTREL_RULE(ParamAssignment, param_assignment, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<ParameterIdentifier>(s));
  OSTREL_MANY(dims, &variable_dimension);
  OSTREL_OPT(value, equals_value(&constant_param_expression));
  return ok(s, ParamAssignment(std::move(id), std::move(dims), std::move(value)));
}

// specparam_assignment ::= specparam_identifier = constant_mintypmax_expression | pulse_control_specparam
// The ordinary form first: a pulse control with one limit is an assignment of a parenthesised value to
// the name PATHPULSE$; only the pair of limits, which is no expression, reaches the pulse control.
OSTREL_RULE(SpecparamAssignment, specparam_assignment, kFirstIdentifier) {
  using U = SpecparamAssignment;
  Choice<U> c(s);
  if (c.alt_union(&specparam_assignment_mintypmax)) return c.done();
  if (c.alt<U::PulseControlSpecparam>(&pulse_control_specparam)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(SpecparamAssignment, SpecparamAssignmentMintypmax, specparam_assignment_mintypmax,
                 kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<SpecparamIdentifier>(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(value, constant_mintypmax_expression(s));
  return ok(s, SpecparamAssignmentMintypmax(std::move(id), std::move(eq), std::move(value)));
}

// type_assignment ::= type_identifier [ = data_type ]
// Where a "." follows the data type, a type through interface instances (localparam type t = bus.t), as
// simulators take it, and else the data type again.
OSTREL_RULE(TypeAssignment, type_assignment, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<TypeIdentifier>(s));
  OSTREL_OPT(value, equals_value(&type_assignment_value));
  return ok(s, TypeAssignment(std::move(id), std::move(value)));
}

// pulse_control_specparam ::= PATHPULSE$ = ( reject_limit_value [ , error_limit_value ] )
//   | PATHPULSE$ specify_input_terminal_descriptor $ specify_output_terminal_descriptor
//     = ( reject_limit_value [ , error_limit_value ] )
// "PATHPULSE$" is an exact, case-sensitive symbol. An input terminal written right after it would take
// the "$" that follows it into its name: where no "$" follows the terminal, its name ends at its first
// "$" (PATHPULSE$a$b).
OSTREL_RULE(PulseControlSpecparam, pulse_control_specparam, FirstSet("P")) {
  Choice<PulseControlSpecparam> c(s);
  if (c.alt_union(&pulse_control_specparam_without_descriptor)) return c.done();
  if (c.alt_union(&pulse_control_specparam_with_descriptor)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(PulseControlSpecparam, PulseControlSpecparamWithoutDescriptor,
                 pulse_control_specparam_without_descriptor, FirstSet("P")) {
  OSTREL_TRY(pathpulse, symbol(s, "PATHPULSE$"));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(pair, limits(s));
  return ok(s, PulseControlSpecparamWithoutDescriptor(std::move(pathpulse), std::move(eq), std::move(pair)));
}

OSTREL_CASE_RULE(PulseControlSpecparam, PulseControlSpecparamWithDescriptor,
                 pulse_control_specparam_with_descriptor, FirstSet("P")) {
  OSTREL_TRY(pathpulse, symbol(s, "PATHPULSE$"));
  OSTREL_TRY(input, pulse_input_terminal(s));
  OSTREL_TRY(dollar, symbol(s, "$"));
  OSTREL_TRY(output, specify_output_terminal_descriptor(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(pair, limits(s));
  return ok(s, PulseControlSpecparamWithDescriptor(std::move(pathpulse), std::move(input), std::move(dollar),
                                                   std::move(output), std::move(eq), std::move(pair)));
}

// error_limit_value ::= limit_value
OSTREL_RULE(ErrorLimitValue, error_limit_value, kFirstExpression) {
  OSTREL_TRY(value, limit_value(s));
  return ok(s, ErrorLimitValue(std::move(value)));
}

// reject_limit_value ::= limit_value
OSTREL_RULE(RejectLimitValue, reject_limit_value, kFirstExpression) {
  OSTREL_TRY(value, limit_value(s));
  return ok(s, RejectLimitValue(std::move(value)));
}

// limit_value ::= constant_mintypmax_expression
OSTREL_RULE(LimitValue, limit_value, kFirstExpression) {
  OSTREL_TRY(value, constant_mintypmax_expression(s));
  return ok(s, LimitValue(std::move(value)));
}

// variable_decl_assignment ::= variable_identifier { variable_dimension } [ = expression ]
//   | dynamic_array_variable_identifier unsized_dimension { variable_dimension } [ = dynamic_array_new ]
//   | class_variable_identifier [ = class_new ]
// The dynamic array form first, so that a name with "[]" right after it is a dynamic array even without
// a value; then the class form, which needs its "=" and constructor, so that the variable form never
// sees "new". The dynamic array and variable forms never end in front of an "=" (nor "==" or "=>"): a
// value that does not parse fails the form rather than being left to the caller.
namespace {

PResult<VariableDeclAssignment> variable_decl_assignment_generic(Span s) {
  Choice<VariableDeclAssignment> c(s);
  if (c.alt_union(&variable_decl_assignment_dynamic_array)) return c.done();
  if (c.alt_union(&variable_decl_assignment_class)) return c.done();
  if (c.alt_union(&variable_decl_assignment_variable)) return c.done();
  return c.fail();
}

// A name that neither "[" nor "=" follows, the common item of a declaration list: the dynamic array
// form fails at its "[]", the class form at its "=", and the variable form reads the name alone, no
// dimension (each begins with "[") nor value after it. All three refuse the next token there.
// A name and a plain "=" whose right side starts no constructor call (shapes::may_start_control_or_new:
// neither "new", nor a class scope's name before "::" or "#", "$unit", an escaped name or a comment): the
// dynamic array form fails at the "=" (it needs "[]" there), the class form where its constructor call
// would start (its furthest refusal lies no further than the end of the value's first name, which the
// value's own reading passes), and the variable form reads the name, no dimension, and the value, where
// no "=" may follow. Where the value fails or "=" follows it, the generic body runs.
[[gnu::noinline]] PResult<VariableDeclAssignment> name_and_value(Span s, PResult<VariableIdentifier>&& id) {
  using U = VariableDeclAssignment;
  PResult<Symbol> eq = symbol(id.rest(), "=");
  if (!eq.ok()) return eq.recoverable() ? variable_decl_assignment_generic(s) : eq.take_failure();
  PResult<Expression> value = expression(eq.rest());
  if (!value.ok()) return value.recoverable() ? variable_decl_assignment_generic(s) : value.take_failure();
  const Span end = value.rest();
  if (end.rest.starts_with('=')) return variable_decl_assignment_generic(s);
  note_refusal(end, TriedItem::symbol("="));
  return ok(end, U(U::VariableDeclAssignmentVariable{},
                   VariableDeclAssignmentVariable(id.take_node(), Vec<VariableDimension>{},
                                                  Opt<Tuple<Symbol, Expression>>(Tuple<Symbol, Expression>{
                                                      eq.take_node(), value.take_node()}))));
}

PResult<VariableDeclAssignment> variable_decl_assignment_fast(Span s) {
  using U = VariableDeclAssignment;
  auto id = variable_identifier(s);
  if (!id.ok()) return id.recoverable() ? variable_decl_assignment_generic(s) : id.take_failure();
  const Span t = id.rest();
  if (t.rest.starts_with('=') && !t.rest.starts_with("==") && !t.rest.starts_with("=>") &&
      !shapes::may_start_control_or_new(t.rest.substr(1))) {
    return name_and_value(s, std::move(id));
  }
  if (t.rest.starts_with('[') || t.rest.starts_with('=')) return variable_decl_assignment_generic(s);
  note_refusal(t, TriedItem::symbol("="));
  return ok(t, U(U::VariableDeclAssignmentVariable{},
                 VariableDeclAssignmentVariable(id.take_node(), Vec<VariableDimension>{},
                                                Opt<Tuple<Symbol, Expression>>{})));
}

}  // namespace

OSTREL_RULE(VariableDeclAssignment, variable_decl_assignment, kFirstIdentifier) {
  return with_fast_path<VariableDeclAssignment>("variable_decl_assignment", s, &variable_decl_assignment_fast,
                                                &variable_decl_assignment_generic);
}

OSTREL_CASE_RULE(VariableDeclAssignment, VariableDeclAssignmentDynamicArray,
                 variable_decl_assignment_dynamic_array, kFirstIdentifier) {
  OSTREL_TRY(id, (identifier_as<DynamicArrayVariableIdentifier, &variable_identifier>(s)));
  OSTREL_TRY(unsized, unsized_dimension(s));
  OSTREL_MANY(dims, &variable_dimension);
  OSTREL_OPT(value, equals_value(&dynamic_array_new));
  if (auto next = not_ahead(s, sym("=")); !next.ok()) return next.take_failure();
  return ok(s, VariableDeclAssignmentDynamicArray(std::move(id), std::move(unsized), std::move(dims),
                                                  std::move(value)));
}

OSTREL_CASE_RULE(VariableDeclAssignment, VariableDeclAssignmentClass, variable_decl_assignment_class,
                 kFirstIdentifier) {
  OSTREL_TRY(id, (identifier_as<ClassVariableIdentifier, &variable_identifier>(s)));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(value, class_new(s));
  return ok(s, VariableDeclAssignmentClass(std::move(id), std::move(eq), std::move(value)));
}

OSTREL_CASE_RULE(VariableDeclAssignment, VariableDeclAssignmentVariable, variable_decl_assignment_variable,
                 kFirstIdentifier) {
  OSTREL_TRY(id, variable_identifier(s));
  OSTREL_MANY(dims, &variable_dimension);
  OSTREL_OPT(value, equals_value(&expression));
  if (auto next = not_ahead(s, sym("=")); !next.ok()) return next.take_failure();
  return ok(s, VariableDeclAssignmentVariable(std::move(id), std::move(dims), std::move(value)));
}

// class_new ::= [ class_scope ] new [ ( list_of_arguments ) ] | new expression
// The expression form first, so that "new" with one parenthesised expression is a copy of it; only
// where no expression follows "new" are the arguments in parentheses, or none.
namespace {

PResult<ClassNew> class_new_generic(Span s) {
  Choice<ClassNew> c(s);
  if (c.alt_union(&class_new_expression)) return c.done();
  if (c.alt_union(&class_new_argument)) return c.done();
  return c.fail();
}

// Whether t starts with "new", blanks, "(", blanks and ")": a constructor called without arguments.
bool empty_new_call(std::string_view t) noexcept {
  if (!t.starts_with("new")) return false;
  size_t i = 3;
  while (i < t.size() && is_blank(t[i])) ++i;
  if (i == t.size() || t[i] != '(') return false;
  for (++i; i < t.size() && is_blank(t[i]); ++i) {
  }
  return i < t.size() && t[i] == ')';
}

// The argument form at "new ( )", without its class scope's try.
PResult<ClassNew> empty_new_in_place(Span s) {
  OSTREL_TRY(kw_new, keyword(s, "new"));
  PResult<ClassNewArgument> call = new_arguments(s, {}, std::move(kw_new));
  if (!call.ok()) return call.take_failure();
  const Span end = call.rest();
  return ok(end, ClassNew(ClassNew::ClassNewArgument{}, call.take_node()));
}

}  // namespace

// At "new ( )" the copy form fails, as no expression is "( )" (its parentheses hold none), so the
// argument form is the result; its class scope cannot start at "new", a reserved word, and is not
// tried. The copy form's expression is refused at ")", which the argument form's empty list of
// arguments refuses too.
OSTREL_RULE(ClassNew, class_new, kFirstHierarchical) {
  if (!empty_new_call(s.rest)) return class_new_generic(s);
  return with_fast_path<ClassNew>("class_new", s, &empty_new_in_place, &class_new_generic);
}

OSTREL_CASE_RULE(ClassNew, ClassNewExpression, class_new_expression, FirstSet("n")) {
  OSTREL_TRY(kw_new, keyword(s, "new"));
  OSTREL_TRY(expr, expression(s));
  return ok(s, ClassNewExpression(std::move(kw_new), std::move(expr)));
}

OSTREL_CASE_RULE(ClassNew, ClassNewArgument, class_new_argument, kFirstHierarchical) {
  OSTREL_OPT(scope, &class_scope);
  OSTREL_TRY(kw_new, keyword(s, "new"));
  return new_arguments(s, std::move(scope), std::move(kw_new));
}

// dynamic_array_new ::= new [ expression ] [ ( expression ) ]
OSTREL_RULE(DynamicArrayNew, dynamic_array_new, FirstSet("n")) {
  OSTREL_TRY(kw_new, keyword(s, "new"));
  OSTREL_TRY(count, array_size(s));
  OSTREL_OPT(init, &initial_array);
  return ok(s, DynamicArrayNew(std::move(kw_new), std::move(count), std::move(init)));
}

}  // namespace ostrel::parser
