// Task declarations and prototypes, and what tasks and functions share: the port list of a header, the
// port declarations of a body and the items that hold them.
//
// A header without a port list declares its ports in its body, among its other items; a header with one
// takes block item declarations only. Whether a name in a port is its type or its own name is told by
// what follows it.
#include "declarations/net_and_variable_types.hpp"
#include "declarations/subroutine_bodies.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

using PortName = Tuple<PortIdentifier, Vec<VariableDimension>, Opt<Tuple<Symbol, Expression>>>;

// port_identifier { variable_dimension } [ = expression ]: an "=" that no value follows is left unread.
PResult<PortName> port_name(Span s) {
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  OSTREL_MANY(dims, &variable_dimension);
  OSTREL_OPT(value, equals_value(&expression));
  return ok(s, PortName{std::move(id), std::move(dims), std::move(value)});
}

// What the type of a port in a list needs after it: an optional name with its dimensions and default,
// then "," or ")". Once a name is read, it is not given up to try the "," or ")" without it.
PResult<Symbol> port_end(Span s) {
  OSTREL_OPT(name, &port_name);
  return first_symbol(s, ",", ")");
}

// Whether a data type is one name and nothing else: no scope, no parameters, no dimensions.
bool is_bare_name(const DataType& type) {
  if (const ClassType* c = type.get_if<DataType::ClassType>()) {
    return !c->id.scope && !c->params && c->nested.empty();
  }
  if (const DataTypeType* t = type.get_if<DataType::DataTypeType>()) return !t->scope && t->dims.empty();
  return false;
}

// The data type of a port in a list. A name standing alone is the port's name, not a type without a
// name (in "input a, b" both are ports), so a bare name is a type only where a port name follows it; a
// keyword, scoped or parameterised type without a name stays a type ("(int)", "(p::t)").
PResult<DataType> port_data_type(Span s) {
  auto r = data_type(s);
  if (!r.ok() || !is_bare_name(r.node())) return r;
  if (auto name = look_ahead(r.rest(), &identifier); !name.ok()) return name.take_failure();
  return r;
}

