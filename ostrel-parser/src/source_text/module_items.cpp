// Module items: the item layers of module bodies and generate blocks, parameter overrides, the default
// clocking and disable declarations and the elaboration system tasks.
#include "source_text/module_items.hpp"

#include "declarations/net_and_variable_types.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "instantiations/instance_form.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// Where a module or generate item can start: a name or reserved word, a system name, the attributes in
// front of it or the ";" of an empty item.
constexpr FirstSet kFirstModuleItem = kFirstIdentifier | FirstSet("$(;");
// The same without attributes: declarations, instantiations, constructs and elaboration tasks.
constexpr FirstSet kFirstCommonItem = kFirstIdentifier | FirstSet("$;");

}  // namespace

// port_declaration ; as one pair, the first part of the module, interface and program items.
PResult<Tuple<PortDeclaration, Symbol>> port_declaration_pair(Span s) {
  return sequence(s, &port_declaration, sym(";"));
}

// module_item ::= port_declaration ; | non_port_module_item
// The port comes first: `my_t x;` is an interface port declaration.
namespace {

PResult<ModuleItem> module_item_generic(Span s) {
  using U = ModuleItem;
  Choice<U> c(s);
  if (c.alt<U::PortDeclaration>(&port_declaration_pair)) return c.done();
  if (c.alt<U::NonPortModuleItem>(&non_port_module_item)) return c.done();
  return c.fail();
}

// The words of the forms of non_port_module_item other than the module or generate item, and the end
// words, at which every item form fails.
bool is_other_module_item_word(std::string_view w) {
  static constexpr std::string_view kWords[] = {"generate",  "specify",  "specparam",
                                                "program",   "module",   "macromodule",
                                                "interface", "timeunit", "timeprecision"};
  return w.starts_with("end") || is_one_of(w, kWords);
}

// The module item at s as the module or generate item that Item reads there, where the callers have
// settled that the port form fails at s, with the refusal that form notes there; where Item fails, the
// generic body runs.
template <PResult<ModuleOrGenerateItem> (*Item)(const Span&)>
PResult<ModuleItem> module_item_as(Span s) {
  using U = ModuleItem;
  using N = NonPortModuleItem;
  PResult<ModuleOrGenerateItem> item = Item(s);
  if (!item.ok()) return item.recoverable() ? module_item_generic(s) : item.take_failure();
  note_refusal(s, TriedItem::token(kIdentifierToken));
  return ok(item.rest(), U(U::NonPortModuleItem{}, N(N::ModuleOrGenerateItem{}, item.take_node())));
}

// An item that begins with a reserved word other than a direction word and the words of
// is_other_module_item_word: every port declaration form begins with a direction word or a name (the
// attributes begin with "("), so the port form fails at the word; in the other item form, the generate
// region fails there too, so the module or generate item is the result where it reads the item. Where
// it fails, the generic body runs.
PResult<ModuleItem> module_item_fast(Span s) { return module_item_as<&module_or_generate_item>(s); }

bool delayed_instance_lead(const Span& s);

// An item that begins as a delayed UDP instance (delayed_instance_lead) where the port form fails
// (instance_lead): the module or generate item is the UDP form's result where that matches, as
// named_item finds (the module instantiation fails at the "#": its parameter values need "#(", its
// instance a name). Where it fails, the generic body runs.
PResult<ModuleItem> module_item_delayed_instance(Span s) {
  return module_item_as<&module_or_generate_item_udp>(s);
}

}  // namespace

// Whether the text at s is a name, blanks and "#", or two names and "(" with blanks between: every
// port declaration form begins with a direction word, attributes or an interface port declaration,
// whose interface name must be followed by "." or a name, and that name by "[", "," or the ";" of the
// pair; so the port form fails at the "#" or the "(". Comments are left to the generic body.
bool instance_lead(const Span& s) {
  const std::string_view t = s.rest;
  const auto skip_name = [&t](size_t n) {
    while (n < t.size() && is_identifier_char(static_cast<unsigned char>(t[n]))) ++n;
    return n;
  };
  const auto skip_blanks = [&t](size_t n) {
    while (n < t.size() && is_blank(t[n])) ++n;
    return n;
  };
  size_t n = skip_blanks(skip_name(1));
  if (n == t.size()) return false;
  if (t[n] == '#') return true;
  if (!kFirstSimpleIdentifier.has(static_cast<unsigned char>(t[n]))) return false;
  n = skip_blanks(skip_name(n + 1));
  return n < t.size() && t[n] == '(';
}

