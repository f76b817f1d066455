// Package items: the declarations packages share with design elements, package items and anonymous
// programs.
#include "declarations/net_and_variable_types.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// Where a declaration can start: a name or reserved word, a system name (`$unit::T x;`) or ";".
constexpr FirstSet kFirstDeclaration = kFirstIdentifier | FirstSet("$;");

// local_parameter_declaration ; and parameter_declaration ; as pairs.
PResult<Tuple<LocalParameterDeclaration, Symbol>> local_parameter_pair(Span s) {
  return sequence(s, &local_parameter_declaration, sym(";"));
}
PResult<Tuple<ParameterDeclaration, Symbol>> parameter_pair(Span s) {
  return sequence(s, &parameter_declaration, sym(";"));
}

}  // namespace

// package_or_generate_item_declaration ::= net_declaration | data_declaration | task_declaration
//   | function_declaration | checker_declaration | dpi_import_export | extern_constraint_declaration
//   | class_declaration | interface_class_declaration | class_constructor_declaration
//   | local_parameter_declaration ; | parameter_declaration ; | covergroup_declaration
//   | assertion_item_declaration | ;
// Net before data: `T x;` and `C #(8) x;` are user-net-type net declarations.
namespace {

PResult<PackageOrGenerateItemDeclaration> package_or_generate_item_declaration_generic(Span s) {
  using U = PackageOrGenerateItemDeclaration;
  Choice<U> c(s);
  if (c.alt<U::NetDeclaration>(&net_declaration)) return c.done();
  if (c.alt<U::DataDeclaration>(&data_declaration)) return c.done();
  if (c.alt<U::TaskDeclaration>(&task_declaration)) return c.done();
  if (c.alt<U::FunctionDeclaration>(&function_declaration)) return c.done();
  if (c.alt<U::CheckerDeclaration>(&checker_declaration)) return c.done();
  if (c.alt<U::DpiImportExport>(&dpi_import_export)) return c.done();
  if (c.alt<U::ExternConstraintDeclaration>(&extern_constraint_declaration)) return c.done();
  if (c.alt<U::ClassDeclaration>(&class_declaration)) return c.done();
  if (c.alt<U::InterfaceClassDeclaration>(&interface_class_declaration)) return c.done();
  if (c.alt<U::ClassConstructorDeclaration>(&class_constructor_declaration)) return c.done();
  if (c.alt<U::LocalParameter>(&local_parameter_pair)) return c.done();
  if (c.alt<U::Parameter>(&parameter_pair)) return c.done();
  if (c.alt<U::CovergroupDeclaration>(&covergroup_declaration)) return c.done();
  if (c.alt<U::AssertionItemDeclaration>(&assertion_item_declaration)) return c.done();
  if (c.alt<U::Empty>(sym(";"))) return c.done();
  return c.fail();
}

// A declaration that begins with a reserved word that only one form begins with: a net type word (a net
// declaration, the first form), a data type word or "typedef" (a data declaration; the net declaration
// needs a net type word or a name), "task",
// "function", "class", "localparam", "parameter", "covergroup", "property", "sequence" or "let". The
// forms before that one fail at the word, so it is the first to succeed where it reads the item; where
// it fails ("function new" is a constructor), the generic body runs.
PResult<PackageOrGenerateItemDeclaration> package_or_generate_item_declaration_fast(Span s) {
  using U = PackageOrGenerateItemDeclaration;
  const std::string_view word = leading_keyword(s);
  PResult<U> item = [&]() -> PResult<U> {
    if (word.empty()) return fail(s, EntryKind::Refused);
    if (word == "typedef" || is_data_type_word(word))
      return as_case<U, U::DataDeclaration>(s, &data_declaration);
    if (word == "task") return as_case<U, U::TaskDeclaration>(s, &task_declaration);
    if (word == "function") return as_case<U, U::FunctionDeclaration>(s, &function_declaration);
    if (word == "class") return as_case<U, U::ClassDeclaration>(s, &class_declaration);
    if (word == "localparam") return as_case<U, U::LocalParameter>(s, &local_parameter_pair);
    if (word == "parameter") return as_case<U, U::Parameter>(s, &parameter_pair);
    if (word == "covergroup") return as_case<U, U::CovergroupDeclaration>(s, &covergroup_declaration);
    if (word == "property" || word == "sequence" || word == "let")
      return as_case<U, U::AssertionItemDeclaration>(s, &assertion_item_declaration);
    if (is_net_type_word(word)) return as_case<U, U::NetDeclaration>(s, &net_declaration);
    return fail(s, EntryKind::Refused);
  }();
  if (!item.ok())
    return item.recoverable() ? package_or_generate_item_declaration_generic(s) : std::move(item);
  note_refusal(s, TriedItem::token(kIdentifierToken));
  return item;
}

}  // namespace

