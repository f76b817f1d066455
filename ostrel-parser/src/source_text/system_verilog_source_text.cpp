// Source text and design units: the root and its descriptions, module, interface and program
// declarations with their headers, checkers, classes, interface classes, packages and time-units
// declarations.
//
// Modules, interfaces and programs share one scheme of five forms, tried in the order non-ANSI, ANSI,
// wildcard, extern non-ANSI, extern ANSI, each over the unit's keyword, item rules and node types. A form
// is chosen by whether its parts match; the one look-ahead skips the non-ANSI form where its list of
// ports cannot begin (a direction after the "("), which the ANSI form then reads first.
#include <algorithm>
#include <string_view>

#include "framework/parser.hpp"
#include "framework/shapes.hpp"
#include "general/first_sets.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// The bytes a package item can start with: a keyword or a name, "$" of a "$unit::" scope, or the empty
// item ";".
constexpr FirstSet kFirstPackageItem = kFirstIdentifier | FirstSet("$;");
// A description: a package item, or the "(*" of attribute instances.
constexpr FirstSet kFirstDescription = kFirstPackageItem | FirstSet("(");
// A module, interface or program header, or a form that begins with one: attribute instances or the
// unit's keyword; the declaration adds the "extern" of the extern forms.
constexpr FirstSet kFirstModuleHeader = FirstSet("(m");
constexpr FirstSet kFirstModule = FirstSet("(me");
constexpr FirstSet kFirstInterfaceHeader = FirstSet("(i");
constexpr FirstSet kFirstInterface = FirstSet("(ie");
constexpr FirstSet kFirstProgramHeader = FirstSet("(p");
constexpr FirstSet kFirstProgram = FirstSet("(pe");

// ( .* ): the port part of a wildcard form; ".*" is one token, so "(. *)" is none.
PResult<Paren<Symbol>> wildcard_ports(Span s) { return paren(s, sym(".*")); }

// The port list of an ANSI header, which may be left out.
PResult<Opt<ListOfPortDeclarations>> optional_port_declarations(Span s) {
  return optional(s, &list_of_port_declarations);
}

// The header of a module, interface or program, H:
//   { attribute_instance } unit_keyword [ lifetime ] name { package_import_declaration }
//   [ parameter_port_list ] ports ;
// `ports` is list_of_ports in a non-ANSI header, optional_port_declarations in an ANSI one.
template <class H, class Name, class K, class P>
PResult<H> unit_header(Span s, K unit_keyword, P ports) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(kw_unit, unit_keyword(s));
  OSTREL_OPT(life, &lifetime);
  OSTREL_TRY(id, identifier_as<Name>(s));
  OSTREL_MANY(imports, &package_import_declaration);
  OSTREL_OPT(params, &parameter_port_list);
  OSTREL_TRY(port_list, ports(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, H(std::move(attrs), std::move(kw_unit), std::move(life), std::move(id), std::move(imports),
                 std::move(params), std::move(port_list), std::move(semi)));
}

// The non-ANSI and ANSI forms, R: header [ timeunits_declaration ] { item } end_keyword [ : name ]
// The item repetition drops the failure of the item that ends it, so a malformed item is reported where
// the end keyword was expected.
template <class R, class Name, class H, class I>
PResult<R> unit_body(Span s, H header, I item, const char* end) {
  OSTREL_TRY(head, boxed(header)(s));
  OSTREL_OPT(timeunits, &timeunits_declaration);
  OSTREL_MANY(items, recovery_point(item));
  OSTREL_TRY(kw_end, keyword(s, end));
  OSTREL_OPT(label, colon_label(&identifier_as<Name>));
  return ok(s,
            R(std::move(head), std::move(timeunits), std::move(items), std::move(kw_end), std::move(label)));
}