OSTREL_RULE(ModuleItem, module_item, kFirstModuleItem) {
  const std::string_view word = leading_keyword(s);
  if (word.empty() && kFirstSimpleIdentifier.admits(s) && instance_lead(s)) {
    if (delayed_instance_lead(s)) {
      return with_fast_path<ModuleItem>("module_item_delayed_instance", s, &module_item_delayed_instance,
                                        &module_item_generic);
    }
    return with_fast_path<ModuleItem>("module_item_instance", s, &module_item_fast, &module_item_generic);
  }
  if (word.empty() || word == "input" || word == "output" || word == "inout" || word == "ref" ||
      is_other_module_item_word(word)) {
    return module_item_generic(s);
  }
  return with_fast_path<ModuleItem>("module_item", s, &module_item_fast, &module_item_generic);
}

// non_port_module_item ::= generate_region | module_or_generate_item | specify_block
//   | { attribute_instance } specparam_declaration | program_declaration | module_declaration
//   | interface_declaration | timeunits_declaration
namespace {

PResult<NonPortModuleItem> non_port_module_item_generic(Span s) {
  using U = NonPortModuleItem;
  Choice<U> c(s);
  if (c.alt<U::GenerateRegion>(&generate_region)) return c.done();
  if (c.alt<U::ModuleOrGenerateItem>(&module_or_generate_item)) return c.done();
  if (c.alt<U::SpecifyBlock>(&specify_block)) return c.done();
  if (c.alt_union(&non_port_module_item_specparam)) return c.done();
  if (c.alt<U::ProgramDeclaration>(&program_declaration)) return c.done();
  if (c.alt<U::ModuleDeclaration>(&module_declaration)) return c.done();
  if (c.alt<U::InterfaceDeclaration>(&interface_declaration)) return c.done();
  if (c.alt<U::TimeunitsDeclaration>(&timeunits_declaration)) return c.done();
  return c.fail();
}

}  // namespace

// Where an end word stands, the failure every form meets there (refused_at_end_word).
OSTREL_RULE(NonPortModuleItem, non_port_module_item, kFirstModuleItem) {
  return refused_at_end_word<NonPortModuleItem>("non_port_module_item", s, &non_port_module_item_generic);
}

// { attribute_instance } specparam_declaration
OSTREL_CASE_RULE(NonPortModuleItem, NonPortModuleItemSpecparam, non_port_module_item_specparam,
                 FirstSet("(s")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(decl, specparam_declaration(s));
  return ok(s, NonPortModuleItemSpecparam(std::move(attrs), std::move(decl)));
}

