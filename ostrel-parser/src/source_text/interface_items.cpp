// Interface items: the items of interface bodies and the extern task and function prototypes.
#include "framework/parser.hpp"
#include "source_text/leading_keyword.hpp"
#include "source_text/module_items.hpp"

namespace ostrel::parser {

namespace {

// A name or reserved word, a system name, attributes or the ";" of an empty item.
constexpr FirstSet kFirstInterfaceItem = kFirstIdentifier | FirstSet("$(;");

}  // namespace

// interface_item ::= port_declaration ; | non_port_interface_item
// The port comes first: `bus_t b;` is an interface port declaration.
OSTREL_RULE(InterfaceItem, interface_item, kFirstInterfaceItem) {
  using U = InterfaceItem;
  Choice<U> c(s);
  if (c.alt<U::PortDeclaration>(&port_declaration_pair)) return c.done();
  if (c.alt<U::NonPortInterfaceItem>(&non_port_interface_item)) return c.done();
  return c.fail();
}

// non_port_interface_item ::= generate_region | interface_or_generate_item | program_declaration
//   | modport_declaration | interface_declaration | timeunits_declaration
namespace {

PResult<NonPortInterfaceItem> non_port_interface_item_generic(Span s) {
  using U = NonPortInterfaceItem;
  Choice<U> c(s);
  if (c.alt<U::GenerateRegion>(&generate_region)) return c.done();
  if (c.alt<U::InterfaceOrGenerateItem>(&interface_or_generate_item)) return c.done();
  if (c.alt<U::ProgramDeclaration>(&program_declaration)) return c.done();
  if (c.alt<U::ModportDeclaration>(&modport_declaration)) return c.done();
  if (c.alt<U::InterfaceDeclaration>(&interface_declaration)) return c.done();
  if (c.alt<U::TimeunitsDeclaration>(&timeunits_declaration)) return c.done();
  return c.fail();
}

}  // namespace

// Where an end word stands, the failure every form meets there (refused_at_end_word).
OSTREL_RULE(NonPortInterfaceItem, non_port_interface_item, kFirstInterfaceItem) {
  return refused_at_end_word<NonPortInterfaceItem>("non_port_interface_item", s,
                                                   &non_port_interface_item_generic);
}

// interface_or_generate_item ::= { attribute_instance } module_common_item
//   | { attribute_instance } extern_tf_declaration
OSTREL_RULE(InterfaceOrGenerateItem, interface_or_generate_item, kFirstInterfaceItem) {
  using U = InterfaceOrGenerateItem;
  Choice<U> c(s);
  if (c.alt_union(&interface_or_generate_item_module)) return c.done();
  if (c.alt_union(&interface_or_generate_item_extern)) return c.done();
  return c.fail();
}

// Guarded: generate constructs hold items that reach this position again.
OSTREL_GUARDED_CASE_RULE(InterfaceOrGenerateItem, InterfaceOrGenerateItemModule,
                         interface_or_generate_item_module, kFirstInterfaceItem) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, module_common_item(s));
  return ok(s, InterfaceOrGenerateItemModule(std::move(attrs), std::move(item)));
}

OSTREL_CASE_RULE(InterfaceOrGenerateItem, InterfaceOrGenerateItemExtern, interface_or_generate_item_extern,
                 FirstSet("(e")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, extern_tf_declaration(s));
  return ok(s, InterfaceOrGenerateItemExtern(std::move(attrs), std::move(item)));
}

// extern_tf_declaration ::= extern method_prototype ; | extern forkjoin task_prototype ;
OSTREL_RULE(ExternTfDeclaration, extern_tf_declaration, FirstSet("e")) {
  using U = ExternTfDeclaration;
  Choice<U> c(s);
  if (c.alt_union(&extern_tf_declaration_method)) return c.done();
  if (c.alt_union(&extern_tf_declaration_task)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(ExternTfDeclaration, ExternTfDeclarationMethod, extern_tf_declaration_method,
                 FirstSet("e")) {
  OSTREL_TRY(extern_keyword, keyword(s, "extern"));
  OSTREL_TRY(prototype, method_prototype(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ExternTfDeclarationMethod(std::move(extern_keyword), std::move(prototype), std::move(semi)));
}

namespace {

// The task prototype and the record are large: they are parsed and built apart from the rule's frame.
[[gnu::noinline]] PResult<ExternTfDeclarationTask> extern_task_after(Span s, Keyword extern_keyword,
                                                                     Keyword forkjoin) {
  OSTREL_TRY(prototype, task_prototype(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ExternTfDeclarationTask(std::move(extern_keyword), std::move(forkjoin), std::move(prototype),
                                       std::move(semi)));
}

}  // namespace

OSTREL_CASE_RULE(ExternTfDeclaration, ExternTfDeclarationTask, extern_tf_declaration_task, FirstSet("e")) {
  OSTREL_TRY(extern_keyword, keyword(s, "extern"));
  OSTREL_TRY(forkjoin, keyword(s, "forkjoin"));
  return extern_task_after(s, std::move(extern_keyword), std::move(forkjoin));
}

}  // namespace ostrel::parser