// The name of a task, and of the end label after its endtask.
PResult<TaskIdentifier> task_name(const Span& s) { return identifier_as<TaskIdentifier>(s); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Task declarations

// task_declaration ::= task [ lifetime ] task_body_declaration
OSTREL_RULE(TaskDeclaration, task_declaration, FirstSet("t")) {
  OSTREL_TRY(kw_task, keyword(s, "task"));
  OSTREL_OPT(life, &lifetime);
  OSTREL_TRY(body, task_body_declaration(s));
  return ok(s, TaskDeclaration(std::move(kw_task), std::move(life), std::move(body)));
}

// task_body_declaration ::= [ interface_identifier . | class_scope ] task_identifier ;
//     { tf_item_declaration } { statement_or_null } endtask [ : task_identifier ]
//   | [ interface_identifier . | class_scope ] task_identifier ( [ tf_port_list ] ) ;
//     { block_item_declaration } { statement_or_null } endtask [ : task_identifier ]
// The form without a port list first: a header with one fails it at the ";" after the name. The second
// form finds the scope and the name in the memo table.
namespace {

PResult<TaskBodyDeclaration> task_body_declaration_generic(Span s) {
  Choice<TaskBodyDeclaration> c(s);
  if (c.alt_union(&task_body_declaration_without_port)) return c.done();
  if (c.alt_union(&task_body_declaration_with_port)) return c.done();
  return c.fail();
}

// The header both forms read (scope, name) read once, a plain name before "(" or ";" without the
// qualifier's rule (plain_subroutine_name), then the form that the byte after the name picks:
// at "(" the form without a port list fails (its ";" is refused there) and the second form, which reads
// the same header, is the result where it matches; at ";" the first form is. Where the form picked
// fails, or another byte follows the name, the generic body decides.
PResult<TaskBodyDeclaration> task_body_declaration_fast(Span s) {
  using U = TaskBodyDeclaration;
  const Span start = s;
  const auto generic_or = [&start](Failure f) -> PResult<U> {
    if (f.status == Status::Unrecoverable) return f;
    return task_body_declaration_generic(start);
  };
  Opt<InterfaceIdentifierOrClassScope> scope;
  PResult<TaskIdentifier> id = plain_subroutine_name(s, &task_name);
  if (!id.ok() && id.recoverable()) {
    OSTREL_OPT(read, &interface_identifier_or_class_scope);
    scope = std::move(read);
    id = task_name(s);
  }
  if (!id.ok()) return generic_or(id.take_failure());
  s = id.rest();
  if (s.rest.starts_with(';')) {
    PResult<Symbol> semi = symbol(s, ";");
    if (!semi.ok()) return generic_or(semi.take_failure());
    PResult<TaskBodyDeclarationWithoutPort> body = subroutine_body_rest<TaskBodyDeclarationWithoutPort>(
        semi.rest(), &tf_item_declaration, &statement_or_null, "endtask", &task_name, true, std::move(scope),
        id.take_node(), semi.take_node());
    if (!body.ok()) return generic_or(body.take_failure());
    return ok(body.rest(), U(U::TaskBodyDeclarationWithoutPort{}, body.take_node()));
  }
  if (!s.rest.starts_with('(')) return task_body_declaration_generic(start);
  PResult<Paren<Opt<TfPortList>>> ports = in_paren_optional(&tf_port_list_in_place)(s);
  if (!ports.ok()) return generic_or(ports.take_failure());
  PResult<Symbol> semi = symbol(ports.rest(), ";");
  if (!semi.ok()) return generic_or(semi.take_failure());
  PResult<TaskBodyDeclarationWithPort> body = subroutine_body_rest<TaskBodyDeclarationWithPort>(
      semi.rest(), &block_item_declaration, &statement_or_null, "endtask", &task_name, true, std::move(scope),
      id.take_node(), ports.take_node(), semi.take_node());
  if (!body.ok()) return generic_or(body.take_failure());
  return ok(body.rest(), U(U::TaskBodyDeclarationWithPort{}, body.take_node()));
}

}  // namespace

OSTREL_RULE(TaskBodyDeclaration, task_body_declaration, kFirstHierarchical) {
  return with_fast_path<TaskBodyDeclaration>("task_body_declaration", s, &task_body_declaration_fast,
                                             &task_body_declaration_generic);
}

namespace {

// The body of task_body_declaration_without_port; Fast skips the calls that the end word fails (body_part).
template <bool Fast>
PResult<TaskBodyDeclarationWithoutPort> task_body_declaration_without_port_form(Span s) {
  OSTREL_OPT(scope, &interface_identifier_or_class_scope);
  OSTREL_TRY(id, task_name(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return subroutine_body_rest<TaskBodyDeclarationWithoutPort>(s, &tf_item_declaration, &statement_or_null,
                                                              "endtask", &task_name, Fast, std::move(scope),
                                                              std::move(id), std::move(semi));
}

// The body of task_body_declaration_with_port; Fast skips the calls that the end word fails (body_part).
template <bool Fast>
PResult<TaskBodyDeclarationWithPort> task_body_declaration_with_port_form(Span s) {
  OSTREL_OPT(scope, &interface_identifier_or_class_scope);
  OSTREL_TRY(id, task_name(s));
  OSTREL_TRY(ports, in_paren_optional(&tf_port_list)(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return subroutine_body_rest<TaskBodyDeclarationWithPort>(s, &block_item_declaration, &statement_or_null,
                                                           "endtask", &task_name, Fast, std::move(scope),
                                                           std::move(id), std::move(ports), std::move(semi));
}

}  // namespace

OSTREL_CASE_RULE(TaskBodyDeclaration, TaskBodyDeclarationWithoutPort, task_body_declaration_without_port,
                 kFirstHierarchical) {
  return with_fast_path<TaskBodyDeclarationWithoutPort>("task_body_declaration_without_port", s,
                                                        &task_body_declaration_without_port_form<true>,
                                                        &task_body_declaration_without_port_form<false>);
}

OSTREL_CASE_RULE(TaskBodyDeclaration, TaskBodyDeclarationWithPort, task_body_declaration_with_port,
                 kFirstHierarchical) {
  return with_fast_path<TaskBodyDeclarationWithPort>("task_body_declaration_with_port", s,
                                                     &task_body_declaration_with_port_form<true>,
                                                     &task_body_declaration_with_port_form<false>);
}

// task_prototype ::= task task_identifier [ ( [ tf_port_list ] ) ]
// No scope. A lifetime after "task" is a form simulators accept. A port list that does not close is left
// to the caller, which meets its "(".
OSTREL_RULE(TaskPrototype, task_prototype, FirstSet("t")) {
  OSTREL_TRY(kw_task, keyword(s, "task"));
  OSTREL_OPT(life, &lifetime);
  OSTREL_TRY(id, task_name(s));
  OSTREL_OPT(ports, in_paren_optional(&tf_port_list));
  return ok(s, TaskPrototype(std::move(kw_task), std::move(life), std::move(id), std::move(ports)));
}

// ---------------------------------------------------------------------------------------------------
// Items and port declarations of a body

// tf_item_declaration ::= block_item_declaration | tf_port_declaration
// Under the IEEE 1800 word sets no text is both: a port declaration starts with a direction or "const"
// "ref". Where "ref" is a name (IEEE 1364), "ref x;" is a data declaration.
OSTREL_RULE(TfItemDeclaration, tf_item_declaration, kFirstDataType | FirstSet("(")) {
  using U = TfItemDeclaration;
  Choice<U> c(s);
  if (c.alt<U::BlockItemDeclaration>(&block_item_declaration)) return c.done();
  if (c.alt<U::TfPortDeclaration>(&tf_port_declaration)) return c.done();
  return c.fail();
}

// tf_port_declaration ::= { attribute_instance } tf_port_direction [ var ] data_type_or_implicit
//   list_of_tf_variable_identifiers ;
OSTREL_RULE(TfPortDeclaration, tf_port_declaration, FirstSet("(cior")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(direction, tf_port_direction(s));
  OSTREL_OPT(kw_var, &var);
  OSTREL_TRY(type, data_type_or_implicit_tf_port_declaration(s));
  OSTREL_TRY(ids, list_of_tf_variable_identifiers(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, TfPortDeclaration(std::move(attrs), std::move(direction), std::move(kw_var), std::move(type),
                                 std::move(ids), std::move(semi)));
}

// The type of a body port declaration, kept as a data type only where a name follows it: "input a, b;"
// declares a and b.
OSTREL_RULE(DataTypeOrImplicit, data_type_or_implicit_tf_port_declaration, kFirstDataTypeOrImplicit) {
  return type_or_implicit_form<DataTypeOrImplicit, DataTypeOrImplicit::DataType>(s, &data_type,
                                                                                 &variable_identifier);
}

// list_of_tf_variable_identifiers ::= port_identifier { variable_dimension } [ = expression ]
//   { , port_identifier { variable_dimension } [ = expression ] }
// The names of a body port declaration; it stands here beside the port name of a header, which has the
// same shape.
OSTREL_RULE(ListOfTfVariableIdentifiers, list_of_tf_variable_identifiers, kFirstIdentifier) {
  OSTREL_TRY(items, list(s, ",", &port_name));
  return ok(s, ListOfTfVariableIdentifiers(std::move(items)));
}

// ---------------------------------------------------------------------------------------------------
// Port lists of a header

// tf_port_list ::= tf_port_item { , tf_port_item }
// An item may be empty, so the list matches before ")" ("()" holds one empty item) and around ",".
namespace {

PResult<TfPortList> tf_port_list_generic(Span s) {
  OSTREL_TRY(items, list(s, ",", &tf_port_item));
  return ok(s, TfPortList(std::move(items)));
}

// The list at ")" ("()"): one item that reads nothing, as the generic body gives it. Its attributes,
// direction, "var" and data types refuse the ")", the implicit type is empty (a ")" may follow it), no
// port name stands there, and the "," after the item is refused at the ")".
PResult<TfPortList> empty_tf_port_list(Span s) {
  note_refusal(s, TriedItem::symbol(","));
  TfPortItem none({}, {}, {},
                  DataTypeOrImplicit(DataTypeOrImplicit::ImplicitDataType{}, ImplicitDataType({}, {})), {});
  return ok(s, TfPortList(List<Symbol, TfPortItem>{std::move(none), {}}));
}

}  // namespace

OSTREL_RULE(TfPortList, tf_port_list, kFirstDataTypeOrImplicit | FirstSet("(,)")) {
  if (s.rest.starts_with(')'))
    return with_fast_path<TfPortList>("tf_port_list", s, &empty_tf_port_list, &tf_port_list_generic);
  return tf_port_list_generic(s);
}

// tf_port_item ::= { attribute_instance } [ tf_port_direction ] [ var ] data_type_or_implicit
//   [ port_identifier { variable_dimension } [ = expression ] ]
// The type part decides, by the look-ahead it runs, where the item ends; the name is then read again
// from the memo table.
namespace {

// The type part of a port in a list and the name after it, behind the attributes, direction and "var"
// already read.
PResult<TfPortItem> tf_port_item_after_var(Span s, Vec<AttributeInstance> attrs,
                                           Opt<TfPortDirection> direction, Opt<Var> kw_var) {
  OSTREL_TRY(type, data_type_or_implicit_tf_port_item(s));
  OSTREL_OPT(name, &port_name);
  return ok(s, TfPortItem(std::move(attrs), std::move(direction), std::move(kw_var), std::move(type),
                          std::move(name)));
}

PResult<TfPortItem> tf_port_item_generic(Span s) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_OPT(direction, &tf_port_direction);
  OSTREL_OPT(kw_var, &var);
  return tf_port_item_after_var(s, std::move(attrs), std::move(direction), std::move(kw_var));
}

// The words that begin a direction or "var", whether or not reserved in the version in force.
bool begins_direction_or_var(std::string_view w) noexcept {
  static constexpr std::string_view kWords[] = {"input", "output", "inout", "ref", "const", "var"};
  return is_one_of(w, kWords);
}

// At a word that begins no direction and no "var": the attributes (which begin with "(") read none, and
// the direction and "var" refuse the word at its start, where their first bytes admit it. Where a data
// type is read there and a port name, then "," or ")", follow it, the type part takes its first form
// (a bare name is a type there, since a name follows), the name being what the item reads after it;
// otherwise the type part is left to its own rule.
[[gnu::noinline]] PResult<TfPortItem> tf_port_item_fast(Span s) {
  if (std::string_view("ciorv").find(s.rest[0]) != std::string_view::npos)
    note_refusal(s, TriedItem::keyword("var"));
  PResult<DataType> type = data_type(s);
  if (!type.ok()) {
    if (!type.recoverable()) return type.take_failure();
    return tf_port_item_after_var(s, {}, {}, {});
  }
  PResult<PortName> name = port_name(type.rest());
  if (!name.ok()) {
    if (!name.recoverable()) return name.take_failure();
    return tf_port_item_after_var(s, {}, {}, {});
  }
  const Span rest = name.rest();
  if (!rest.rest.starts_with(',') && !rest.rest.starts_with(')'))
    return tf_port_item_after_var(s, {}, {}, {});
  return ok(rest, TfPortItem({}, {}, {}, DataTypeOrImplicit(DataTypeOrImplicit::DataType{}, type.take_node()),
                             Opt<PortName>(name.take_node())));
}

}  // namespace

OSTREL_RULE(TfPortItem, tf_port_item, kFirstDataTypeOrImplicit | FirstSet("(,)")) {
  if (s.rest.empty() || !is_word_start(s.rest[0])) return tf_port_item_generic(s);
  if (begins_direction_or_var(leading_word(s.rest))) return tf_port_item_generic(s);
  return with_fast_path<TfPortItem>("tf_port_item", s, &tf_port_item_fast, &tf_port_item_generic);
}

namespace {

// tf_port_item at s where a word that begins no direction and no "var" stands there: its fast path,
// without the rule's call. Elsewhere the rule.
PResult<TfPortItem> tf_port_item_in_place(const Span& s) {
  if (s.rest.empty() || !is_word_start(s.rest[0]) || begins_direction_or_var(leading_word(s.rest)))
    return tf_port_item(s);
  return tf_port_item_fast(s);
}

}  // namespace

// tf_port_list where a fast path reads it: "()" as its fast path gives it, and the ports of a list as
// tf_port_item_in_place reads them, without the calls of the rules. The list is read as list() reads
// it, but for the "," refused at a ")" just after a port, which is noted without the symbol's call.
PResult<TfPortList> tf_port_list_in_place(const Span& s) {
  if (s.rest.starts_with(')')) return empty_tf_port_list(s);
  PResult<TfPortItem> first = tf_port_item_in_place(s);
  if (!first.ok()) return first.take_failure();
  Span cur = first.rest();
  Vec<Tuple<Symbol, TfPortItem>> pairs;
  for (;;) {
    if (cur.rest.starts_with(')')) {
      note_refusal(cur, TriedItem::symbol(","));
      break;
    }
    PResult<Symbol> comma = symbol(cur, ",");
    if (!comma.ok()) {
      if (!comma.recoverable()) return comma.take_failure();
      break;
    }
    PResult<TfPortItem> item = tf_port_item_in_place(comma.rest());
    if (!item.ok()) {
      if (!item.recoverable()) return item.take_failure();
      break;
    }
    cur = item.rest();
    pairs.push_back(Tuple<Symbol, TfPortItem>{comma.take_node(), item.take_node()});
  }
  return ok(cur, TfPortList(List<Symbol, TfPortItem>{first.take_node(), std::move(pairs)}));
}

// The type of a port in a list, kept where the rest of the port (an optional name, then "," or ")")
// follows it; a type with no name after it is a port without a name, but a bare name is the port's name.
OSTREL_RULE(DataTypeOrImplicit, data_type_or_implicit_tf_port_item,
            kFirstDataTypeOrImplicit | FirstSet(",)")) {
  return type_or_implicit_form<DataTypeOrImplicit, DataTypeOrImplicit::DataType>(s, &port_data_type,
                                                                                 &port_end);
}

// tf_port_direction ::= port_direction | const ref
OSTREL_RULE(TfPortDirection, tf_port_direction, FirstSet("cior")) {
  using U = TfPortDirection;
  Choice<U> c(s);
  if (c.alt<U::PortDirection>(&port_direction)) return c.done();
  if (c.alt<U::ConstRef>(sequence_of(kw("const"), kw("ref")))) return c.done();
  return c.fail();
}

}  // namespace ostrel::parser