// module_or_generate_item ::= { attribute_instance } parameter_override
//   | { attribute_instance } gate_instantiation | { attribute_instance } udp_instantiation
//   | { attribute_instance } module_instantiation | { attribute_instance } module_common_item
// Tried parameter, module, module item, gate, UDP: every instance-shaped text is a module instantiation,
// and a UDP instantiation only takes what that form refuses. Then three forms simulators accept, each
// only where every standard form fails: a bare generate block (begin ... end), an instance without a
// name (s ();) and parameter values without parentheses (s #1 u ();).
namespace {

PResult<GenerateBlockMultiple> bare_block(Span s) {
  PResult<GenerateBlock> block = generate_block_multiple(s);
  if (!block.ok()) return block.take_failure();
  const Span rest = block.rest();
  const GenerateBlock node = block.take_node();
  return ok(rest, *node.get_if<GenerateBlock::GenerateBlockMultiple>());
}

PResult<Paren<Opt<ListOfPortConnections>>> port_connections(Span s) {
  return paren(s, [](Span s) { return optional(s, &list_of_port_connections); });
}

// { attribute_instance } module_identifier [ parameter_value_assignment ]
//   ( [ list_of_port_connections ] ) ;
PResult<ModuleOrGenerateItem::InstanceWithoutName::type> instance_without_name(Span s) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(id, identifier_as<ModuleIdentifier>(s));
  OSTREL_OPT(params, &parameter_value_assignment);
  OSTREL_TRY(ports, port_connections(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ModuleOrGenerateItem::InstanceWithoutName::type{
                   std::move(attrs), std::move(id), std::move(params), std::move(ports), std::move(semi)});
}

// { attribute_instance } module_identifier # delay_value hierarchical_instance
//   { , hierarchical_instance } ;
// The value is a number or a name, as a delay is written: what simulators take there.
PResult<ModuleOrGenerateItem::BareParameterValue::type> bare_parameter_value(Span s) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(id, identifier_as<ModuleIdentifier>(s));
  OSTREL_TRY(hash, symbol(s, "#"));
  OSTREL_TRY(value, delay_value(s));
  OSTREL_TRY(instances, list(s, ",", &hierarchical_instance));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ModuleOrGenerateItem::BareParameterValue::type{std::move(attrs), std::move(id),
                                                              std::move(hash), std::move(value),
                                                              std::move(instances), std::move(semi)});
}

PResult<ModuleOrGenerateItem> module_or_generate_item_generic(const Span& s) {
  using U = ModuleOrGenerateItem;
  Choice<U> c(s);
  if (c.alt_union(&module_or_generate_item_parameter)) return c.done();
  if (c.alt_union(&module_or_generate_item_module)) return c.done();
  if (c.alt_union(&module_or_generate_item_module_item)) return c.done();
  if (c.alt_union(&module_or_generate_item_gate)) return c.done();
  if (c.alt_union(&module_or_generate_item_udp)) return c.done();
  if (c.alt<U::Block>(&bare_block)) return c.done();
  if (c.alt<U::InstanceWithoutName>(&instance_without_name)) return c.done();
  if (c.alt<U::BareParameterValue>(&bare_parameter_value)) return c.done();
  return c.fail();
}

// The words that begin a gate instantiation, and no other module or generate item.
bool is_gate_word(std::string_view w) {
  static constexpr std::string_view kGateWords[] = {
      "and",    "nand",   "or",      "nor",     "xor",      "xnor",     "buf",    "not",     "bufif0",
      "bufif1", "notif0", "notif1",  "nmos",    "pmos",     "rnmos",    "rpmos",  "cmos",    "rcmos",
      "tran",   "rtran",  "tranif0", "tranif1", "rtranif0", "rtranif1", "pullup", "pulldown"};
  return is_one_of(w, kGateWords);
}

using DeclarationCase = PResult<PackageOrGenerateItemDeclaration> (*)(const Span&);
[[gnu::noinline]] PResult<ModuleOrGenerateItem> declaration_item(Span s, DeclarationCase decl);
PResult<PackageOrGenerateItemDeclaration> data_declaration_case(const Span& s);
PResult<PackageOrGenerateItemDeclaration> net_declaration_case(const Span& s);

// Whether "#" follows the name that begins the text at s and its blanks, with no "(" (nor a comment,
// which could hide one) after the "#" and its blanks.
bool delayed_instance_lead(const Span& s) {
  const std::string_view t = s.rest;
  size_t n = 1;
  while (n < t.size() && is_identifier_char(static_cast<unsigned char>(t[n]))) ++n;
  while (n < t.size() && is_blank(t[n])) ++n;
  if (n == t.size() || t[n] != '#') return false;
  ++n;
  while (n < t.size() && is_blank(t[n])) ++n;
  return n < t.size() && t[n] != '(' && t[n] != '/';
}