// The wildcard form, R:
//   { attribute_instance } unit_keyword [ lifetime ] name ( .* ) ; [ timeunits_declaration ] { item }
//   end_keyword [ : name ]
// The lifetime only where kLifetime says so (modules and interfaces; programs take none).
template <class R, class Name, bool kLifetime, class K, class I>
PResult<R> unit_wildcard(Span s, K unit_keyword, I item, const char* end) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(kw_unit, unit_keyword(s));
  Opt<Lifetime> life;
  if constexpr (kLifetime) {
    OSTREL_OPT(read, &lifetime);
    life = std::move(read);
  }
  OSTREL_TRY(id, identifier_as<Name>(s));
  OSTREL_TRY(ports, boxed(&wildcard_ports)(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  OSTREL_OPT(timeunits, &timeunits_declaration);
  OSTREL_MANY(items, recovery_point(item));
  OSTREL_TRY(kw_end, keyword(s, end));
  OSTREL_OPT(label, colon_label(&identifier_as<Name>));
  if constexpr (kLifetime) {
    return ok(
        s, R(std::move(attrs), std::move(kw_unit), std::move(life), std::move(id), std::move(ports),
             std::move(semi), std::move(timeunits), std::move(items), std::move(kw_end), std::move(label)));
  } else {
    return ok(s, R(std::move(attrs), std::move(kw_unit), std::move(id), std::move(ports), std::move(semi),
                   std::move(timeunits), std::move(items), std::move(kw_end), std::move(label)));
  }
}

// An extern form, R: extern header. Nothing follows the header's ";"; attributes stand after "extern".
template <class R, class H>
PResult<R> unit_extern(Span s, H header) {
  OSTREL_TRY(kw_extern, keyword(s, "extern"));
  OSTREL_TRY(head, boxed(header)(s));
  return ok(s, R(std::move(kw_extern), std::move(head)));
}

// The five forms of a unit's declaration U, in the order given, each a rule returning U.
template <class U, class... F>
PResult<U> unit_forms(Span s, F... forms) {
  Choice<U> c(s);
  if ((c.alt_union(forms) || ...)) return c.done();
  return c.fail();
}

// How far the parameter ports are scanned: past it the generic body decides.
constexpr size_t kHeaderScanLimit = 4096;

// The offset in t of the word after the unit keyword that t begins with (`unit`, or `other` where the
// unit has two) and the blanks after it, or npos where no unit keyword and word begin t.
size_t unit_word_end(std::string_view t, std::string_view unit, std::string_view other) {
  const auto begins = [&t](std::string_view w) {
    return !w.empty() && t.starts_with(w) && t.size() > w.size() && is_blank(t[w.size()]);
  };
  const size_t n = begins(unit) ? unit.size() : begins(other) ? other.size() : 0;
  if (n == 0) return std::string_view::npos;
  const size_t word = after_blanks(t, n);
  return word < t.size() && is_word_start(t[word]) ? word : std::string_view::npos;
}

// The offset in t, the text of a unit's declaration, of what follows the parts that both headers begin
// with, the unit keyword, a lifetime, a simple name, imports and parameter ports, found by their bytes
// from the word after the unit keyword at name_at (unit_word_end);
// or npos where the bytes leave a doubt: attributes, an escaped name, a comment, a string or a directive
// among them, or parameter ports longer than kHeaderScanLimit. Where the parts read as tokens, they end
// there: an import ends at its ";", and the parameter ports at the ")" that closes their "#(" (every
// bracket inside them closes). Where a part fails instead (a word that is not reserved where the unit
// keyword or the lifetime stands, a reserved word as the name), the header fails at it or before its list
// of ports; so no word needs the table of reserved words.
size_t header_lead_end(std::string_view t, size_t name_at) {
  size_t n = name_at;
  const auto word = [&t, &n] {
    const size_t b = n;
    while (n < t.size() && is_identifier_char(static_cast<unsigned char>(t[n]))) ++n;
    const std::string_view w = t.substr(b, n - b);
    while (n < t.size() && is_blank(t[n])) ++n;
    return w;
  };
  // A byte in the parts' text that may begin a comment, a string, an escaped name or a directive.
  const auto doubtful = [&t](size_t i) {
    return t[i] == '"' || t[i] == '\\' || t[i] == '`' ||
           (t[i] == '/' && i + 1 < t.size() && (t[i + 1] == '/' || t[i + 1] == '*'));
  };
  std::string_view w = word();
  if ((w == "automatic" || w == "static") && n < t.size() && is_word_start(t[n])) w = word();
  while (t.substr(n).starts_with("import") && leading_word(t.substr(n)) == "import") {
    for (;; ++n) {
      if (n == t.size() || doubtful(n)) return std::string_view::npos;
      if (t[n] == ';') break;
    }
    ++n;
    while (n < t.size() && is_blank(t[n])) ++n;
  }
  if (n < t.size() && t[n] == '#') {
    ++n;
    while (n < t.size() && is_blank(t[n])) ++n;
    if (n == t.size() || t[n] != '(') return std::string_view::npos;
    const size_t limit = std::min(t.size(), n + kHeaderScanLimit);
    for (size_t depth = 0;; ++n) {
      if (n == limit || doubtful(n)) return std::string_view::npos;
      if (t[n] == '(') ++depth;
      if (t[n] == ')' && --depth == 0) break;
    }
    ++n;
    while (n < t.size() && is_blank(t[n])) ++n;
  }
  return n;
}

// Whether the non-ANSI form of the unit at s fails at its list of ports. That list is "(" and ports,
// and a port begins with a name, ".", "{", "," or ")", never with a reserved word; so where ";" follows
// the header's first parts (header_lead_end), or "(" and a reserved word (a direction, a type) do, the
// list fails. A parse that collects or recovers takes the generic body.
bool nonansi_ports_fail(const Span& s, size_t name_at) {
  const ParserState& st = parser_state();
  if (st.recovery || st.furthest.collecting()) return false;
  const std::string_view t = s.rest;
  size_t n = header_lead_end(t, name_at);
  if (n >= t.size()) return false;
  if (t[n] == ';') return true;
  if (t[n] != '(') return false;
  return reserved_word_after_blanks(t, n + 1);
}

// Whether the reserved word "class" stands at offset n of t: an interface class declaration, which
// description tries after the interface declaration, begins "interface class".
bool class_word_at(std::string_view t, size_t n) {
  return t.substr(n).starts_with("class") && (t.size() == n + 5 || !is_identifier_char(t[n + 5]));
}

// The declaration of a unit at s: where the reserved word "class" follows the unit keyword in place of
// the name (class_word_at), the failure that every form meets there: the headers refuse it as their
// name, just after it, and the extern forms refuse the unit keyword at their first byte. Where the
// non-ANSI form fails at the list of ports (nonansi_ports_fail), the ANSI form, the next, is the result
// where it matches. Elsewhere, and where it fails, the forms are tried in order (generic).
template <class U>
PResult<U> unit_declaration(const char* rule, Span s, std::string_view unit, std::string_view other,
                            PResult<U> (*ansi)(const Span&), PResult<U> (*generic)(const Span&)) {
  const size_t at = unit_word_end(s.rest, unit, other);
  if (at == std::string_view::npos) return generic(s);
  if (class_word_at(s.rest, at)) {
    return with_fast_path<U>(
        rule, s, [at](Span t) -> PResult<U> { return reserved_word_refusal(t.after(at), 5); }, generic);
  }
  return nonansi_ports_fail(s, at) ? from_form<U>(rule, s, ansi, generic) : generic(s);
}

// ( [ checker_port_list ] )
PResult<Paren<Opt<CheckerPortList>>> checker_ports(Span s) {
  return paren(s, [](Span s) { return optional(s, &checker_port_list); });
}

using TimeStatement = Tuple<Keyword, TimeLiteral, Symbol>;

// word time_literal ;
PResult<TimeStatement> time_statement(Span s, const char* word) {
  return triple(s, kw(word), &time_literal, sym(";"));
}

// The combined forms, R: first time_literal ; second time_literal ;
template <class R>
PResult<R> time_statements(Span s, const char* first, const char* second) {
  OSTREL_TRY(a, time_statement(s, first));
  OSTREL_TRY(b, time_statement(s, second));
  return ok(s, R(std::move(a._0), std::move(a._1), std::move(a._2), std::move(b._0), std::move(b._1),
                 std::move(b._2)));
}

PResult<Tuple<Symbol, TimeLiteral>> precision(Span s) { return sequence(s, sym("/"), &time_literal); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Source text and descriptions

// source_text ::= [ timeunits_declaration ] { description }, after the white space that opens the text
OSTREL_RULE(SourceText, source_text) {
  // The opening white space is read the way a token reads the white space after it, which asks
  // white_space only where some can start and so leaves the memo table alone elsewhere.
  Vec<WhiteSpace> ws;
  if (Failure f; !take_white_space(s, ws, f)) return f;
  OSTREL_OPT(timeunits, &timeunits_declaration);
  // Descriptions until the end of the text, so that a success always covers all of it.
  OSTREL_TRY(descriptions, repeat_until(s, recovery_point(&description), &end_of_input));
  return ok(s, SourceText(std::move(ws), std::move(timeunits), std::move(descriptions._0)));
}

// description ::= module_declaration | udp_declaration | interface_declaration
//   | interface_class_declaration | program_declaration | package_declaration
//   | { attribute_instance } package_item | { attribute_instance } bind_directive | config_declaration
// The interface class form comes before the package item, which could also take it. The attributes of a
// design unit belong to its header, so that no such unit is ever a package item.
OSTREL_RULE(Description, description, kFirstDescription) {
  using U = Description;
  Choice<U> c(s);
  if (c.alt<U::ModuleDeclaration>(&module_declaration)) return c.done();
  if (c.alt<U::UdpDeclaration>(&udp_declaration)) return c.done();
  if (c.alt<U::InterfaceDeclaration>(&interface_declaration)) return c.done();
  if (c.alt<U::InterfaceClassDeclaration>(&interface_class_declaration)) return c.done();
  if (c.alt<U::ProgramDeclaration>(&program_declaration)) return c.done();
  if (c.alt<U::PackageDeclaration>(&package_declaration)) return c.done();
  if (c.alt_union(&description_package_item)) return c.done();
  if (c.alt_union(&description_bind_directive)) return c.done();
  if (c.alt<U::ConfigDeclaration>(&config_declaration)) return c.done();
  return c.fail();
}

// { attribute_instance } package_item
// Guarded: package items hold declarations that reach this position again.
OSTREL_GUARDED_CASE_RULE(Description, DescriptionPackageItem, description_package_item,
                         kFirstPackageItem | FirstSet("(")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, package_item(s));
  return ok(s, DescriptionPackageItem(std::move(attrs), std::move(item)));
}

// { attribute_instance } bind_directive
OSTREL_CASE_RULE(Description, DescriptionBindDirective, description_bind_directive, FirstSet("(b")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(directive, bind_directive(s));
  return ok(s, DescriptionBindDirective(std::move(attrs), std::move(directive)));
}

// ---------------------------------------------------------------------------------------------------
// Modules

// module_nonansi_header ::= { attribute_instance } module_keyword [ lifetime ] module_identifier
//   { package_import_declaration } [ parameter_port_list ] list_of_ports ;
OSTREL_RULE(ModuleNonansiHeader, module_nonansi_header, kFirstModuleHeader) {
  return unit_header<ModuleNonansiHeader, ModuleIdentifier>(s, &module_keyword, &list_of_ports);
}

// module_ansi_header ::= { attribute_instance } module_keyword [ lifetime ] module_identifier
//   { package_import_declaration } [ parameter_port_list ] [ list_of_port_declarations ] ;
OSTREL_RULE(ModuleAnsiHeader, module_ansi_header, kFirstModuleHeader) {
  return unit_header<ModuleAnsiHeader, ModuleIdentifier>(s, &module_keyword, &optional_port_declarations);
}

// module_declaration ::= module_nonansi_header [ timeunits_declaration ] { module_item } endmodule
//     [ : module_identifier ]
//   | module_ansi_header [ timeunits_declaration ] { non_port_module_item } endmodule [ : module_identifier ]
//   | { attribute_instance } module_keyword [ lifetime ] module_identifier ( .* ) ;
//     [ timeunits_declaration ] { module_item } endmodule [ : module_identifier ]
//   | extern module_nonansi_header | extern module_ansi_header
// The non-ANSI form first: its list of ports takes a parenthesised list of names, "()" included, and
// fails on directions and types, which the ANSI form then reads; ".*" is neither list. A non-ANSI
// header whose body fails is read again as ANSI. Where no list of ports can begin after the header's
// first parts, the ANSI form is tried first (unit_declaration).
namespace {

PResult<ModuleDeclaration> module_declaration_generic(const Span& s) {
  return unit_forms<ModuleDeclaration>(s, &module_declaration_nonansi, &module_declaration_ansi,
                                       &module_declaration_wildcard, &module_declaration_extern_nonansi,
                                       &module_declaration_extern_ansi);
}

}  // namespace

OSTREL_RULE(ModuleDeclaration, module_declaration, kFirstModule) {
  return unit_declaration<ModuleDeclaration>("module_declaration", s, "module", "macromodule",
                                             &module_declaration_ansi, &module_declaration_generic);
}

OSTREL_CASE_RULE(ModuleDeclaration, ModuleDeclarationNonansi, module_declaration_nonansi,
                 kFirstModuleHeader) {
  return unit_body<ModuleDeclarationNonansi, ModuleIdentifier>(s, &module_nonansi_header, &module_item,
                                                               "endmodule");
}

OSTREL_CASE_RULE(ModuleDeclaration, ModuleDeclarationAnsi, module_declaration_ansi, kFirstModuleHeader) {
  return unit_body<ModuleDeclarationAnsi, ModuleIdentifier>(s, &module_ansi_header, &non_port_module_item,
                                                            "endmodule");
}

OSTREL_CASE_RULE(ModuleDeclaration, ModuleDeclarationWildcard, module_declaration_wildcard,
                 kFirstModuleHeader) {
  return unit_wildcard<ModuleDeclarationWildcard, ModuleIdentifier, true>(s, &module_keyword, &module_item,
                                                                          "endmodule");
}

OSTREL_CASE_RULE(ModuleDeclaration, ModuleDeclarationExternNonansi, module_declaration_extern_nonansi,
                 FirstSet("e")) {
  return unit_extern<ModuleDeclarationExternNonansi>(s, &module_nonansi_header);
}

OSTREL_CASE_RULE(ModuleDeclaration, ModuleDeclarationExternAnsi, module_declaration_extern_ansi,
                 FirstSet("e")) {
  return unit_extern<ModuleDeclarationExternAnsi>(s, &module_ansi_header);
}

// module_keyword ::= module | macromodule
OSTREL_RULE(ModuleKeyword, module_keyword, FirstSet("m")) {
  return one_of_keywords<ModuleKeyword>(s, "module", "macromodule");
}

// ---------------------------------------------------------------------------------------------------
// Interfaces: the module scheme with the one keyword "interface"

// interface_declaration ::= interface_nonansi_header [ timeunits_declaration ] { interface_item }
//     endinterface [ : interface_identifier ]
//   | interface_ansi_header [ timeunits_declaration ] { non_port_interface_item } endinterface
//     [ : interface_identifier ]
//   | { attribute_instance } interface [ lifetime ] interface_identifier ( .* ) ;
//     [ timeunits_declaration ] { interface_item } endinterface [ : interface_identifier ]
//   | extern interface_nonansi_header | extern interface_ansi_header
// The forms in the order of the module's, for the same reasons. The wildcard form takes a lifetime
// like the module's.
namespace {

PResult<InterfaceDeclaration> interface_declaration_generic(const Span& s) {
  return unit_forms<InterfaceDeclaration>(
      s, &interface_declaration_nonansi, &interface_declaration_ansi, &interface_declaration_wildcard,
      &interface_declaration_extern_nonansi, &interface_declaration_extern_ansi);
}

}  // namespace

OSTREL_RULE(InterfaceDeclaration, interface_declaration, kFirstInterface) {
  return unit_declaration<InterfaceDeclaration>("interface_declaration", s, "interface", {},
                                                &interface_declaration_ansi, &interface_declaration_generic);
}

OSTREL_CASE_RULE(InterfaceDeclaration, InterfaceDeclarationNonansi, interface_declaration_nonansi,
                 kFirstInterfaceHeader) {
  return unit_body<InterfaceDeclarationNonansi, InterfaceIdentifier>(s, &interface_nonansi_header,
                                                                     &interface_item, "endinterface");
}

OSTREL_CASE_RULE(InterfaceDeclaration, InterfaceDeclarationAnsi, interface_declaration_ansi,
                 kFirstInterfaceHeader) {
  return unit_body<InterfaceDeclarationAnsi, InterfaceIdentifier>(s, &interface_ansi_header,
                                                                  &non_port_interface_item, "endinterface");
}

OSTREL_CASE_RULE(InterfaceDeclaration, InterfaceDeclarationWildcard, interface_declaration_wildcard,
                 kFirstInterfaceHeader) {
  return unit_wildcard<InterfaceDeclarationWildcard, InterfaceIdentifier, true>(
      s, kw("interface"), &interface_item, "endinterface");
}

OSTREL_CASE_RULE(InterfaceDeclaration, InterfaceDeclarationExternNonansi,
                 interface_declaration_extern_nonansi, FirstSet("e")) {
  return unit_extern<InterfaceDeclarationExternNonansi>(s, &interface_nonansi_header);
}

OSTREL_CASE_RULE(InterfaceDeclaration, InterfaceDeclarationExternAnsi, interface_declaration_extern_ansi,
                 FirstSet("e")) {
  return unit_extern<InterfaceDeclarationExternAnsi>(s, &interface_ansi_header);
}

// interface_nonansi_header ::= { attribute_instance } interface [ lifetime ] interface_identifier
//   { package_import_declaration } [ parameter_port_list ] list_of_ports ;
OSTREL_RULE(InterfaceNonansiHeader, interface_nonansi_header, kFirstInterfaceHeader) {
  return unit_header<InterfaceNonansiHeader, InterfaceIdentifier>(s, kw("interface"), &list_of_ports);
}

// interface_ansi_header ::= { attribute_instance } interface [ lifetime ] interface_identifier
//   { package_import_declaration } [ parameter_port_list ] [ list_of_port_declarations ] ;
OSTREL_RULE(InterfaceAnsiHeader, interface_ansi_header, kFirstInterfaceHeader) {
  return unit_header<InterfaceAnsiHeader, InterfaceIdentifier>(s, kw("interface"),
                                                               &optional_port_declarations);
}

// ---------------------------------------------------------------------------------------------------
// Programs: the module scheme with "program"

// program_declaration ::= program_nonansi_header [ timeunits_declaration ] { program_item } endprogram
//     [ : program_identifier ]
//   | program_ansi_header [ timeunits_declaration ] { non_port_program_item } endprogram
//     [ : program_identifier ]
//   | { attribute_instance } program program_identifier ( .* ) ; [ timeunits_declaration ]
//     { program_item } endprogram [ : program_identifier ]
//   | extern program_nonansi_header | extern program_ansi_header
// The forms in the order of the module's, for the same reasons; the wildcard form takes no lifetime.
namespace {

PResult<ProgramDeclaration> program_declaration_generic(const Span& s) {
  return unit_forms<ProgramDeclaration>(s, &program_declaration_nonansi, &program_declaration_ansi,
                                        &program_declaration_wildcard, &program_declaration_extern_nonansi,
                                        &program_declaration_extern_ansi);
}

}  // namespace

OSTREL_RULE(ProgramDeclaration, program_declaration, kFirstProgram) {
  return unit_declaration<ProgramDeclaration>("program_declaration", s, "program", {},
                                              &program_declaration_ansi, &program_declaration_generic);
}

OSTREL_CASE_RULE(ProgramDeclaration, ProgramDeclarationNonansi, program_declaration_nonansi,
                 kFirstProgramHeader) {
  return unit_body<ProgramDeclarationNonansi, ProgramIdentifier>(s, &program_nonansi_header, &program_item,
                                                                 "endprogram");
}

OSTREL_CASE_RULE(ProgramDeclaration, ProgramDeclarationAnsi, program_declaration_ansi, kFirstProgramHeader) {
  return unit_body<ProgramDeclarationAnsi, ProgramIdentifier>(s, &program_ansi_header, &non_port_program_item,
                                                              "endprogram");
}

OSTREL_CASE_RULE(ProgramDeclaration, ProgramDeclarationWildcard, program_declaration_wildcard,
                 kFirstProgramHeader) {
  return unit_wildcard<ProgramDeclarationWildcard, ProgramIdentifier, false>(s, kw("program"), &program_item,
                                                                             "endprogram");
}

OSTREL_CASE_RULE(ProgramDeclaration, ProgramDeclarationExternNonansi, program_declaration_extern_nonansi,
                 FirstSet("e")) {
  return unit_extern<ProgramDeclarationExternNonansi>(s, &program_nonansi_header);
}

OSTREL_CASE_RULE(ProgramDeclaration, ProgramDeclarationExternAnsi, program_declaration_extern_ansi,
                 FirstSet("e")) {
  return unit_extern<ProgramDeclarationExternAnsi>(s, &program_ansi_header);
}

// program_nonansi_header ::= { attribute_instance } program [ lifetime ] program_identifier
//   { package_import_declaration } [ parameter_port_list ] list_of_ports ;
OSTREL_RULE(ProgramNonansiHeader, program_nonansi_header, kFirstProgramHeader) {
  return unit_header<ProgramNonansiHeader, ProgramIdentifier>(s, kw("program"), &list_of_ports);
}

// program_ansi_header ::= { attribute_instance } program [ lifetime ] program_identifier
//   { package_import_declaration } [ parameter_port_list ] [ list_of_port_declarations ] ;
OSTREL_RULE(ProgramAnsiHeader, program_ansi_header, kFirstProgramHeader) {
  return unit_header<ProgramAnsiHeader, ProgramIdentifier>(s, kw("program"), &optional_port_declarations);
}

// ---------------------------------------------------------------------------------------------------
// Checkers and packages

// checker_declaration ::= checker checker_identifier [ ( [ checker_port_list ] ) ] ;
//   { { attribute_instance } checker_or_generate_item } endchecker [ : checker_identifier ]
OSTREL_RULE(CheckerDeclaration, checker_declaration, FirstSet("c")) {
  OSTREL_TRY(kw_checker, keyword(s, "checker"));
  OSTREL_TRY(id, identifier_as<CheckerIdentifier>(s));
  OSTREL_OPT(ports, &checker_ports);
  OSTREL_TRY(semi, symbol(s, ";"));
  OSTREL_MANY(items, recovery_point(attributed(&checker_or_generate_item)));
  OSTREL_TRY(kw_end, keyword(s, "endchecker"));
  OSTREL_OPT(label, colon_label(&identifier_as<CheckerIdentifier>));
  return ok(s, CheckerDeclaration(std::move(kw_checker), std::move(id), std::move(ports), std::move(semi),
                                  std::move(items), std::move(kw_end), std::move(label)));
}

// package_declaration ::= { attribute_instance } package [ lifetime ] package_identifier ;
//   [ timeunits_declaration ] { { attribute_instance } package_item } endpackage [ : package_identifier ]
// Attributes with no item after them are given back, and "endpackage" then fails at them.
OSTREL_RULE(PackageDeclaration, package_declaration, FirstSet("(p")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(kw_package, keyword(s, "package"));
  OSTREL_OPT(life, &lifetime);
  OSTREL_TRY(id, identifier_as<PackageIdentifier>(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  OSTREL_OPT(timeunits, &timeunits_declaration);
  OSTREL_MANY(items, recovery_point(attributed(&package_item)));
  OSTREL_TRY(kw_end, keyword(s, "endpackage"));
  OSTREL_OPT(label, colon_label(&identifier_as<PackageIdentifier>));
  return ok(s, PackageDeclaration(std::move(attrs), std::move(kw_package), std::move(life), std::move(id),
                                  std::move(semi), std::move(timeunits), std::move(items), std::move(kw_end),
                                  std::move(label)));
}

// ---------------------------------------------------------------------------------------------------
// Time units

// timeunits_declaration ::= timeunit time_literal [ / time_literal ] ; | timeprecision time_literal ;
//   | timeunit time_literal ; timeprecision time_literal ; | timeprecision time_literal ; timeunit
//   time_literal ;
// The combined forms come first, so that a unit and a precision declaration in a row make one node; a
// unit with a "/" precision never combines.
OSTREL_RULE(TimeunitsDeclaration, timeunits_declaration, FirstSet("t")) {
  Choice<TimeunitsDeclaration> c(s);
  if (c.alt_union(&timeunits_declaration_timeunit_timeprecision)) return c.done();
  if (c.alt_union(&timeunits_declaration_timeunit)) return c.done();
  if (c.alt_union(&timeunits_declaration_timeprecision_timeunit)) return c.done();
  if (c.alt_union(&timeunits_declaration_timeprecision)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(TimeunitsDeclaration, TimeunitsDeclarationTimeunitTimeprecision,
                 timeunits_declaration_timeunit_timeprecision, FirstSet("t")) {
  return time_statements<TimeunitsDeclarationTimeunitTimeprecision>(s, "timeunit", "timeprecision");
}

// A "/" without a time literal after it stays unread, and ";" then fails at it.
OSTREL_CASE_RULE(TimeunitsDeclaration, TimeunitsDeclarationTimeunit, timeunits_declaration_timeunit,
                 FirstSet("t")) {
  OSTREL_TRY(kw_timeunit, keyword(s, "timeunit"));
  OSTREL_TRY(unit, time_literal(s));
  OSTREL_OPT(prec, &precision);
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, TimeunitsDeclarationTimeunit(std::move(kw_timeunit), std::move(unit), std::move(prec),
                                            std::move(semi)));
}

OSTREL_CASE_RULE(TimeunitsDeclaration, TimeunitsDeclarationTimeprecisionTimeunit,
                 timeunits_declaration_timeprecision_timeunit, FirstSet("t")) {
  return time_statements<TimeunitsDeclarationTimeprecisionTimeunit>(s, "timeprecision", "timeunit");
}

OSTREL_CASE_RULE(TimeunitsDeclaration, TimeunitsDeclarationTimeprecision, timeunits_declaration_timeprecision,
                 FirstSet("t")) {
  OSTREL_TRY(statement, time_statement(s, "timeprecision"));
  return ok(s, TimeunitsDeclarationTimeprecision(std::move(statement._0), std::move(statement._1),
                                                 std::move(statement._2)));
}

// ---------------------------------------------------------------------------------------------------
// Classes and interface classes

namespace {

// keyword interface_class_type { , interface_class_type } as a part function: the implements part of a
// class and the extends part of an interface class. A "," with no type after it is left unread.
constexpr auto interface_class_type_list(const char* keyword_text) {
  return sequence_of(kw(keyword_text), comma_list(&interface_class_type));
}

// extends class_type [ ( list_of_arguments ) ]: one base class, all or nothing; arguments that do not
// close are absent and leave the text after the class type.
PResult<Tuple<Keyword, ClassType, Opt<Paren<ListOfArguments>>>> class_base(Span s) {
  OSTREL_TRY(kw_extends, keyword(s, "extends"));
  OSTREL_TRY(type, class_type(s));
  OSTREL_OPT(args, in_paren(&list_of_arguments));
  return ok(s, Tuple<Keyword, ClassType, Opt<Paren<ListOfArguments>>>{std::move(kw_extends), std::move(type),
                                                                      std::move(args)});
}

PResult<Virtual> class_virtual(Span s) {
  OSTREL_TRY(kw_virtual, keyword(s, "virtual"));
  return ok(s, Virtual(std::move(kw_virtual)));
}

}  // namespace

// class_declaration ::= [ virtual ] class [ lifetime ] class_identifier [ parameter_port_list ]
//   [ extends class_type [ ( list_of_arguments ) ] ]
//   [ implements interface_class_type { , interface_class_type } ] ; { class_item } endclass
//   [ : class_identifier ]
OSTREL_RULE(ClassDeclaration, class_declaration, FirstSet("vc")) {
  OSTREL_OPT(virtual_keyword, &class_virtual);
  OSTREL_TRY(kw_class, keyword(s, "class"));
  OSTREL_OPT(life, &lifetime);
  OSTREL_TRY(id, identifier_as<ClassIdentifier>(s));
  OSTREL_OPT(params, boxed(&parameter_port_list));
  OSTREL_OPT(base, boxed(&class_base));
  OSTREL_OPT(implements, boxed(interface_class_type_list("implements")));
  OSTREL_TRY(semi, symbol(s, ";"));
  OSTREL_MANY(items, recovery_point(&class_item));
  OSTREL_TRY(kw_end, keyword(s, "endclass"));
  OSTREL_OPT(label, colon_label(&identifier_as<ClassIdentifier>));
  return ok(s, ClassDeclaration(std::move(virtual_keyword), std::move(kw_class), std::move(life),
                                std::move(id), std::move(params), std::move(base), std::move(implements),
                                std::move(semi), std::move(items), std::move(kw_end), std::move(label)));
}

// interface_class_type ::= ps_class_identifier [ parameter_value_assignment ]
OSTREL_RULE(InterfaceClassType, interface_class_type, kFirstHierarchical) {
  OSTREL_TRY(id, ps_class_identifier(s));
  OSTREL_OPT(params, &parameter_value_assignment);
  return ok(s, InterfaceClassType(std::move(id), std::move(params)));
}

// interface_class_declaration ::= interface class class_identifier [ parameter_port_list ]
//   [ extends interface_class_type { , interface_class_type } ] ; { interface_class_item } endclass
//   [ : class_identifier ]
OSTREL_RULE(InterfaceClassDeclaration, interface_class_declaration, FirstSet("i")) {
  OSTREL_TRY(kw_interface, keyword(s, "interface"));
  OSTREL_TRY(kw_class, keyword(s, "class"));
  OSTREL_TRY(id, identifier_as<ClassIdentifier>(s));
  OSTREL_OPT(params, boxed(&parameter_port_list));
  OSTREL_OPT(extends, boxed(interface_class_type_list("extends")));
  OSTREL_TRY(semi, symbol(s, ";"));
  OSTREL_MANY(items, recovery_point(&interface_class_item));
  OSTREL_TRY(kw_end, keyword(s, "endclass"));
  OSTREL_OPT(label, colon_label(&identifier_as<ClassIdentifier>));
  return ok(s, InterfaceClassDeclaration(std::move(kw_interface), std::move(kw_class), std::move(id),
                                         std::move(params), std::move(extends), std::move(semi),
                                         std::move(items), std::move(kw_end), std::move(label)));
}

// interface_class_item ::= type_declaration | { attribute_instance } interface_class_method
//   | local_parameter_declaration ; | parameter_declaration ; | ;
// Attributes stand only before a method.
OSTREL_RULE(InterfaceClassItem, interface_class_item, FirstSet("(tplf;")) {
  using U = InterfaceClassItem;
  Choice<U> c(s);
  if (c.alt<U::TypeDeclaration>(&type_declaration)) return c.done();
  if (c.alt_union(&interface_class_item_method)) return c.done();
  if (c.alt<U::LocalParameter>(sequence_of(&local_parameter_declaration, sym(";")))) return c.done();
  if (c.alt<U::Parameter>(sequence_of(&parameter_declaration, sym(";")))) return c.done();
  if (c.alt<U::Empty>(sym(";"))) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(InterfaceClassItem, InterfaceClassItemMethod, interface_class_item_method, FirstSet("(p")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(method, interface_class_method(s));
  return ok(s, InterfaceClassItemMethod(std::move(attrs), std::move(method)));
}

// interface_class_method ::= pure virtual method_prototype ;
OSTREL_RULE(InterfaceClassMethod, interface_class_method, FirstSet("p")) {
  OSTREL_TRY(kw_pure, keyword(s, "pure"));
  OSTREL_TRY(kw_virtual, keyword(s, "virtual"));
  OSTREL_TRY(prototype, method_prototype(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, InterfaceClassMethod(std::move(kw_pure), std::move(kw_virtual), std::move(prototype),
                                    std::move(semi)));
}

}  // namespace ostrel::parser
