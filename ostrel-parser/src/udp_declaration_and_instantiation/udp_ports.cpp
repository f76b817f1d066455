// The ports of a user-defined primitive: the port lists of its two headers and its port declarations.
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// Whether no identifier can start at s: the end of the text, a reserved word, or ")" or ";".
bool no_name_starts(const Span& s) {
  return s.rest.empty() || s.rest[0] == ')' || s.rest[0] == ';' || !leading_keyword(s).empty();
}

// The names of list(s, ",", &identifier_as<Name>) where each is a simple name: as that list reads them,
// a "," where no name can start after it is left unread (the name fails there). Empty where another
// text follows a "," (an escaped name, a directive) or the first name is no simple one: the caller's
// generic body reads those.
template <class Name>
Opt<PResult<List<Symbol, Name>>> simple_names(Span s) {
  PResult<Identifier> first = simple_identifier_token(s);
  if (!first.ok()) return {};
  Span cur = first.rest();
  Vec<Tuple<Symbol, Name>> rest;
  while (cur.rest.starts_with(',')) {
    PResult<Symbol> comma = symbol(cur, ",");
    if (!comma.ok()) return {};
    PResult<Identifier> name = simple_identifier_token(comma.rest());
    if (!name.ok()) {
      if (!no_name_starts(comma.rest())) return {};
      break;
    }
    cur = name.rest();
    rest.push_back(Tuple<Symbol, Name>{comma.take_node(), Name(name.take_node())});
  }
  return PResult<List<Symbol, Name>>(cur, List<Symbol, Name>{Name(first.take_node()), std::move(rest)});
}

PResult<UdpPortList> udp_port_list_generic(Span s) {
  OSTREL_TRY(output, identifier_as<OutputPortIdentifier>(s));
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(inputs, list(s, ",", &identifier_as<InputPortIdentifier>));
  return ok(s, UdpPortList(std::move(output), std::move(comma), std::move(inputs)));
}

// Simple names only: the tokens the generic body reads, without the memo entries of each name. A list
// that meets another text is read by the generic body.
PResult<UdpPortList> udp_port_list_fast(Span s) {
  PResult<Identifier> output = simple_identifier_token(s);
  if (!output.ok()) return udp_port_list_generic(s);
  PResult<Symbol> comma = symbol(output.rest(), ",");
  if (!comma.ok()) return udp_port_list_generic(s);
  Opt<PResult<List<Symbol, InputPortIdentifier>>> inputs = simple_names<InputPortIdentifier>(comma.rest());
  if (!inputs || !inputs->ok()) return udp_port_list_generic(s);
  const Span rest = inputs->rest();
  note_refusal(rest, TriedItem::symbol(","));
  return PResult<UdpPortList>(
      rest, UdpPortList(OutputPortIdentifier(output.take_node()), comma.take_node(), inputs->take_node()));
}

}  // namespace

// udp_port_list ::= output_port_identifier , input_port_identifier { , input_port_identifier }
OSTREL_RULE(UdpPortList, udp_port_list, kFirstIdentifier) {
  return with_fast_path<UdpPortList>("udp_port_list", s, &udp_port_list_fast, &udp_port_list_generic);
}

