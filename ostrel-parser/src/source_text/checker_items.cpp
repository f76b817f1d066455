// Checker items: the port list of a checker, the items of checker bodies and their declarations.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/generate_items.hpp"
#include "source_text/module_items.hpp"

namespace ostrel::parser {

namespace {

// A name or reserved word, a system name ($unit before a type or checker name, an elaboration task) or
// the ";" of an empty item.
constexpr FirstSet kFirstCheckerItem = kFirstIdentifier | FirstSet("$;");
// Attributes, a direction, a formal type or the port's name.
constexpr FirstSet kFirstCheckerPort = kFirstDataTypeOrImplicit | FirstSet("(");

}  // namespace

// checker_port_list ::= checker_port_item { , checker_port_item }
OSTREL_RULE(CheckerPortList, checker_port_list, kFirstCheckerPort) {
  OSTREL_TRY(items, list(s, ",", &checker_port_item));
  return ok(s, CheckerPortList(std::move(items)));
}

// checker_port_item ::= { attribute_instance } [ checker_port_direction ] property_formal_type
//   formal_port_identifier { variable_dimension } [ = property_actual_arg ]
// A "=" without an argument after it stays unread.
OSTREL_RULE(CheckerPortItem, checker_port_item, kFirstCheckerPort) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_OPT(direction, &checker_port_direction);
  OSTREL_TRY(type, property_formal_type(s));
  OSTREL_TRY(id, identifier_as<FormalPortIdentifier>(s));
  OSTREL_MANY(dims, &variable_dimension);
  OSTREL_OPT(value, equals_value(&property_actual_arg));
  return ok(s, CheckerPortItem(std::move(attrs), std::move(direction), std::move(type), std::move(id),
                               std::move(dims), std::move(value)));
}

// checker_port_direction ::= input | output
OSTREL_RULE(CheckerPortDirection, checker_port_direction, FirstSet("io")) {
  return one_of_keywords<CheckerPortDirection>(s, "input", "output");
}

// checker_or_generate_item ::= checker_or_generate_item_declaration | initial_construct | always_construct
//   | final_construct | assertion_item | continuous_assign | checker_generate_item
OSTREL_RULE(CheckerOrGenerateItem, checker_or_generate_item, kFirstCheckerItem) {
  using U = CheckerOrGenerateItem;
  Choice<U> c(s);
  if (c.alt<U::CheckerOrGenerateItemDeclaration>(&checker_or_generate_item_declaration)) return c.done();
  if (c.alt<U::InitialConstruct>(&initial_construct)) return c.done();
  if (c.alt<U::AlwaysConstruct>(&always_construct)) return c.done();
  if (c.alt<U::FinalConstruct>(&final_construct)) return c.done();
  if (c.alt<U::AssertionItem>(&assertion_item)) return c.done();
  if (c.alt<U::ContinuousAssign>(&continuous_assign)) return c.done();
  if (c.alt<U::CheckerGenerateItem>(&checker_generate_item)) return c.done();
  return c.fail();
}

// checker_or_generate_item_declaration ::= [ rand ] data_declaration | function_declaration
//   | checker_declaration | assertion_item_declaration | covergroup_declaration | genvar_declaration
//   | clocking_declaration | default clocking clocking_identifier ; | default disable iff expression_or_dist
//   ; | ;
// A checker has no net declarations: `T x;` is a data declaration. A clocking block needs its event, so
// `default clocking cb;` falls through to the reference form.
OSTREL_RULE(CheckerOrGenerateItemDeclaration, checker_or_generate_item_declaration, kFirstCheckerItem) {
  using U = CheckerOrGenerateItemDeclaration;
  Choice<U> c(s);
  if (c.alt_union(&checker_or_generate_item_declaration_data)) return c.done();
  if (c.alt<U::FunctionDeclaration>(&function_declaration)) return c.done();
  if (c.alt<U::CheckerDeclaration>(&checker_declaration)) return c.done();
  if (c.alt<U::AssertionItemDeclaration>(&assertion_item_declaration)) return c.done();
  if (c.alt<U::CovergroupDeclaration>(&covergroup_declaration)) return c.done();
  if (c.alt<U::GenvarDeclaration>(&genvar_declaration)) return c.done();
  if (c.alt<U::ClockingDeclaration>(&clocking_declaration)) return c.done();
  if (c.alt_union(&checker_or_generate_item_declaration_clocking)) return c.done();
  if (c.alt_union(&checker_or_generate_item_declaration_disable)) return c.done();
  if (c.alt<U::Empty>(sym(";"))) return c.done();
  return c.fail();
}

// [ rand ] data_declaration
OSTREL_CASE_RULE(CheckerOrGenerateItemDeclaration, CheckerOrGenerateItemDeclarationData,
                 checker_or_generate_item_declaration_data, kFirstDataType) {
  OSTREL_OPT(qualifier, &rand_);
  OSTREL_TRY(decl, data_declaration(s));
  return ok(s, CheckerOrGenerateItemDeclarationData(std::move(qualifier), std::move(decl)));
}

// rand, a whole word: `rand_x` is a type name.
OSTREL_RULE_KEY(Rand, rand_, "rand", FirstSet("r")) {
  OSTREL_TRY(rand_keyword, keyword(s, "rand"));
  return ok(s, Rand(std::move(rand_keyword)));
}

// default clocking clocking_identifier ;
OSTREL_CASE_RULE(CheckerOrGenerateItemDeclaration, CheckerOrGenerateItemDeclarationClocking,
                 checker_or_generate_item_declaration_clocking, FirstSet("d")) {
  return default_clocking_form<CheckerOrGenerateItemDeclarationClocking>(s);
}

// default disable iff expression_or_dist ;
OSTREL_CASE_RULE(CheckerOrGenerateItemDeclaration, CheckerOrGenerateItemDeclarationDisable,
                 checker_or_generate_item_declaration_disable, FirstSet("d")) {
  return default_disable_form<CheckerOrGenerateItemDeclarationDisable>(s);
}

// checker_generate_item ::= loop_generate_construct | conditional_generate_construct | generate_region
//   | elaboration_system_task
OSTREL_RULE(CheckerGenerateItem, checker_generate_item, kFirstGenerateItem) {
  return generate_item_choice<CheckerGenerateItem>(s);
}

}  // namespace ostrel::parser