OSTREL_RULE(PackageOrGenerateItemDeclaration, package_or_generate_item_declaration, kFirstDeclaration) {
  return with_fast_path<PackageOrGenerateItemDeclaration>("package_or_generate_item_declaration", s,
                                                          &package_or_generate_item_declaration_fast,
                                                          &package_or_generate_item_declaration_generic);
}

// package_item ::= package_or_generate_item_declaration | anonymous_program
//   | package_export_declaration | timeunits_declaration
namespace {

PResult<PackageItem> package_item_generic(Span s) {
  using U = PackageItem;
  Choice<U> c(s);
  if (c.alt<U::PackageOrGenerateItemDeclaration>(&package_or_generate_item_declaration)) return c.done();
  if (c.alt<U::AnonymousProgram>(&anonymous_program)) return c.done();
  if (c.alt<U::PackageExportDeclaration>(&package_export_declaration)) return c.done();
  if (c.alt<U::TimeunitsDeclaration>(&timeunits_declaration)) return c.done();
  return c.fail();
}

}  // namespace

// Where an end word stands, the failure every form meets there (refused_at_end_word).
OSTREL_RULE(PackageItem, package_item, kFirstDeclaration) {
  return refused_at_end_word<PackageItem>("package_item", s, &package_item_generic);
}

// anonymous_program ::= program ; { anonymous_program_item } endprogram
// No name and no end label: `program p;` fails at the name.
OSTREL_RULE(AnonymousProgram, anonymous_program, FirstSet("p")) {
  OSTREL_TRY(program, keyword(s, "program"));
  OSTREL_TRY(semi, symbol(s, ";"));
  OSTREL_MANY(items, &anonymous_program_item);
  OSTREL_TRY(end, keyword(s, "endprogram"));
  return ok(s, AnonymousProgram(std::move(program), std::move(semi), std::move(items), std::move(end)));
}

// anonymous_program_item ::= task_declaration | function_declaration | class_declaration
//   | interface_class_declaration | covergroup_declaration | class_constructor_declaration | ;
OSTREL_RULE(AnonymousProgramItem, anonymous_program_item, kFirstIdentifier | FirstSet(";")) {
  using U = AnonymousProgramItem;
  Choice<U> c(s);
  if (c.alt<U::TaskDeclaration>(&task_declaration)) return c.done();
  if (c.alt<U::FunctionDeclaration>(&function_declaration)) return c.done();
  if (c.alt<U::ClassDeclaration>(&class_declaration)) return c.done();
  if (c.alt<U::InterfaceClassDeclaration>(&interface_class_declaration)) return c.done();
  if (c.alt<U::CovergroupDeclaration>(&covergroup_declaration)) return c.done();
  if (c.alt<U::ClassConstructorDeclaration>(&class_constructor_declaration)) return c.done();
  if (c.alt<U::Empty>(sym(";"))) return c.done();
  return c.fail();
}

}  // namespace ostrel::parser