// udp_declaration_port_list ::= udp_output_declaration , udp_input_declaration { , udp_input_declaration }
// An input declaration's names stop before a "," that "input" follows, which then separates the next
// declaration.
namespace {

PResult<UdpDeclarationPortList> udp_declaration_port_list_generic(Span s) {
  OSTREL_TRY(output, udp_output_declaration(s));
  OSTREL_TRY(comma, symbol(s, ","));
  OSTREL_TRY(inputs, list(s, ",", &udp_input_declaration));
  return ok(s, UdpDeclarationPortList(std::move(output), std::move(comma), std::move(inputs)));
}

// The output declaration at s, after its "output" (kw), where it has no attributes and a simple name:
// "reg" is no name, so the plain form fails at it and the reg form reads the rest, its value by
// constant_expression; elsewhere the plain form is the first to match. Empty where another text
// stands (the generic body reads it), a failure where the value's is unrecoverable.
[[gnu::noinline]] Opt<PResult<UdpOutputDeclaration>> udp_output_shape(PResult<Keyword>& kw) {
  using O = UdpOutputDeclaration;
  const Span t = kw.rest();
  if (leading_keyword(t) != "reg") {
    PResult<Identifier> id = simple_identifier_token(t);
    if (!id.ok()) return {};
    return PResult<O>(id.rest(),
                      O(O::UdpOutputDeclarationNonreg{},
                        UdpOutputDeclarationNonreg({}, kw.take_node(), PortIdentifier(id.take_node()))));
  }
  PResult<Keyword> reg = keyword(t, "reg");
  if (!reg.ok()) return {};
  PResult<Identifier> id = simple_identifier_token(reg.rest());
  if (!id.ok()) return {};
  Span rest = id.rest();
  Opt<Tuple<Symbol, ConstantExpression>> value;
  if (rest.rest.starts_with('=')) {
    PResult<Symbol> eq = symbol(rest, "=");
    if (!eq.ok()) return {};
    PResult<ConstantExpression> v = constant_expression(eq.rest());
    if (!v.ok()) {
      if (v.recoverable()) return {};
      return PResult<O>(v.take_failure());
    }
    rest = v.rest();
    value.emplace(eq.take_node(), v.take_node());
  }
  return PResult<O>(rest, O(O::UdpOutputDeclarationReg{},
                            UdpOutputDeclarationReg({}, kw.take_node(), reg.take_node(),
                                                    PortIdentifier(id.take_node()), std::move(value))));
}

// The input declaration at s where it has no attributes and simple names (as udp_port_declaration_shape
// reads them); empty elsewhere.
Opt<PResult<UdpInputDeclaration>> udp_input_shape(Span s) {
  if (leading_keyword(s) != "input") return {};
  PResult<Keyword> kw = keyword(s, "input");
  if (!kw.ok()) return {};
  Opt<PResult<List<Symbol, PortIdentifier>>> ids = simple_names<PortIdentifier>(kw.rest());
  if (!ids || !ids->ok()) return {};
  return PResult<UdpInputDeclaration>(
      ids->rest(), UdpInputDeclaration({}, kw.take_node(), ListOfUdpPortIdentifiers(ids->take_node())));
}

// The list at s where it is "output" with the declaration udp_output_shape reads, then input
// declarations that udp_input_shape reads, each after a ","; the last one's names end where no "," or
// another text follows (the list and the names refuse the "," there). Elsewhere the generic body.
PResult<UdpDeclarationPortList> udp_declaration_port_list_fast(Span s) {
  PResult<Keyword> kw = keyword(s, "output");
  if (!kw.ok()) return udp_declaration_port_list_generic(s);
  Opt<PResult<UdpOutputDeclaration>> output = udp_output_shape(kw);
  if (!output) return udp_declaration_port_list_generic(s);
  if (!output->ok()) return output->take_failure();
  PResult<Symbol> comma = symbol(output->rest(), ",");
  if (!comma.ok()) return udp_declaration_port_list_generic(s);
  Opt<PResult<UdpInputDeclaration>> first = udp_input_shape(comma.rest());
  if (!first) return udp_declaration_port_list_generic(s);
  Span rest = first->rest();
  Vec<Tuple<Symbol, UdpInputDeclaration>> more;
  while (rest.rest.starts_with(',')) {
    PResult<Symbol> next_comma = symbol(rest, ",");
    if (!next_comma.ok()) return udp_declaration_port_list_generic(s);
    Opt<PResult<UdpInputDeclaration>> next = udp_input_shape(next_comma.rest());
    if (!next) return udp_declaration_port_list_generic(s);
    rest = next->rest();
    more.push_back(Tuple<Symbol, UdpInputDeclaration>{next_comma.take_node(), next->take_node()});
  }
  note_refusal(rest, TriedItem::symbol(","));
  return PResult<UdpDeclarationPortList>(
      rest, UdpDeclarationPortList(output->take_node(), comma.take_node(),
                                   List<Symbol, UdpInputDeclaration>{first->take_node(), std::move(more)}));
}

}  // namespace

OSTREL_RULE(UdpDeclarationPortList, udp_declaration_port_list, FirstSet("(o")) {
  if (!s.rest.starts_with("output")) return udp_declaration_port_list_generic(s);
  return with_fast_path<UdpDeclarationPortList>(
      "udp_declaration_port_list", s, &udp_declaration_port_list_fast, &udp_declaration_port_list_generic);
}

