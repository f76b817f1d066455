// Parameter port lists, the port lists of non-ANSI headers, the ANSI port declarations with their headers
// and directions, and the port declarations that non-ANSI bodies hold.
//
// There is no symbol table: which form a port or a parameter takes is decided by the order of the forms,
// by the reserved words (identifiers refuse them) and by the look-aheads of the types.
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// The bytes a parameter port declaration can start with: "parameter", "localparam", "type" or a data
// type.
constexpr FirstSet kFirstParameterPortDeclaration = kFirstDataType;
// An ANSI port: a header or the port name, or the "." of the parenthesised form.
constexpr FirstSet kFirstAnsiPort = kFirstDataTypeOrImplicit | FirstSet(".");
// A port declaration of a non-ANSI body: attributes, a direction or an interface name.
constexpr FirstSet kFirstPortDeclaration = kFirstIdentifier | FirstSet("(");

using CommaDeclaration = Tuple<Symbol, ParameterPortDeclaration>;
using AssignmentsThenDeclarations = Tuple<ListOfParamAssignments, Vec<CommaDeclaration>>;

PResult<CommaDeclaration> comma_declaration(Span s) {
  return sequence(s, sym(","), &parameter_port_declaration);
}

// list_of_param_assignments { , parameter_port_declaration }: a comma followed by a lone name belongs to
// the assignment list; a name that another name or a type's continuation follows starts a declaration.
PResult<AssignmentsThenDeclarations> assignments_then_declarations(Span s) {
  OSTREL_TRY(assignments, list_of_param_assignments(s));
  OSTREL_MANY(declarations, &comma_declaration);
  return ok(s, AssignmentsThenDeclarations{std::move(assignments), std::move(declarations)});
}

// . modport_identifier: without a name after it the "." stays unread.
PResult<Tuple<Symbol, ModportIdentifier>> modport_part(Span s) {
  return sequence(s, sym("."), &identifier_as<ModportIdentifier>);
}

PResult<Opt<PortExpression>> optional_port_expression(Span s) { return optional(s, &port_expression); }

PResult<Opt<Expression>> optional_expression(Span s) { return optional(s, &expression); }

using AnsiPorts = List<Symbol, Tuple<Vec<AttributeInstance>, AnsiPortDeclaration>>;

// [ { attribute_instance } ansi_port_declaration { , { attribute_instance } ansi_port_declaration } ]
// The attributes are read before the port, whose memo entry holds the port alone. A "," without a port
// after it stays unread, and ")" then fails at it.
PResult<Opt<AnsiPorts>> optional_ansi_ports(Span s) {
  return optional(s, comma_list(recovery_element(attributed(&ansi_port_declaration))));
}