// The module instantiation form at s, where a simple name begins the text, as its rule reads it, without
// the rule's call (it keeps no memo entry): the attributes refused by their first byte, noted at s, then
// the instantiation.
PResult<ModuleOrGenerateItem> module_form_in_place(Span s) {
  using U = ModuleOrGenerateItem;
  (void)attribute_instance(s);
  PResult<ModuleInstantiation> instance = module_instantiation_in_place(s);
  if (!instance.ok()) return instance.take_failure();
  return ok(instance.rest(),
            U(U::ModuleOrGenerateItemModule{}, ModuleOrGenerateItemModule({}, instance.take_node())));
}

// An item that begins with a name that is no reserved word. The parameter override needs "defparam",
// so the module instantiation, the next form, is the result where it matches or fails for good. Where
// it fails and "#" without "(" follows the name (delayed_instance_lead), the UDP instantiation
// "udp #1 u (q, a);" is the result where it matches: the interface and program instantiations and a
// class type's declaration need "#(" after the name too, and the one other module item form that a
// name and "#" begin, a net declaration of a net type with its delay control, needs "=", "," or ";"
// after each net name and its dimensions, where a UDP instance that reads as far has "(" (and before it
// only a name and its range, or nothing). So every form before the UDP form fails, whatever the guard
// of the module item form, and their refusals lie short of the UDP's end. Elsewhere, and where the UDP
// form fails, the generic body decides.
// Where the module instantiation fails otherwise, the module item form, the next, is the result where
// it matches or fails for good.
[[gnu::noinline]] PResult<ModuleOrGenerateItem> named_item(Span s) {
  PResult<ModuleOrGenerateItem> module = module_form_in_place(s);
  if (module.ok() || !module.recoverable()) return module;
  if (delayed_instance_lead(s)) {
    PResult<ModuleOrGenerateItem> udp = module_or_generate_item_udp(s);
    if (udp.ok() || !udp.recoverable()) return udp;
  }
  PResult<ModuleOrGenerateItem> item = module_or_generate_item_module_item(s);
  if (item.ok() || !item.recoverable()) return item;
  return module_or_generate_item_generic(s);
}

// An item that begins with a reserved word other than "defparam": the parameter override needs that
// word and the module instantiation a name, so both fail there (refusing the name), and the module item
// form, where it reads the item, is the first to succeed. A gate word begins no module item, so there
// the gate form is the first. Where that form fails, the generic body tries the rest.
PResult<ModuleOrGenerateItem> module_or_generate_item_fast(Span s) {
  const std::string_view word = leading_keyword(s);
  if (word.empty() && kFirstSimpleIdentifier.admits(s)) return named_item(s);
  // No item begins with an end word, and only the bare block with "begin": the generic body decides.
  if (word.empty() || word == "defparam" || word == "begin" || word.starts_with("end")) {
    return module_or_generate_item_generic(s);
  }
  if (is_data_type_word(word) || word == "typedef") return declaration_item(s, &data_declaration_case);
  if (is_net_type_word(word)) return declaration_item(s, &net_declaration_case);
  PResult<ModuleOrGenerateItem> item =
      is_gate_word(word) ? module_or_generate_item_gate(s) : module_or_generate_item_module_item(s);
  // The depth limit passes up as the generic body passes it; running that body again would meet it
  // again, at a cost doubling with each level of nesting.
  if (!item.ok()) return item.recoverable() ? module_or_generate_item_generic(s) : std::move(item);
  note_refusal(s, TriedItem::token(kIdentifierToken));
  return item;
}

// An item that begins with a data type word or "typedef" (a data declaration, decl being
// data_declaration_case), or with a net type word (a net declaration, net_declaration_case), under a
// module item form that the guard lets run: each layer of the module item takes the declaration, the
// first of its forms, which the word begins; no form before it begins with such a word (the net
// declaration, the first form of its layer, fails at a data type word). The declaration reads the word
// before anything that could reach this position again, so the guard flag that the module item form
// sets here changes nothing inside it.
PResult<ModuleOrGenerateItem> declaration_item(Span s, DeclarationCase decl_case) {
  using U = ModuleOrGenerateItem;
  if (read_guard_flag(s, guard_slot::module_or_generate_item_module_item)) {
    return module_or_generate_item_generic(s);
  }
  PResult<PackageOrGenerateItemDeclaration> decl = decl_case(s);
  if (!decl.ok()) return decl.recoverable() ? module_or_generate_item_generic(s) : decl.take_failure();
  note_refusal(s, TriedItem::token(kIdentifierToken));
  using M = ModuleOrGenerateItemDeclaration;
  return ok(decl.rest(),
            U(U::ModuleOrGenerateItemModuleItem{},
              ModuleOrGenerateItemModuleItem(
                  Vec<AttributeInstance>{},
                  ModuleCommonItem(ModuleCommonItem::ModuleOrGenerateItemDeclaration{},
                                   M(M::PackageOrGenerateItemDeclaration{}, decl.take_node())))));
}