// udp_port_declaration ::= udp_output_declaration ; | udp_input_declaration ; | udp_reg_declaration ;
namespace {

PResult<UdpPortDeclaration> udp_port_declaration_generic(Span s) {
  using U = UdpPortDeclaration;
  Choice<U> c(s);
  if (c.alt<U::Output>([](Span s) { return sequence(s, &udp_output_declaration, sym(";")); }))
    return c.done();
  if (c.alt<U::Input>([](Span s) { return sequence(s, &udp_input_declaration, sym(";")); })) return c.done();
  if (c.alt<U::Reg>([](Span s) { return sequence(s, &udp_reg_declaration, sym(";")); })) return c.done();
  return c.fail();
}

// The declaration at s where it has no attributes and is "input" with simple names, "output" or "reg"
// with one simple name, then ";". The word is reserved and begins one form only, and the forms before it
// fail at the word; "output" and a name is the output's plain form, the first of its two. Empty
// elsewhere.
[[gnu::noinline]] Opt<PResult<UdpPortDeclaration>> udp_port_declaration_shape(Span s) {
  using U = UdpPortDeclaration;
  const std::string_view word = leading_keyword(s);
  if (word != "input" && word != "output" && word != "reg") return {};
  PResult<Keyword> kw = keyword(s, word);
  if (!kw.ok()) return {};
  if (word == "input") {
    Opt<PResult<List<Symbol, PortIdentifier>>> ids = simple_names<PortIdentifier>(kw.rest());
    if (!ids || !ids->ok()) return {};
    PResult<Symbol> semi = symbol(ids->rest(), ";");
    if (!semi.ok()) return {};
    return PResult<U>(
        semi.rest(),
        U(U::Input{}, Tuple<UdpInputDeclaration, Symbol>{
                          UdpInputDeclaration({}, kw.take_node(), ListOfUdpPortIdentifiers(ids->take_node())),
                          semi.take_node()}));
  }
  PResult<Identifier> id = simple_identifier_token(kw.rest());
  if (!id.ok()) return {};
  PResult<Symbol> semi = symbol(id.rest(), ";");
  if (!semi.ok()) return {};
  if (word == "reg") {
    return PResult<U>(
        semi.rest(),
        U(U::Reg{},
          Tuple<UdpRegDeclaration, Symbol>{
              UdpRegDeclaration({}, kw.take_node(), VariableIdentifier(id.take_node())), semi.take_node()}));
  }
  using O = UdpOutputDeclaration;
  return PResult<U>(
      semi.rest(),
      U(U::Output{},
        Tuple<O, Symbol>{O(O::UdpOutputDeclarationNonreg{},
                           UdpOutputDeclarationNonreg({}, kw.take_node(), PortIdentifier(id.take_node()))),
                         semi.take_node()}));
}

PResult<UdpPortDeclaration> udp_port_declaration_fast(Span s) {
  Opt<PResult<UdpPortDeclaration>> decl = udp_port_declaration_shape(s);
  if (!decl) return udp_port_declaration_generic(s);
  note_refusal(decl->rest(), TriedItem::token(kIdentifierToken));
  return std::move(*decl);
}

}  // namespace

OSTREL_RULE(UdpPortDeclaration, udp_port_declaration, FirstSet("(oir")) {
  return with_fast_path<UdpPortDeclaration>("udp_port_declaration", s, &udp_port_declaration_fast,
                                            &udp_port_declaration_generic);
}

// udp_output_declaration ::= { attribute_instance } output port_identifier
//                          | { attribute_instance } output reg port_identifier [ = constant_expression ]
// The plain form comes first; "reg" is no name, so it fails there and the reg form reads the rest.
OSTREL_RULE(UdpOutputDeclaration, udp_output_declaration, FirstSet("(o")) {
  Choice<UdpOutputDeclaration> c(s);
  if (c.alt_union(&udp_output_declaration_nonreg)) return c.done();
  if (c.alt_union(&udp_output_declaration_reg)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(UdpOutputDeclaration, UdpOutputDeclarationNonreg, udp_output_declaration_nonreg,
                 FirstSet("(o")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(output, keyword(s, "output"));
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  return ok(s, UdpOutputDeclarationNonreg(std::move(attrs), std::move(output), std::move(id)));
}

OSTREL_CASE_RULE(UdpOutputDeclaration, UdpOutputDeclarationReg, udp_output_declaration_reg, FirstSet("(o")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(output, keyword(s, "output"));
  OSTREL_TRY(reg, keyword(s, "reg"));
  OSTREL_TRY(id, identifier_as<PortIdentifier>(s));
  OSTREL_OPT(value, equals_value(&constant_expression));
  return ok(s, UdpOutputDeclarationReg(std::move(attrs), std::move(output), std::move(reg), std::move(id),
                                       std::move(value)));
}

// udp_input_declaration ::= { attribute_instance } input list_of_udp_port_identifiers
OSTREL_RULE(UdpInputDeclaration, udp_input_declaration, FirstSet("(i")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(input, keyword(s, "input"));
  OSTREL_TRY(ids, list_of_udp_port_identifiers(s));
  return ok(s, UdpInputDeclaration(std::move(attrs), std::move(input), std::move(ids)));
}

// udp_reg_declaration ::= { attribute_instance } reg variable_identifier
OSTREL_RULE(UdpRegDeclaration, udp_reg_declaration, FirstSet("(r")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(reg, keyword(s, "reg"));
  OSTREL_TRY(id, variable_identifier(s));
  return ok(s, UdpRegDeclaration(std::move(attrs), std::move(reg), std::move(id)));
}

}  // namespace ostrel::parser
