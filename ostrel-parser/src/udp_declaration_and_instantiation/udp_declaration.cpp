// The declaration of a user-defined primitive: its five forms and its two headers.
//
// No text is accepted by two forms: the non-ANSI port list starts with a name, the ANSI one with
// "output" or attributes, the extern forms with "extern", the wildcard with ".*".
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// Where a form can start: its attributes, "primitive" or "extern".
constexpr FirstSet kFirstUdpHeader = FirstSet("(p");

// { attribute_instance } primitive udp_identifier ( ports ) ; as the header R.
template <class R, class F>
PResult<R> udp_header(Span s, F ports) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(primitive, keyword(s, "primitive"));
  OSTREL_TRY(id, identifier_as<UdpIdentifier>(s));
  OSTREL_TRY(list, paren(s, ports));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, R(std::move(attrs), std::move(primitive), std::move(id), std::move(list), std::move(semi)));
}

// udp_header without attributes and with a simple name: the tokens it reads, without the memo entries of
// the name, and the port list read by `ports` as there, its failure and that of the ";" passed up as
// they are. No attribute starts at "primitive". Elsewhere udp_header reads the header.
template <class R, class F>
PResult<R> udp_header_fast(Span s, F ports) {
  PResult<Keyword> primitive = keyword(s, "primitive");
  if (!primitive.ok()) return udp_header<R>(s, ports);
  PResult<Identifier> id = simple_identifier_token(primitive.rest());
  if (!id.ok()) return udp_header<R>(s, ports);
  auto list = paren(id.rest(), ports);
  if (!list.ok()) return list.take_failure();
  PResult<Symbol> semi = symbol(list.rest(), ";");
  if (!semi.ok()) return semi.take_failure();
  const Span rest = semi.rest();
  note_refusal(rest, TriedItem::token(kIdentifierToken));
  return PResult<R>(rest, R(Vec<AttributeInstance>{}, primitive.take_node(), UdpIdentifier(id.take_node()),
                            list.take_node(), semi.take_node()));
}

// A header at s, by the fast path where "primitive" begins it.
template <class R, auto ports>
PResult<R> udp_header_at(const char* rule, Span s) {
  auto generic = [](Span s) { return udp_header<R>(s, ports); };
  if (!s.rest.starts_with("primitive")) return generic(s);
  return with_fast_path<R>(
      rule, s, [](Span s) { return udp_header_fast<R>(s, ports); }, generic);
}

// udp_body endprimitive [ : udp_identifier ]: the end of the forms with a body, as the record R after
// the parts already read. A ":" without a name after it is no label and is left. Kept out of the rule
// bodies, whose frames it would make too large for deep nesting.
template <class R, class... Head>
[[gnu::noinline]] PResult<R> udp_ending(Span s, Head... head) {
  OSTREL_TRY(body, udp_body(s));
  OSTREL_TRY(endprimitive, keyword(s, "endprimitive"));
  OSTREL_OPT(label, colon_label(&identifier_as<UdpIdentifier>));
  return ok(s, R(std::move(head)..., std::move(body), std::move(endprimitive), std::move(label)));
}

}  // namespace

// udp_declaration ::= udp_nonansi_declaration udp_port_declaration { udp_port_declaration } udp_body
//                       endprimitive [ : udp_identifier ]
//   | udp_ansi_declaration udp_body endprimitive [ : udp_identifier ]
//   | extern udp_nonansi_declaration
//   | extern udp_ansi_declaration
//   | { attribute_instance } primitive udp_identifier ( .* ) ; { udp_port_declaration } udp_body
//       endprimitive [ : udp_identifier ]
OSTREL_RULE(UdpDeclaration, udp_declaration, FirstSet("(pe")) {
  Choice<UdpDeclaration> c(s);
  if (c.alt_union(&udp_declaration_nonansi)) return c.done();
  if (c.alt_union(&udp_declaration_ansi)) return c.done();
  if (c.alt_union(&udp_declaration_extern_nonansi)) return c.done();
  if (c.alt_union(&udp_declaration_extern_ansi)) return c.done();
  if (c.alt_union(&udp_declaration_wildcard)) return c.done();
  return c.fail();
}

// The non-ANSI form declares at least one port before its table.
OSTREL_CASE_RULE(UdpDeclaration, UdpDeclarationNonansi, udp_declaration_nonansi, kFirstUdpHeader) {
  OSTREL_TRY(header, udp_nonansi_declaration(s));
  OSTREL_TRY(first, udp_port_declaration(s));
  OSTREL_MANY(ports, &udp_port_declaration);
  return udp_ending<UdpDeclarationNonansi>(s, std::move(header), std::move(first), std::move(ports));
}

OSTREL_CASE_RULE(UdpDeclaration, UdpDeclarationAnsi, udp_declaration_ansi, kFirstUdpHeader) {
  OSTREL_TRY(header, udp_ansi_declaration(s));
  return udp_ending<UdpDeclarationAnsi>(s, std::move(header));
}

// The extern forms end at the header's ";"; their attributes stand after "extern".
OSTREL_CASE_RULE(UdpDeclaration, UdpDeclarationExternNonansi, udp_declaration_extern_nonansi, FirstSet("e")) {
  OSTREL_TRY(extern_keyword, keyword(s, "extern"));
  OSTREL_TRY(header, udp_nonansi_declaration(s));
  return ok(s, UdpDeclarationExternNonansi(std::move(extern_keyword), std::move(header)));
}

OSTREL_CASE_RULE(UdpDeclaration, UdpDeclarationExternAnsi, udp_declaration_extern_ansi, FirstSet("e")) {
  OSTREL_TRY(extern_keyword, keyword(s, "extern"));
  OSTREL_TRY(header, udp_ansi_declaration(s));
  return ok(s, UdpDeclarationExternAnsi(std::move(extern_keyword), std::move(header)));
}

// ".*" is one token: no blank between its two characters.
OSTREL_CASE_RULE(UdpDeclaration, UdpDeclarationWildcard, udp_declaration_wildcard, kFirstUdpHeader) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(primitive, keyword(s, "primitive"));
  OSTREL_TRY(id, identifier_as<UdpIdentifier>(s));
  OSTREL_TRY(ports, paren(s, sym(".*")));
  OSTREL_TRY(semi, symbol(s, ";"));
  OSTREL_MANY(declarations, &udp_port_declaration);
  return udp_ending<UdpDeclarationWildcard>(s, std::move(attrs), std::move(primitive), std::move(id),
                                            std::move(ports), std::move(semi), std::move(declarations));
}

// udp_nonansi_declaration ::= { attribute_instance } primitive udp_identifier ( udp_port_list ) ;
OSTREL_RULE(UdpNonansiDeclaration, udp_nonansi_declaration, kFirstUdpHeader) {
  return udp_header_at<UdpNonansiDeclaration, &udp_port_list>("udp_nonansi_declaration", s);
}

// udp_ansi_declaration ::= { attribute_instance } primitive udp_identifier ( udp_declaration_port_list ) ;
OSTREL_RULE(UdpAnsiDeclaration, udp_ansi_declaration, kFirstUdpHeader) {
  return udp_header_at<UdpAnsiDeclaration, &udp_declaration_port_list>("udp_ansi_declaration", s);
}

}  // namespace ostrel::parser
