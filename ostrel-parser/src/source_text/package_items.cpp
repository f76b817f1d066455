// Package items: the declarations packages share with design elements, package items and anonymous
// programs.
#include "framework/parser.hpp"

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
OSTREL_RULE(PackageOrGenerateItemDeclaration, package_or_generate_item_declaration, kFirstDeclaration) {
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

// package_item ::= package_or_generate_item_declaration | anonymous_program
//   | package_export_declaration | timeunits_declaration
OSTREL_RULE(PackageItem, package_item, kFirstDeclaration) {
  using U = PackageItem;
  Choice<U> c(s);
  if (c.alt<U::PackageOrGenerateItemDeclaration>(&package_or_generate_item_declaration)) return c.done();
  if (c.alt<U::AnonymousProgram>(&anonymous_program)) return c.done();
  if (c.alt<U::PackageExportDeclaration>(&package_export_declaration)) return c.done();
  if (c.alt<U::TimeunitsDeclaration>(&timeunits_declaration)) return c.done();
  return c.fail();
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
