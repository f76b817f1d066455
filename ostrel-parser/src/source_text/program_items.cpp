// Program items: the items of program bodies and the generate items programs allow.
#include "framework/parser.hpp"
#include "source_text/generate_items.hpp"
#include "source_text/module_items.hpp"

namespace ostrel::parser {

namespace {

// A name or reserved word, a system name ($unit of a checker instance, an elaboration task), attributes
// or the ";" of an empty item.
constexpr FirstSet kFirstProgramItem = kFirstIdentifier | FirstSet("$(;");

}  // namespace

// program_item ::= port_declaration ; | non_port_program_item
// The port comes first: `T x;` is an interface port declaration.
OSTREL_RULE(ProgramItem, program_item, kFirstProgramItem) {
  using U = ProgramItem;
  Choice<U> c(s);
  if (c.alt<U::PortDeclaration>(&port_declaration_pair)) return c.done();
  if (c.alt<U::NonPortProgramItem>(&non_port_program_item)) return c.done();
  return c.fail();
}

// non_port_program_item ::= { attribute_instance } continuous_assign
//   | { attribute_instance } module_or_generate_item_declaration | { attribute_instance } initial_construct
//   | { attribute_instance } final_construct | { attribute_instance } concurrent_assertion_item
//   | timeunits_declaration | program_generate_item
// Declarations come before assertion items: a leading name is a declaration wherever one can be read.
OSTREL_RULE(NonPortProgramItem, non_port_program_item, kFirstProgramItem) {
  using U = NonPortProgramItem;
  Choice<U> c(s);
  if (c.alt_union(&non_port_program_item_assign)) return c.done();
  if (c.alt_union(&non_port_program_item_module)) return c.done();
  if (c.alt_union(&non_port_program_item_initial)) return c.done();
  if (c.alt_union(&non_port_program_item_final)) return c.done();
  if (c.alt_union(&non_port_program_item_assertion)) return c.done();
  if (c.alt<U::TimeunitsDeclaration>(&timeunits_declaration)) return c.done();
  if (c.alt<U::ProgramGenerateItem>(&program_generate_item)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(NonPortProgramItem, NonPortProgramItemAssign, non_port_program_item_assign, FirstSet("(a")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, continuous_assign(s));
  return ok(s, NonPortProgramItemAssign(std::move(attrs), std::move(item)));
}

// Guarded: generate constructs hold items that reach this position again.
OSTREL_GUARDED_CASE_RULE(NonPortProgramItem, NonPortProgramItemModule, non_port_program_item_module,
                         kFirstProgramItem) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, module_or_generate_item_declaration(s));
  return ok(s, NonPortProgramItemModule(std::move(attrs), std::move(item)));
}

OSTREL_CASE_RULE(NonPortProgramItem, NonPortProgramItemInitial, non_port_program_item_initial,
                 FirstSet("(i")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, initial_construct(s));
  return ok(s, NonPortProgramItemInitial(std::move(attrs), std::move(item)));
}

OSTREL_CASE_RULE(NonPortProgramItem, NonPortProgramItemFinal, non_port_program_item_final, FirstSet("(f")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, final_construct(s));
  return ok(s, NonPortProgramItemFinal(std::move(attrs), std::move(item)));
}

// An assertion with its optional label, or a checker instance (its name may follow "$unit::").
OSTREL_CASE_RULE(NonPortProgramItem, NonPortProgramItemAssertion, non_port_program_item_assertion,
                 kFirstIdentifier | FirstSet("($")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, concurrent_assertion_item(s));
  return ok(s, NonPortProgramItemAssertion(std::move(attrs), std::move(item)));
}

// program_generate_item ::= loop_generate_construct | conditional_generate_construct | generate_region
//   | elaboration_system_task
OSTREL_RULE(ProgramGenerateItem, program_generate_item, kFirstGenerateItem) {
  return generate_item_choice<ProgramGenerateItem>(s);
}

}  // namespace ostrel::parser