PResult<PackageOrGenerateItemDeclaration> data_declaration_case(const Span& s) {
  using D = PackageOrGenerateItemDeclaration;
  return as_case<D, D::DataDeclaration>(s, &data_declaration);
}

PResult<PackageOrGenerateItemDeclaration> net_declaration_case(const Span& s) {
  using D = PackageOrGenerateItemDeclaration;
  return as_case<D, D::NetDeclaration>(s, &net_declaration);
}

}  // namespace

OSTREL_RULE(ModuleOrGenerateItem, module_or_generate_item, kFirstModuleItem) {
  return with_fast_path<ModuleOrGenerateItem>("module_or_generate_item", s, &module_or_generate_item_fast,
                                              &module_or_generate_item_generic);
}

OSTREL_CASE_RULE(ModuleOrGenerateItem, ModuleOrGenerateItemParameter, module_or_generate_item_parameter,
                 FirstSet("(d")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, parameter_override(s));
  return ok(s, ModuleOrGenerateItemParameter(std::move(attrs), std::move(item)));
}

OSTREL_CASE_RULE(ModuleOrGenerateItem, ModuleOrGenerateItemModule, module_or_generate_item_module,
                 kFirstIdentifier | FirstSet("(")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, module_instantiation(s));
  return ok(s, ModuleOrGenerateItemModule(std::move(attrs), std::move(item)));
}

// Guarded: generate constructs hold module or generate items that reach this position again.
OSTREL_GUARDED_CASE_RULE(ModuleOrGenerateItem, ModuleOrGenerateItemModuleItem,
                         module_or_generate_item_module_item, kFirstModuleItem) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, module_common_item(s));
  return ok(s, ModuleOrGenerateItemModuleItem(std::move(attrs), std::move(item)));
}

OSTREL_CASE_RULE(ModuleOrGenerateItem, ModuleOrGenerateItemGate, module_or_generate_item_gate,
                 kFirstIdentifier | FirstSet("(")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, gate_instantiation(s));
  return ok(s, ModuleOrGenerateItemGate(std::move(attrs), std::move(item)));
}

OSTREL_CASE_RULE(ModuleOrGenerateItem, ModuleOrGenerateItemUdp, module_or_generate_item_udp,
                 kFirstIdentifier | FirstSet("(")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, udp_instantiation(s));
  return ok(s, ModuleOrGenerateItemUdp(std::move(attrs), std::move(item)));
}