// A port declaration with the attributes before it, as the record R.
template <class R, class F>
PResult<R> attributed_declaration(Span s, F declaration) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(decl, declaration(s));
  return ok(s, R(std::move(attrs), std::move(decl)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Parameter port lists

// parameter_port_list ::= # ( list_of_param_assignments { , parameter_port_declaration } )
//   | # ( parameter_port_declaration { , parameter_port_declaration } ) | # ( )
// Each form starts again at the "#"; a list that begins with a reserved word fails the first form at
// once, and "#()" the first two at ")". Where "#", "(" and a reserved word ("parameter", a type) begin
// the text, with blanks between, the declaration form is tried first (from_form).
namespace {

PResult<ParameterPortList> parameter_port_list_generic(const Span& s) {
  Choice<ParameterPortList> c(s);
  if (c.alt_union(&parameter_port_list_assignment)) return c.done();
  if (c.alt_union(&parameter_port_list_declaration)) return c.done();
  if (c.alt_union(&parameter_port_list_empty)) return c.done();
  return c.fail();
}

bool declarations_lead(std::string_view t) {
  const size_t n = after_blanks(t, 1);
  return n < t.size() && t[n] == '(' && reserved_word_after_blanks(t, n + 1);
}

}  // namespace

OSTREL_RULE(ParameterPortList, parameter_port_list, FirstSet("#")) {
  if (!declarations_lead(s.rest)) return parameter_port_list_generic(s);
  return from_form<ParameterPortList>("parameter_port_list", s, &parameter_port_list_declaration,
                                      &parameter_port_list_generic);
}

OSTREL_CASE_RULE(ParameterPortList, ParameterPortListAssignment, parameter_port_list_assignment,
                 FirstSet("#")) {
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(list, paren(s, &assignments_then_declarations));
  return ok(s, ParameterPortListAssignment(std::move(hash), std::move(list)));
}

OSTREL_CASE_RULE(ParameterPortList, ParameterPortListDeclaration, parameter_port_list_declaration,
                 FirstSet("#")) {
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(list, paren(s, comma_list(&parameter_port_declaration)));
  return ok(s, ParameterPortListDeclaration(std::move(hash), std::move(list)));
}

// # ( ): the three symbols without a record of their own.
OSTREL_CASE_RULE(ParameterPortList, Empty, parameter_port_list_empty, FirstSet("#")) {
  return triple(s, sym("#"), sym("("), sym(")"));
}

// parameter_port_declaration ::= parameter_declaration | local_parameter_declaration
//   | data_type list_of_param_assignments | type list_of_type_assignments
OSTREL_RULE(ParameterPortDeclaration, parameter_port_declaration, kFirstParameterPortDeclaration) {
  using U = ParameterPortDeclaration;
  Choice<U> c(s);
  if (c.alt<U::ParameterDeclaration>(&parameter_declaration)) return c.done();
  if (c.alt<U::LocalParameterDeclaration>(&local_parameter_declaration)) return c.done();
  if (c.alt_union(&parameter_port_declaration_param_list)) return c.done();
  if (c.alt_union(&parameter_port_declaration_type_list)) return c.done();
  return c.fail();
}

// No look-ahead between the type and the assignments.
OSTREL_CASE_RULE(ParameterPortDeclaration, ParameterPortDeclarationParamList,
                 parameter_port_declaration_param_list, kFirstDataType) {
  OSTREL_TRY(type, data_type(s));
  OSTREL_TRY(assignments, list_of_param_assignments(s));
  return ok(s, ParameterPortDeclarationParamList(std::move(type), std::move(assignments)));
}

OSTREL_CASE_RULE(ParameterPortDeclaration, ParameterPortDeclarationTypeList,
                 parameter_port_declaration_type_list, FirstSet("t")) {
  OSTREL_TRY(kw_type, keyword(s, "type"));
  OSTREL_TRY(assignments, list_of_type_assignments(s));
  return ok(s, ParameterPortDeclarationTypeList(std::move(kw_type), std::move(assignments)));
}

// ---------------------------------------------------------------------------------------------------
// Port lists of non-ANSI headers

// list_of_ports ::= ( port { , port } )
// A port never fails on ordinary input, so "()" holds one empty port and every "," one more; the list
// fails only where neither "," nor ")" follows a port, as at the direction of an ANSI list.
namespace {

PResult<ListOfPorts> list_of_ports_generic(Span s) {
  OSTREL_TRY(ports, paren(s, comma_list(recovery_element(&port))));
  return ok(s, ListOfPorts(std::move(ports)));
}

// A port that is a plain name, as port reads it: the named form fails at the name, and the name's
// select is empty.
Port plain_port(Identifier id) {
  return Port(Port::PortNonNamed{},
              PortNonNamed(PortExpression(PortExpression::PortReference{},
                                          PortReference(PortIdentifier(std::move(id)),
                                                        ConstantSelect({}, ConstantBitSelect({}), {})))));
}

// "(" name { "," name } ")" with simple names only, each followed by "," or ")": a select, a member, a
// named or braced port or an empty one is read by the generic body. After the last name the select and
// the list refuse at ")".
PResult<ListOfPorts> list_of_ports_fast(Span s) {
  PResult<Symbol> open = symbol(s, "(");
  if (!open.ok()) return list_of_ports_generic(s);
  PResult<Identifier> first = simple_identifier_token(open.rest());
  if (!first.ok()) return list_of_ports_generic(s);
  Span cur = first.rest();
  Vec<Tuple<Symbol, Port>> rest;
  while (cur.rest.starts_with(',')) {
    PResult<Symbol> comma = symbol(cur, ",");
    if (!comma.ok()) return list_of_ports_generic(s);
    PResult<Identifier> name = simple_identifier_token(comma.rest());
    if (!name.ok()) return list_of_ports_generic(s);
    cur = name.rest();
    rest.push_back(Tuple<Symbol, Port>{comma.take_node(), plain_port(name.take_node())});
  }
  if (!cur.rest.starts_with(')')) return list_of_ports_generic(s);
  PResult<Symbol> close = symbol(cur, ")");
  if (!close.ok()) return list_of_ports_generic(s);
  note_refusal(cur, TriedItem::symbol(","));
  return PResult<ListOfPorts>(
      close.rest(), ListOfPorts(Paren<List<Symbol, Port>>{
                        open.take_node(), List<Symbol, Port>{plain_port(first.take_node()), std::move(rest)},
                        close.take_node()}));
}

// Whether a name that is not reserved stands after the "(" at the start of t, past blanks: an ANSI list,
// whose first port begins with a direction or a type word, goes to the generic body at once.
bool name_after_paren(std::string_view t) {
  size_t i = 1;
  while (i < t.size() && is_blank(t[i])) ++i;
  if (i >= t.size() || !is_word_start(t[i])) return false;
  const std::string_view word = leading_word(t.substr(i));
  return word.empty() || !is_keyword(word);
}

}  // namespace

OSTREL_RULE(ListOfPorts, list_of_ports, FirstSet("(")) {
  if (!name_after_paren(s.rest)) return list_of_ports_generic(s);
  return with_fast_path<ListOfPorts>("list_of_ports", s, &list_of_ports_fast, &list_of_ports_generic);
}

// port ::= [ port_expression ] | . port_identifier ( [ port_expression ] )
// The named form first; where it fails the port is read again, possibly empty, at the same place.
OSTREL_RULE(Port, port) {
  Choice<Port> c(s);
  if (c.alt_union(&port_named)) return c.done();
  if (c.alt_union(&port_non_named)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(Port, PortNamed, port_named, FirstSet(".")) {
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  OSTREL_TRY(expr, paren(s, &optional_port_expression));
  return ok(s, PortNamed(std::move(dot), std::move(id), std::move(expr)));
}

// Guarded, though nothing inside a port expression leads back here.
OSTREL_GUARDED_CASE_RULE(Port, PortNonNamed, port_non_named) {
  OSTREL_OPT(expr, &port_expression);
  return ok(s, PortNonNamed(std::move(expr)));
}

// port_expression ::= port_reference | { port_reference { , port_reference } }
OSTREL_RULE(PortExpression, port_expression, kFirstIdentifier | FirstSet("{")) {
  using U = PortExpression;
  Choice<U> c(s);
  if (c.alt<U::PortReference>(&port_reference)) return c.done();
  if (c.alt_union(&port_expression_named)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(PortExpression, PortExpressionBrace, port_expression_named, FirstSet("{")) {
  OSTREL_TRY(refs, brace(s, comma_list(&port_reference)));
  return ok(s, PortExpressionBrace(std::move(refs)));
}

// port_reference ::= port_identifier constant_select
OSTREL_RULE(PortReference, port_reference, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  OSTREL_TRY(select, constant_select(s));
  return ok(s, PortReference(std::move(id), std::move(select)));
}

// ---------------------------------------------------------------------------------------------------
// ANSI port declarations

// list_of_port_declarations ::= ( [ { attribute_instance } ansi_port_declaration
//   { , { attribute_instance } ansi_port_declaration } ] )
OSTREL_RULE(ListOfPortDeclarations, list_of_port_declarations, FirstSet("(")) {
  OSTREL_TRY(ports, paren(s, &optional_ansi_ports));
  return ok(s, ListOfPortDeclarations(std::move(ports)));
}

// ansi_port_declaration ::= [ net_port_header | interface_port_header ] port_identifier
//     { unpacked_dimension } [ = constant_expression ]
//   | [ variable_port_header ] port_identifier { variable_dimension } [ = constant_expression ]
//   | [ port_direction ] . port_identifier ( [ expression ] )
// The net form takes every port with a direction (but "var" or "." after it), a net or built-in type, or
// a name before the port name, which it reads as an interface. The variable form then takes what starts
// with "var", a bare name, and a type that starts with a name but does not end with it (pkg::T a). A
// header once matched is never given up: a port does not inherit the type of the one before it. The
// net form is refused where a "[" follows its unpacked dimensions: a queue, unsized or associative
// dimension is the variable form's (input int q [$]).
OSTREL_RULE(AnsiPortDeclaration, ansi_port_declaration, kFirstAnsiPort) {
  Choice<AnsiPortDeclaration> c(s);
  if (c.alt_union(not_followed_by(&ansi_port_declaration_net, sym("[")))) return c.done();
  if (c.alt_union(&ansi_port_declaration_port)) return c.done();
  if (c.alt_union(&ansi_port_declaration_paren)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(AnsiPortDeclaration, AnsiPortDeclarationNet, ansi_port_declaration_net,
                 kFirstDataTypeOrImplicit) {
  OSTREL_OPT(header, &net_port_header_or_interface_port_header);
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  OSTREL_MANY(dims, &unpacked_dimension);
  OSTREL_OPT(value, equals_value(&constant_expression));
  return ok(s, AnsiPortDeclarationNet(std::move(header), std::move(id), std::move(dims), std::move(value)));
}

// The variable form, under the memo key of the standard's name for it.
OSTREL_CASE_RULE(AnsiPortDeclaration, AnsiPortDeclarationVariable, ansi_port_declaration_port,
                 kFirstDataType) {
  OSTREL_OPT(header, &variable_port_header);
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  OSTREL_MANY(dims, &variable_dimension);
  OSTREL_OPT(value, equals_value(&constant_expression));
  return ok(s,
            AnsiPortDeclarationVariable(std::move(header), std::move(id), std::move(dims), std::move(value)));
}

OSTREL_CASE_RULE(AnsiPortDeclaration, AnsiPortDeclarationParen, ansi_port_declaration_paren,
                 FirstSet(".ior")) {
  OSTREL_OPT(direction, &port_direction);
  OSTREL_TRY(dot, symbol(s, "."));
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  OSTREL_TRY(expr, paren(s, &optional_expression));
  return ok(s,
            AnsiPortDeclarationParen(std::move(direction), std::move(dot), std::move(id), std::move(expr)));
}

// ---------------------------------------------------------------------------------------------------
// Port headers and directions

// net_port_header | interface_port_header
// The interface header first: a name that is not reserved is an interface, whatever follows it.
namespace {

PResult<NetPortHeaderOrInterfacePortHeader> port_header_generic(Span s) {
  using U = NetPortHeaderOrInterfacePortHeader;
  Choice<U> c(s);
  if (c.alt<U::InterfacePortHeader>(&interface_port_header)) return c.done();
  if (c.alt<U::NetPortHeader>(&net_port_header)) return c.done();
  return c.fail();
}

// A header that begins with a reserved word other than "interface" (a direction, a type word): the
// interface header needs a name or "interface" and fails there, refusing the name, so the net header is
// the result where it reads one.
PResult<NetPortHeaderOrInterfacePortHeader> port_header_fast(Span s) {
  using U = NetPortHeaderOrInterfacePortHeader;
  const std::string_view word = leading_keyword(s);
  if (word.empty() || word == "interface") return port_header_generic(s);
  PResult<NetPortHeader> header = net_port_header(s);
  if (!header.ok()) return header.recoverable() ? port_header_generic(s) : header.take_failure();
  note_refusal(s, TriedItem::token(kIdentifierToken));
  return ok(header.rest(), U(U::NetPortHeader{}, header.take_node()));
}

}  // namespace

OSTREL_RULE(NetPortHeaderOrInterfacePortHeader, net_port_header_or_interface_port_header,
            kFirstDataTypeOrImplicit) {
  return with_fast_path<NetPortHeaderOrInterfacePortHeader>("net_port_header_or_interface_port_header", s,
                                                            &port_header_fast, &port_header_generic);
}

// net_port_header ::= [ port_direction ] net_port_type
OSTREL_RULE(NetPortHeader, net_port_header, kFirstDataTypeOrImplicit) {
  OSTREL_OPT(direction, &port_direction);
  OSTREL_TRY(type, net_port_type(s));
  return ok(s, NetPortHeader(std::move(direction), std::move(type)));
}

// variable_port_header ::= [ port_direction ] variable_port_type
OSTREL_RULE(VariablePortHeader, variable_port_header, kFirstDataType) {
  OSTREL_OPT(direction, &port_direction);
  OSTREL_TRY(type, variable_port_type(s));
  return ok(s, VariablePortHeader(std::move(direction), std::move(type)));
}

// interface_port_header ::= interface_identifier [ . modport_identifier ] | interface [ . modport_identifier
// ] The name first, so that "interface" reaches its own form only where it is reserved.
OSTREL_RULE(InterfacePortHeader, interface_port_header, kFirstIdentifier) {
  Choice<InterfacePortHeader> c(s);
  if (c.alt_union(&interface_port_header_identifier)) return c.done();
  if (c.alt_union(&interface_port_header_interface)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(InterfacePortHeader, InterfacePortHeaderIdentifier, interface_port_header_identifier,
                 kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<InterfaceIdentifier>(s));
  OSTREL_OPT(modport, &modport_part);
  return ok(s, InterfacePortHeaderIdentifier(std::move(id), std::move(modport)));
}

OSTREL_CASE_RULE(InterfacePortHeader, InterfacePortHeaderInterface, interface_port_header_interface,
                 FirstSet("i")) {
  OSTREL_TRY(kw_interface, keyword(s, "interface"));
  OSTREL_OPT(modport, &modport_part);
  return ok(s, InterfacePortHeaderInterface(std::move(kw_interface), std::move(modport)));
}

// port_direction ::= input | output | inout | ref
OSTREL_RULE(PortDirection, port_direction, FirstSet("ior")) {
  return one_of_keywords<PortDirection>(s, "input", "output", "inout", "ref");
}

// ---------------------------------------------------------------------------------------------------
// Port declarations of non-ANSI bodies

// port_declaration ::= { attribute_instance } inout_declaration | { attribute_instance } input_declaration
//   | { attribute_instance } output_declaration | { attribute_instance } ref_declaration
//   | { attribute_instance } interface_port_declaration
// Each form reads the attributes again. The interface form comes last and takes any two names in a
// row, a user type and a variable included. The ";" after the declaration is the item's.
namespace {

PResult<PortDeclaration> port_declaration_generic(Span s) {
  Choice<PortDeclaration> c(s);
  if (c.alt_union(&port_declaration_inout)) return c.done();
  if (c.alt_union(&port_declaration_input)) return c.done();
  if (c.alt_union(&port_declaration_output)) return c.done();
  if (c.alt_union(&port_declaration_ref)) return c.done();
  if (c.alt_union(&port_declaration_interface)) return c.done();
  return c.fail();
}

template <class Name>
using DimensionedNames = List<Symbol, Tuple<Name, Vec<UnpackedDimension>>>;

// Simple names separated by ",", from s, as list_of_port_identifiers and list_of_interface_identifiers
// read them where no "[" follows a name: no dimensions, and the list ends before any text but ",".
// Empty where a "[" follows a name or a "," no simple name, or, with `separated_first`, where neither ","
// nor ";" follows the first name: the generic body reads those.
template <class Name>
[[gnu::noinline]] Opt<PResult<DimensionedNames<Name>>> undimensioned_names(Span s, bool separated_first) {
  using Item = Tuple<Name, Vec<UnpackedDimension>>;
  PResult<Identifier> first = simple_identifier_token(s);
  if (!first.ok()) return {};
  Span cur = first.rest();
  if (separated_first && !cur.rest.starts_with(',') && !cur.rest.starts_with(';')) return {};
  Vec<Tuple<Symbol, Item>> rest;
  while (cur.rest.starts_with(',')) {
    PResult<Symbol> comma = symbol(cur, ",");
    if (!comma.ok()) return {};
    PResult<Identifier> name = simple_identifier_token(comma.rest());
    if (!name.ok()) return {};
    cur = name.rest();
    rest.push_back(Tuple<Symbol, Item>{comma.take_node(), Item{Name(name.take_node()), {}}});
  }
  if (cur.rest.starts_with('[')) return {};
  return PResult<DimensionedNames<Name>>(
      cur, DimensionedNames<Name>{Item{Name(first.take_node()), {}}, std::move(rest)});
}

// The net port type after a direction where it is an optional net type word, then packed dimensions, a
// data type that begins with "reg", "logic" or "bit", or nothing: the data type form of the type is tried
// first and fails at "[" but takes the type word; the implicit form reads the dimensions. `empty` is set
// where the type is empty, its data type form then reading the first name. Empty elsewhere, a failure
// where a part's is unrecoverable.
[[gnu::noinline]] Opt<PResult<NetPortType>> plain_net_port_type(Span t, bool& empty) {
  static constexpr std::string_view kNetTypeWords[] = {"wire",  "tri",    "wand",    "wor",
                                                       "uwire", "tri0",   "tri1",    "triand",
                                                       "trior", "trireg", "supply0", "supply1"};
  using T = NetPortType;
  Opt<NetType> net;
  std::string_view word = leading_keyword(t);
  if (is_one_of(word, kNetTypeWords)) {
    PResult<NetType> n = net_type(t);
    if (!n.ok()) return n.recoverable() ? Opt<PResult<T>>() : Opt<PResult<T>>(PResult<T>(n.take_failure()));
    t = n.rest();
    net.emplace(n.take_node());
    word = leading_keyword(t);
  }
  empty = false;
  if (word == "reg" || word == "logic" || word == "bit") {
    PResult<DataType> type = data_type(t);
    if (!type.ok())
      return type.recoverable() ? Opt<PResult<T>>() : Opt<PResult<T>>(PResult<T>(type.take_failure()));
    return PResult<T>(type.rest(),
                      T(T::NetPortTypeDataType{},
                        NetPortTypeDataType(std::move(net), DataTypeOrImplicit(DataTypeOrImplicit::DataType{},
                                                                               type.take_node()))));
  }
  if (!word.empty()) return {};
  Vec<PackedDimension> dims;
  while (t.rest.starts_with('[')) {
    PResult<PackedDimension> dim = packed_dimension(t);
    if (!dim.ok())
      return dim.recoverable() ? Opt<PResult<T>>() : Opt<PResult<T>>(PResult<T>(dim.take_failure()));
    t = dim.rest();
    dims.push_back(dim.take_node());
  }
  empty = dims.empty();
  return PResult<T>(
      t, T(T::NetPortTypeDataType{},
           NetPortTypeDataType(std::move(net), DataTypeOrImplicit(DataTypeOrImplicit::ImplicitDataType{},
                                                                  ImplicitDataType({}, std::move(dims))))));
}

// "input", "output" or "inout" at s, the type plain_net_port_type reads, then simple names, the first
// followed by "," or ";" where the type is empty, and no "=" after them: the net form of each direction,
// whose type takes what its data type or implicit form takes and which then needs a name, is the first form
// to match; the forms before it fail at the direction word. Empty elsewhere.
[[gnu::noinline]] Opt<PResult<PortDeclaration>> direction_port_declaration(Span s, std::string_view word) {
  using U = PortDeclaration;
  PResult<Keyword> kw = keyword(s, word);
  if (!kw.ok()) return {};
  // Most declarations have no type: the names follow the direction.
  const Span after = kw.rest();
  bool empty_type = true;
  Opt<PResult<NetPortType>> type_result;
  if (after.rest.starts_with('[') || !leading_keyword(after).empty()) {
    type_result = plain_net_port_type(after, empty_type);
    if (!type_result) return {};
    if (!type_result->ok()) return PResult<U>(type_result->take_failure());
  }
  Opt<PResult<DimensionedNames<PortIdentifier>>> names =
      undimensioned_names<PortIdentifier>(type_result ? type_result->rest() : after, empty_type);
  // An "=" after the names refuses the net form: the value is the variable form's.
  if (!names || names->rest().rest.starts_with('=')) return {};
  const Span rest = names->rest();
  NetPortType type =
      type_result
          ? type_result->take_node()
          : NetPortType(NetPortType::NetPortTypeDataType{},
                        NetPortTypeDataType({}, DataTypeOrImplicit(DataTypeOrImplicit::ImplicitDataType{},
                                                                   ImplicitDataType({}, {}))));
  ListOfPortIdentifiers ports(names->take_node());
  if (word == "input") {
    return PResult<U>(
        rest, U(U::PortDeclarationInput{},
                PortDeclarationInput({}, InputDeclaration(InputDeclaration::InputDeclarationNet{},
                                                          InputDeclarationNet(kw.take_node(), std::move(type),
                                                                              std::move(ports))))));
  }
  if (word == "output") {
    return PResult<U>(rest, U(U::PortDeclarationOutput{},
                              PortDeclarationOutput(
                                  {}, OutputDeclaration(OutputDeclaration::OutputDeclarationNet{},
                                                        OutputDeclarationNet(kw.take_node(), std::move(type),
                                                                             std::move(ports))))));
  }
  return PResult<U>(
      rest, U(U::PortDeclarationInout{},
              PortDeclarationInout({}, InoutDeclaration(kw.take_node(), std::move(type), std::move(ports)))));
}

// A simple name, not followed by ".", then simple names: the interface form, which the forms before it
// refuse at the name; it takes any two names in a row. Where no name can start after the first one (the
// parameters or ports of an instance), its list of names is refused there, and so is the declaration.
// Empty elsewhere.
[[gnu::noinline]] Opt<PResult<PortDeclaration>> interface_port_declaration_shape(Span s) {
  using U = PortDeclaration;
  PResult<Identifier> id = simple_identifier_token(s);
  if (!id.ok() || id.rest().rest.starts_with('.')) return {};
  if (!kFirstIdentifier.admits(id.rest())) {
    note_refusal(id.rest(), TriedItem::token(kIdentifierToken));
    return PResult<U>(fail(id.rest(), EntryKind::NoAlternative));
  }
  Opt<PResult<DimensionedNames<InterfaceIdentifier>>> names =
      undimensioned_names<InterfaceIdentifier>(id.rest(), false);
  if (!names) return {};
  const Span rest = names->rest();
  return PResult<U>(rest,
                    U(U::PortDeclarationInterface{},
                      PortDeclarationInterface(
                          {}, InterfacePortDeclaration(InterfaceIdentifier(id.take_node()), {},
                                                       ListOfInterfaceIdentifiers(names->take_node())))));
}

// After the last name the dimensions and the list refuse the next token.
PResult<PortDeclaration> port_declaration_fast(Span s) {
  const std::string_view word = leading_keyword(s);
  Opt<PResult<PortDeclaration>> decl =
      word.empty() ? interface_port_declaration_shape(s) : direction_port_declaration(s, word);
  if (!decl) return port_declaration_generic(s);
  if (decl->ok()) note_refusal(decl->rest(), TriedItem::symbol(","));
  return std::move(*decl);
}

// A reserved word but a direction: the direction forms fail at it, and the interface form's name
// refuses it.
bool refused_word(std::string_view word) {
  return !word.empty() && word != "input" && word != "output" && word != "inout" && word != "ref";
}

}  // namespace

OSTREL_RULE(PortDeclaration, port_declaration, kFirstPortDeclaration) {
  const std::string_view word = leading_keyword(s);
  if (refused_word(word)) {
    return with_fast_path<PortDeclaration>(
        "port_declaration", s,
        [n = word.size()](Span at) -> PResult<PortDeclaration> { return reserved_word_refusal(at, n); },
        &port_declaration_generic);
  }
  if (word.empty() ? s.rest.starts_with('(') : word == "ref") return port_declaration_generic(s);
  return with_fast_path<PortDeclaration>("port_declaration", s, &port_declaration_fast,
                                         &port_declaration_generic);
}

OSTREL_CASE_RULE(PortDeclaration, PortDeclarationInout, port_declaration_inout, FirstSet("(i")) {
  return attributed_declaration<PortDeclarationInout>(s, &inout_declaration);
}

OSTREL_CASE_RULE(PortDeclaration, PortDeclarationInput, port_declaration_input, FirstSet("(i")) {
  return attributed_declaration<PortDeclarationInput>(s, &input_declaration);
}

OSTREL_CASE_RULE(PortDeclaration, PortDeclarationOutput, port_declaration_output, FirstSet("(o")) {
  return attributed_declaration<PortDeclarationOutput>(s, &output_declaration);
}

OSTREL_CASE_RULE(PortDeclaration, PortDeclarationRef, port_declaration_ref, FirstSet("(r")) {
  return attributed_declaration<PortDeclarationRef>(s, &ref_declaration);
}

OSTREL_CASE_RULE(PortDeclaration, PortDeclarationInterface, port_declaration_interface,
                 kFirstPortDeclaration) {
  return attributed_declaration<PortDeclarationInterface>(s, &interface_port_declaration);
}

}  // namespace ostrel::parser
