// Specify blocks: the block, its items, and the pulse-style and show-cancelled declarations.
#include <string_view>

#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

// One of the two words, list_of_path_outputs and ";": the shape of both output declarations.
template <class R>
PResult<R> output_declaration(Span s, std::string_view first, std::string_view second) {
  OSTREL_TRY(style, first_keyword(s, {first, second}));
  OSTREL_TRY(outputs, list_of_path_outputs(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, R(std::move(style), std::move(outputs), std::move(semi)));
}

}  // namespace

// specify_block ::= specify { specify_item } endspecify
// An item that does not parse ends the items, so that a bad item is reported where "endspecify" was
// wanted at its start.
OSTREL_RULE(SpecifyBlock, specify_block, FirstSet("s")) {
  OSTREL_TRY(specify, keyword(s, "specify"));
  OSTREL_MANY(items, &specify_item);
  OSTREL_TRY(endspecify, keyword(s, "endspecify"));
  return ok(s, SpecifyBlock(std::move(specify), std::move(items), std::move(endspecify)));
}

// specify_item ::= specparam_declaration | pulsestyle_declaration | showcancelled_declaration
//                | path_declaration | system_timing_check
// Each form starts with a token of its own, so the order decides nothing.
OSTREL_RULE(SpecifyItem, specify_item, FirstSet("spn(i$")) {
  using U = SpecifyItem;
  Choice<U> c(s);
  if (c.alt<U::SpecparamDeclaration>(&specparam_declaration)) return c.done();
  if (c.alt<U::PulsestyleDeclaration>(&pulsestyle_declaration)) return c.done();
  if (c.alt<U::ShowcancelledDeclaration>(&showcancelled_declaration)) return c.done();
  if (c.alt<U::PathDeclaration>(&path_declaration)) return c.done();
  if (c.alt<U::SystemTimingCheck>(&system_timing_check)) return c.done();
  return c.fail();
}

// pulsestyle_declaration ::= pulsestyle_onevent list_of_path_outputs ;
//                          | pulsestyle_ondetect list_of_path_outputs ;
OSTREL_RULE(PulsestyleDeclaration, pulsestyle_declaration, FirstSet("p")) {
  return output_declaration<PulsestyleDeclaration>(s, "pulsestyle_onevent", "pulsestyle_ondetect");
}

// showcancelled_declaration ::= showcancelled list_of_path_outputs ; | noshowcancelled list_of_path_outputs ;
OSTREL_RULE(ShowcancelledDeclaration, showcancelled_declaration, FirstSet("sn")) {
  return output_declaration<ShowcancelledDeclaration>(s, "showcancelled", "noshowcancelled");
}

}  // namespace ostrel::parser