// parameter_override ::= defparam list_of_defparam_assignments ;
OSTREL_RULE(ParameterOverride, parameter_override, FirstSet("d")) {
  OSTREL_TRY(defparam, keyword(s, "defparam"));
  OSTREL_TRY(assignments, list_of_defparam_assignments(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ParameterOverride(std::move(defparam), std::move(assignments), std::move(semi)));
}

// module_common_item ::= module_or_generate_item_declaration | interface_instantiation
//   | program_instantiation | assertion_item | bind_directive | continuous_assign | net_alias
//   | initial_construct | final_construct | always_construct | loop_generate_construct
//   | conditional_generate_construct | elaboration_system_task
// Declarations first; the interface form takes every text the program form would.
namespace {

PResult<ModuleCommonItem> module_common_item_generic(Span s) {
  using U = ModuleCommonItem;
  Choice<U> c(s);
  if (c.alt<U::ModuleOrGenerateItemDeclaration>(&module_or_generate_item_declaration)) return c.done();
  if (c.alt<U::InterfaceInstantiation>(&interface_instantiation)) return c.done();
  if (c.alt<U::ProgramInstantiation>(&program_instantiation)) return c.done();
  if (c.alt<U::AssertionItem>(&assertion_item)) return c.done();
  if (c.alt<U::BindDirective>(&bind_directive)) return c.done();
  if (c.alt<U::ContinuousAssign>(&continuous_assign)) return c.done();
  if (c.alt<U::NetAlias>(&net_alias)) return c.done();
  if (c.alt<U::InitialConstruct>(&initial_construct)) return c.done();
  if (c.alt<U::FinalConstruct>(&final_construct)) return c.done();
  if (c.alt<U::AlwaysConstruct>(&always_construct)) return c.done();
  if (c.alt<U::LoopGenerateConstruct>(&loop_generate_construct)) return c.done();
  if (c.alt<U::ConditionalGenerateConstruct>(&conditional_generate_construct)) return c.done();
  if (c.alt<U::ElaborationSystemTask>(&elaboration_system_task)) return c.done();
  return c.fail();
}

// An item that begins with "assign", an always word, "initial", "final", "for", "if" or "case", each
// reserved: no declaration begins with these words, the instantiations and assertion items begin with
// a name or an assertion word, the bind directive with "bind", so the one form that the word begins is
// the first to succeed where it reads the item. A net type word begins a declaration, the first form.
// Elsewhere, and where that form fails, the generic body runs.
PResult<ModuleCommonItem> module_common_item_fast(Span s) {
  using U = ModuleCommonItem;
  const std::string_view word = leading_keyword(s);
  PResult<U> item = [&]() -> PResult<U> {
    if (word == "assign") return as_case<U, U::ContinuousAssign>(s, &continuous_assign);
    if (word == "always" || word == "always_ff" || word == "always_comb" || word == "always_latch")
      return as_case<U, U::AlwaysConstruct>(s, &always_construct);
    if (word == "initial") return as_case<U, U::InitialConstruct>(s, &initial_construct);
    if (word == "final") return as_case<U, U::FinalConstruct>(s, &final_construct);
    if (word == "for") return as_case<U, U::LoopGenerateConstruct>(s, &loop_generate_construct);
    if (word == "if" || word == "case")
      return as_case<U, U::ConditionalGenerateConstruct>(s, &conditional_generate_construct);
    if (is_net_type_word(word))
      return as_case<U, U::ModuleOrGenerateItemDeclaration>(s, &module_or_generate_item_declaration);
    return fail(s, EntryKind::Refused);
  }();
  if (!item.ok()) return item.recoverable() ? module_common_item_generic(s) : std::move(item);
  note_refusal(s, TriedItem::token(kIdentifierToken));
  return item;
}

}  // namespace

OSTREL_RULE(ModuleCommonItem, module_common_item, kFirstCommonItem) {
  return with_fast_path<ModuleCommonItem>("module_common_item", s, &module_common_item_fast,
                                          &module_common_item_generic);
}

// module_or_generate_item_declaration ::= package_or_generate_item_declaration | genvar_declaration
//   | clocking_declaration | default clocking clocking_identifier ;
//   | default disable iff expression_or_dist ;
// A clocking block needs its event, so `default clocking cb;` falls through to the reference form.
OSTREL_RULE(ModuleOrGenerateItemDeclaration, module_or_generate_item_declaration, kFirstCommonItem) {
  using U = ModuleOrGenerateItemDeclaration;
  Choice<U> c(s);
  if (c.alt<U::PackageOrGenerateItemDeclaration>(&package_or_generate_item_declaration)) return c.done();
  if (c.alt<U::GenvarDeclaration>(&genvar_declaration)) return c.done();
  if (c.alt<U::ClockingDeclaration>(&clocking_declaration)) return c.done();
  if (c.alt_union(&module_or_generate_item_declaration_clocking)) return c.done();
  if (c.alt_union(&module_or_generate_item_declaration_disable)) return c.done();
  return c.fail();
}

// default clocking clocking_identifier ;
OSTREL_CASE_RULE(ModuleOrGenerateItemDeclaration, ModuleOrGenerateItemDeclarationClocking,
                 module_or_generate_item_declaration_clocking, FirstSet("d")) {
  return default_clocking_form<ModuleOrGenerateItemDeclarationClocking>(s);
}

// default disable iff expression_or_dist ;
OSTREL_CASE_RULE(ModuleOrGenerateItemDeclaration, ModuleOrGenerateItemDeclarationDisable,
                 module_or_generate_item_declaration_disable, FirstSet("d")) {
  return default_disable_form<ModuleOrGenerateItemDeclarationDisable>(s);
}

// ---------------------------------------------------------------------------------------------------
// Elaboration system tasks

namespace {

PResult<Opt<ListOfArguments>> optional_arguments(Span s) { return optional(s, &list_of_arguments); }

using FatalArguments = Tuple<FinishNumber, Opt<Tuple<Symbol, ListOfArguments>>>;

// finish_number [ , list_of_arguments ]: a "," without arguments after it stays unread.
PResult<FatalArguments> fatal_arguments(Span s) {
  OSTREL_TRY(number, finish_number(s));
  OSTREL_OPT(rest, sequence_of(sym(","), &list_of_arguments));
  return ok(s, FatalArguments{std::move(number), std::move(rest)});
}

// ( [ list_of_arguments ] ) ;, the tail of $error, $warning and $info.
template <class R>
PResult<R> severity_task(Span s, const char* name) {
  OSTREL_TRY(task, keyword(s, name));
  OSTREL_OPT(args, in_paren(&optional_arguments));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, R(std::move(task), std::move(args), std::move(semi)));
}

// $fatal whose first argument is no number ($fatal("message");), as the system call it reads as: a form
// simulators accept, tried after the standard one. A number there is a finish number, 0, 1 or 2 only.
PResult<Tuple<SystemTfCall, Symbol>> fatal_without_number(Span s) {
  if (auto fatal = look_ahead(s, kw("$fatal")); !fatal.ok()) return fatal.take_failure();
  auto number = look_ahead(
      s, sequence_of(kw("$fatal"), sym("("), [](Span s) { return char_of(s, CharSet("0123456789")); }));
  if (number.ok()) return fail(s, EntryKind::Unwanted);
  return sequence(s, &system_tf_call, sym(";"));
}

}  // namespace

