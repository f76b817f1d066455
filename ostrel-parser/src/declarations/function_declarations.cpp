// Function declarations and prototypes, the interface or class qualifier in front of a subroutine name,
// and DPI import and export declarations.
//
// The return type of a declaration is kept as a data type only where the function's name follows it, so
// that in "function f;" the name is not read as the type.
#include "behavioral_statements/statement_shapes.hpp"
#include "declarations/net_and_variable_types.hpp"
#include "declarations/subroutine_bodies.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// The name of a function, and of the end label after its endfunction.
PResult<FunctionIdentifier> function_name(const Span& s) { return identifier_as<FunctionIdentifier>(s); }

// What the return type of a declaration needs after it: the name, after an optional interface or class
// qualifier. A qualifier once read is not given up to try the name without it.
PResult<Identifier> qualified_name(Span s) {
  OSTREL_OPT(scope, &interface_identifier_or_class_scope);
  return identifier(s);
}

// c_identifier =, the C name of a DPI declaration: taken whole or not at all.
PResult<Tuple<CIdentifier, Symbol>> c_name(Span s) { return sequence(s, &c_identifier, sym("=")); }

// The rest of an import after its property: the optional C name, the prototype and the ";", built into
// the form's record R. The record is large, and each stage of building it takes a copy in its frame: the
// rest is parsed and built apart from the rule's own frame.
template <class R, class Proto, class Property>
[[gnu::noinline]] PResult<R> import_rest(Span s, PResult<Proto> (*proto)(const Span&), Keyword kw_import,
                                         DpiSpecString spec, Opt<Property> property) {
  OSTREL_OPT(name, &c_name);
  OSTREL_TRY(prototype, proto(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, R(std::move(kw_import), std::move(spec), std::move(property), std::move(name),
                 std::move(prototype), std::move(semi)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Function declarations

// function_declaration ::= function [ lifetime ] function_body_declaration
OSTREL_RULE(FunctionDeclaration, function_declaration, FirstSet("f")) {
  OSTREL_TRY(kw_function, keyword(s, "function"));
  OSTREL_OPT(life, &lifetime);
  OSTREL_TRY(body, function_body_declaration(s));
  return ok(s, FunctionDeclaration(std::move(kw_function), std::move(life), std::move(body)));
}

// function_body_declaration ::= function_data_type_or_implicit [ interface_identifier . | class_scope ]
//     function_identifier ; { tf_item_declaration } { function_statement_or_null } endfunction
//     [ : function_identifier ]
//   | function_data_type_or_implicit [ interface_identifier . | class_scope ] function_identifier
//     ( [ tf_port_list ] ) ; { block_item_declaration } { function_statement_or_null } endfunction
//     [ : function_identifier ]
// The form without a port list first: a header with one fails it at the ";" after the name. The second
// form finds the return type, the qualifier and the name in the memo table.
namespace {

PResult<FunctionBodyDeclaration> function_body_declaration_generic(Span s) {
  Choice<FunctionBodyDeclaration> c(s);
  if (c.alt_union(&function_body_declaration_without_port)) return c.done();
  if (c.alt_union(&function_body_declaration_with_port)) return c.done();
  return c.fail();
}

// The return type, qualifier and name of a header.
struct FunctionHeader {
  FunctionDataTypeOrImplicit type;
  Opt<InterfaceIdentifierOrClassScope> scope;
  FunctionIdentifier id;
};

PResult<FunctionHeader> function_header(Span s) {
  OSTREL_TRY(type, function_data_type_or_implicit(s));
  OSTREL_OPT(scope, &interface_identifier_or_class_scope);
  OSTREL_TRY(id, function_name(s));
  return ok(s, FunctionHeader{std::move(type), std::move(scope), std::move(id)});
}

// A header whose return type data_type_or_void reads, then a plain name before "(" or ";"
// (plain_subroutine_name): function_data_type_or_implicit keeps that type, since the name, with no
// qualifier, follows it, and the qualifier and the name read the same. Elsewhere a recoverable failure.
PResult<FunctionHeader> typed_plain_header(Span s) {
  PResult<DataTypeOrVoid> type = data_type_or_void(s);
  if (!type.ok()) return type.take_failure();
  PResult<FunctionIdentifier> id = plain_subroutine_name(type.rest(), &function_name);
  if (!id.ok()) return id.take_failure();
  const Span rest = id.rest();
  return ok(rest, FunctionHeader{FunctionDataTypeOrImplicit(FunctionDataTypeOrImplicit::DataTypeOrVoid{},
                                                            type.take_node()),
                                 {},
                                 id.take_node()});
}

// The header both forms read (return type, qualifier, name) read once, then the form that the byte
// after the name picks: at "(" the form without a port list fails (its ";" is refused there) and the
// second form, which reads the same header, is the result where it matches; at ";" the first form is.
// Where the form picked fails, or another byte follows the name, the generic body decides.
PResult<FunctionBodyDeclaration> function_body_declaration_fast(Span s) {
  using U = FunctionBodyDeclaration;
  const Span start = s;
  const auto generic_or = [&start](Failure f) -> PResult<U> {
    if (f.status == Status::Unrecoverable) return f;
    return function_body_declaration_generic(start);
  };
  PResult<FunctionHeader> header = typed_plain_header(s);
  if (!header.ok() && header.recoverable()) header = function_header(s);
  if (!header.ok()) return generic_or(header.take_failure());
  s = header.rest();
  auto [type, scope, id] = header.take_node();
  if (s.rest.starts_with(';')) {
    PResult<Symbol> semi = symbol(s, ";");
    if (!semi.ok()) return generic_or(semi.take_failure());
    PResult<FunctionBodyDeclarationWithoutPort> body =
        subroutine_body_rest<FunctionBodyDeclarationWithoutPort>(
            semi.rest(), &tf_item_declaration, &function_statement_or_null, "endfunction", &function_name,
            true, std::move(type), std::move(scope), std::move(id), semi.take_node());
    if (!body.ok()) return generic_or(body.take_failure());
    return ok(body.rest(), U(U::FunctionBodyDeclarationWithoutPort{}, body.take_node()));
  }
  if (!s.rest.starts_with('(')) return function_body_declaration_generic(start);
  PResult<Paren<Opt<TfPortList>>> ports = in_paren_optional(&tf_port_list_in_place)(s);
  if (!ports.ok()) return generic_or(ports.take_failure());
  PResult<Symbol> semi = symbol(ports.rest(), ";");
  if (!semi.ok()) return generic_or(semi.take_failure());
  PResult<FunctionBodyDeclarationWithPort> body = subroutine_body_rest<FunctionBodyDeclarationWithPort>(
      semi.rest(), &block_item_declaration, &function_statement_or_null, "endfunction", &function_name, true,
      std::move(type), std::move(scope), std::move(id), ports.take_node(), semi.take_node());
  if (!body.ok()) return generic_or(body.take_failure());
  return ok(body.rest(), U(U::FunctionBodyDeclarationWithPort{}, body.take_node()));
}

}  // namespace

OSTREL_RULE(FunctionBodyDeclaration, function_body_declaration, kFirstDataTypeOrImplicit) {
  return with_fast_path<FunctionBodyDeclaration>(
      "function_body_declaration", s, &function_body_declaration_fast, &function_body_declaration_generic);
}

namespace {

// The body of function_body_declaration_without_port; Fast skips the calls that the end word fails
// (body_part).
template <bool Fast>
PResult<FunctionBodyDeclarationWithoutPort> function_body_declaration_without_port_form(Span s) {
  OSTREL_TRY(type, function_data_type_or_implicit(s));
  OSTREL_OPT(scope, &interface_identifier_or_class_scope);
  OSTREL_TRY(id, function_name(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return subroutine_body_rest<FunctionBodyDeclarationWithoutPort>(
      s, &tf_item_declaration, &function_statement_or_null, "endfunction", &function_name, Fast,
      std::move(type), std::move(scope), std::move(id), std::move(semi));
}

}  // namespace

OSTREL_CASE_RULE(FunctionBodyDeclaration, FunctionBodyDeclarationWithoutPort,
                 function_body_declaration_without_port, kFirstDataTypeOrImplicit) {
  return with_fast_path<FunctionBodyDeclarationWithoutPort>(
      "function_body_declaration_without_port", s, &function_body_declaration_without_port_form<true>,
      &function_body_declaration_without_port_form<false>);
}

namespace {

// The body of function_body_declaration_with_port; Fast skips the calls that the end word fails (body_part).
template <bool Fast>
PResult<FunctionBodyDeclarationWithPort> function_body_declaration_with_port_form(Span s) {
  OSTREL_TRY(type, function_data_type_or_implicit(s));
  OSTREL_OPT(scope, &interface_identifier_or_class_scope);
  OSTREL_TRY(id, function_name(s));
  OSTREL_TRY(ports, in_paren_optional(&tf_port_list)(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return subroutine_body_rest<FunctionBodyDeclarationWithPort>(
      s, &block_item_declaration, &function_statement_or_null, "endfunction", &function_name, Fast,
      std::move(type), std::move(scope), std::move(id), std::move(ports), std::move(semi));
}

}  // namespace

OSTREL_CASE_RULE(FunctionBodyDeclaration, FunctionBodyDeclarationWithPort,
                 function_body_declaration_with_port, kFirstDataTypeOrImplicit) {
  return with_fast_path<FunctionBodyDeclarationWithPort>("function_body_declaration_with_port", s,
                                                         &function_body_declaration_with_port_form<true>,
                                                         &function_body_declaration_with_port_form<false>);
}

// function_data_type_or_implicit ::= data_type_or_void | implicit_data_type
// Each form is kept only where the name, after its optional qualifier, follows it: a plain name that
// data_type_or_void would take is the function's own name.
OSTREL_RULE(FunctionDataTypeOrImplicit, function_data_type_or_implicit, kFirstDataTypeOrImplicit) {
  return type_or_implicit_form<FunctionDataTypeOrImplicit, FunctionDataTypeOrImplicit::DataTypeOrVoid>(
      s, &data_type_or_void, &qualified_name);
}

// interface_identifier_or_class_scope ::= interface_identifier . | class_scope
namespace {

PResult<InterfaceIdentifierOrClassScope> interface_identifier_or_class_scope_generic(Span s) {
  using U = InterfaceIdentifierOrClassScope;
  Choice<U> c(s);
  if (c.alt<U::Interface>(sequence_of(&identifier_as<InterfaceIdentifier>, sym(".")))) return c.done();
  if (c.alt<U::ClassScope>(&class_scope)) return c.done();
  return c.fail();
}

// A subroutine's plain name (shapes::starts_with_plain_name) that no "." follows: the interface form
// refuses the "." just after the name, and the class scope, which needs "::" or "#" there, fails there
// too. Where "." follows, the generic body reads on.
PResult<InterfaceIdentifierOrClassScope> refused_after_plain_name(Span s) {
  PResult<Identifier> name = identifier(s);
  if (!name.ok() || name.rest().rest.starts_with('.')) return interface_identifier_or_class_scope_generic(s);
  note_refusal(name.rest(), TriedItem::symbol("."));
  return fail(name.rest(), EntryKind::TextMismatch);
}

}  // namespace

OSTREL_RULE(InterfaceIdentifierOrClassScope, interface_identifier_or_class_scope, kFirstHierarchical) {
  if (shapes::starts_with_plain_name(s.rest))
    return with_fast_path<InterfaceIdentifierOrClassScope>("interface_identifier_or_class_scope", s,
                                                           &refused_after_plain_name,
                                                           &interface_identifier_or_class_scope_generic);
  return interface_identifier_or_class_scope_generic(s);
}

// function_prototype ::= function data_type_or_void function_identifier [ ( [ tf_port_list ] ) ]
// No qualifier and no implicit type: whatever data type is read is the return type. A lifetime after
// "function" is a form simulators accept. A port list that does not close is left to the caller, which
// meets its "(".
OSTREL_RULE(FunctionPrototype, function_prototype, FirstSet("f")) {
  OSTREL_TRY(kw_function, keyword(s, "function"));
  OSTREL_OPT(life, &lifetime);
  OSTREL_TRY(type, data_type_or_void(s));
  OSTREL_TRY(id, function_name(s));
  OSTREL_OPT(ports, in_paren_optional(&tf_port_list));
  return ok(s, FunctionPrototype(std::move(kw_function), std::move(life), std::move(type), std::move(id),
                                 std::move(ports)));
}

// ---------------------------------------------------------------------------------------------------
// DPI import and export

// dpi_import_export ::= import dpi_spec_string [ dpi_function_import_property ] [ c_identifier = ]
//     dpi_function_proto ;
//   | import dpi_spec_string [ dpi_task_import_property ] [ c_identifier = ] dpi_task_proto ;
//   | export dpi_spec_string [ c_identifier = ] function function_identifier ;
//   | export dpi_spec_string [ c_identifier = ] task task_identifier ;
// The two imports share their start: a task import fails the function form at its prototype.
OSTREL_RULE(DpiImportExport, dpi_import_export, FirstSet("ei")) {
  Choice<DpiImportExport> c(s);
  if (c.alt_union(&dpi_import_export_import_function)) return c.done();
  if (c.alt_union(&dpi_import_export_import_task)) return c.done();
  if (c.alt_union(&dpi_import_export_export_function)) return c.done();
  if (c.alt_union(&dpi_import_export_export_task)) return c.done();
  return c.fail();
}

// The property comes before the C name, which never takes a reserved "context" or "pure".
OSTREL_CASE_RULE(DpiImportExport, DpiImportExportImportFunction, dpi_import_export_import_function,
                 FirstSet("i")) {
  OSTREL_TRY(kw_import, keyword(s, "import"));
  OSTREL_TRY(spec, dpi_spec_string(s));
  OSTREL_OPT(property, &dpi_function_import_property);
  return import_rest<DpiImportExportImportFunction>(s, &dpi_function_proto, std::move(kw_import),
                                                    std::move(spec), std::move(property));
}

OSTREL_CASE_RULE(DpiImportExport, DpiImportExportImportTask, dpi_import_export_import_task, FirstSet("i")) {
  OSTREL_TRY(kw_import, keyword(s, "import"));
  OSTREL_TRY(spec, dpi_spec_string(s));
  OSTREL_OPT(property, &dpi_task_import_property);
  return import_rest<DpiImportExportImportTask>(s, &dpi_task_proto, std::move(kw_import), std::move(spec),
                                                std::move(property));
}

// An export names a subroutine only: no return type, no port list.
OSTREL_CASE_RULE(DpiImportExport, DpiImportExportExportFunction, dpi_import_export_export_function,
                 FirstSet("e")) {
  OSTREL_TRY(kw_export, keyword(s, "export"));
  OSTREL_TRY(spec, dpi_spec_string(s));
  OSTREL_OPT(name, &c_name);
  OSTREL_TRY(kw_function, keyword(s, "function"));
  OSTREL_TRY(id, function_name(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, DpiImportExportExportFunction(std::move(kw_export), std::move(spec), std::move(name),
                                             std::move(kw_function), std::move(id), std::move(semi)));
}

OSTREL_CASE_RULE(DpiImportExport, DpiImportExportExportTask, dpi_import_export_export_task, FirstSet("e")) {
  OSTREL_TRY(kw_export, keyword(s, "export"));
  OSTREL_TRY(spec, dpi_spec_string(s));
  OSTREL_OPT(name, &c_name);
  OSTREL_TRY(kw_task, keyword(s, "task"));
  OSTREL_TRY(id, identifier_as<TaskIdentifier>(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, DpiImportExportExportTask(std::move(kw_export), std::move(spec), std::move(name),
                                         std::move(kw_task), std::move(id), std::move(semi)));
}

// dpi_spec_string ::= "DPI-C" | "DPI"
// Each is one keyword token, its quotes included, so a letter right after the closing quote refuses it.
OSTREL_RULE(DpiSpecString, dpi_spec_string, FirstSet("\"")) {
  return one_of_keywords<DpiSpecString>(s, "\"DPI-C\"", "\"DPI\"");
}

// dpi_function_import_property ::= context | pure
OSTREL_RULE(DpiFunctionImportProperty, dpi_function_import_property, FirstSet("cp")) {
  return one_of_keywords<DpiFunctionImportProperty>(s, "context", "pure");
}

// dpi_task_import_property ::= context
OSTREL_RULE(DpiTaskImportProperty, dpi_task_import_property, FirstSet("c")) {
  return one_of_keywords<DpiTaskImportProperty>(s, "context");
}

// dpi_function_proto ::= function_prototype
OSTREL_RULE(DpiFunctionProto, dpi_function_proto, FirstSet("f")) {
  OSTREL_TRY(proto, function_prototype(s));
  return ok(s, DpiFunctionProto(std::move(proto)));
}

// dpi_task_proto ::= task_prototype
OSTREL_RULE(DpiTaskProto, dpi_task_proto, FirstSet("t")) {
  OSTREL_TRY(proto, task_prototype(s));
  return ok(s, DpiTaskProto(std::move(proto)));
}

}  // namespace ostrel::parser