// elaboration_system_task ::= $fatal [ ( finish_number [ , list_of_arguments ] ) ] ;
//   | $error [ ( [ list_of_arguments ] ) ] ; | $warning [ ( [ list_of_arguments ] ) ] ;
//   | $info [ ( [ list_of_arguments ] ) ] ;
OSTREL_RULE(ElaborationSystemTask, elaboration_system_task, FirstSet("$")) {
  using U = ElaborationSystemTask;
  Choice<U> c(s);
  if (c.alt_union(&elaboration_system_task_fatal)) return c.done();
  if (c.alt_union(&elaboration_system_task_error)) return c.done();
  if (c.alt_union(&elaboration_system_task_warning)) return c.done();
  if (c.alt_union(&elaboration_system_task_info)) return c.done();
  if (c.alt<U::FatalWithoutNumber>(&fatal_without_number)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(ElaborationSystemTask, ElaborationSystemTaskFatal, elaboration_system_task_fatal,
                 FirstSet("$")) {
  OSTREL_TRY(task, keyword(s, "$fatal"));
  OSTREL_OPT(args, in_paren(&fatal_arguments));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, ElaborationSystemTaskFatal(std::move(task), std::move(args), std::move(semi)));
}

OSTREL_CASE_RULE(ElaborationSystemTask, ElaborationSystemTaskError, elaboration_system_task_error,
                 FirstSet("$")) {
  return severity_task<ElaborationSystemTaskError>(s, "$error");
}

OSTREL_CASE_RULE(ElaborationSystemTask, ElaborationSystemTaskWarning, elaboration_system_task_warning,
                 FirstSet("$")) {
  return severity_task<ElaborationSystemTaskWarning>(s, "$warning");
}

OSTREL_CASE_RULE(ElaborationSystemTask, ElaborationSystemTaskInfo, elaboration_system_task_info,
                 FirstSet("$")) {
  return severity_task<ElaborationSystemTaskInfo>(s, "$info");
}

// finish_number ::= 0 | 1 | 2, symbols without a boundary test: `$fatal(10);` fails at the "0".
OSTREL_RULE(FinishNumber, finish_number, FirstSet("012")) {
  return one_of_symbols<FinishNumber>(s, "0", "1", "2");
}

// ---------------------------------------------------------------------------------------------------
// Bind directives

// bind_directive ::= bind bind_target_scope [ : bind_target_instance_list ] bind_instantiation
//   | bind bind_target_instance bind_instantiation
// A plain name is a scope; paths, "$root" and selects reach the instance form.
OSTREL_RULE(BindDirective, bind_directive, FirstSet("b")) {
  using U = BindDirective;
  Choice<U> c(s);
  if (c.alt_union(&bind_directive_scope)) return c.done();
  if (c.alt_union(&bind_directive_instance)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(BindDirective, BindDirectiveScope, bind_directive_scope, FirstSet("b")) {
  OSTREL_TRY(bind_keyword, keyword(s, "bind"));
  OSTREL_TRY(scope, bind_target_scope(s));
  OSTREL_OPT(instances, sequence_of(sym(":"), &bind_target_instance_list));
  OSTREL_TRY(instantiation, bind_instantiation(s));
  return ok(s, BindDirectiveScope(std::move(bind_keyword), std::move(scope), std::move(instances),
                                  std::move(instantiation)));
}

OSTREL_CASE_RULE(BindDirective, BindDirectiveInstance, bind_directive_instance, FirstSet("b")) {
  OSTREL_TRY(bind_keyword, keyword(s, "bind"));
  OSTREL_TRY(instance, bind_target_instance(s));
  OSTREL_TRY(instantiation, bind_instantiation(s));
  return ok(s, BindDirectiveInstance(std::move(bind_keyword), std::move(instance), std::move(instantiation)));
}

// bind_target_scope ::= module_identifier | interface_identifier
// Both read the same name, so the interface case is never built.
OSTREL_RULE(BindTargetScope, bind_target_scope, kFirstIdentifier) {
  using U = BindTargetScope;
  Choice<U> c(s);
  if (c.alt<U::ModuleIdentifier>(&identifier_as<ModuleIdentifier>)) return c.done();
  if (c.alt<U::InterfaceIdentifier>(&identifier_as<InterfaceIdentifier>)) return c.done();
  return c.fail();
}

// bind_target_instance ::= hierarchical_identifier constant_bit_select
OSTREL_RULE(BindTargetInstance, bind_target_instance, kFirstHierarchical) {
  OSTREL_TRY(id, hierarchical_identifier(s));
  OSTREL_TRY(select, constant_bit_select(s));
  return ok(s, BindTargetInstance(std::move(id), std::move(select)));
}

// bind_target_instance_list ::= bind_target_instance { , bind_target_instance }
OSTREL_RULE(BindTargetInstanceList, bind_target_instance_list, kFirstHierarchical) {
  OSTREL_TRY(items, list(s, ",", &bind_target_instance));
  return ok(s, BindTargetInstanceList(std::move(items)));
}

// bind_instantiation ::= program_instantiation | module_instantiation | interface_instantiation
//   | checker_instantiation
// The first three read the same text, so the program form takes them all; a checker instance takes what
// they refuse, such as a name after a package scope.
OSTREL_RULE(BindInstantiation, bind_instantiation, kFirstIdentifier | FirstSet("$")) {
  using U = BindInstantiation;
  Choice<U> c(s);
  if (c.alt<U::ProgramInstantiation>(&program_instantiation)) return c.done();
  if (c.alt<U::ModuleInstantiation>(&module_instantiation)) return c.done();
  if (c.alt<U::InterfaceInstantiation>(&interface_instantiation)) return c.done();
  if (c.alt<U::CheckerInstantiation>(&checker_instantiation)) return c.done();
  return c.fail();
}

}  // namespace ostrel::parser
