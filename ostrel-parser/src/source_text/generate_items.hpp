// The generate-item choice that program and checker bodies share.
#pragma once

#include "framework/parser.hpp"

namespace ostrel::parser {

// loop_generate_construct | conditional_generate_construct | generate_region | elaboration_system_task,
// built as either of the two unions with these four cases.
template <class U>
PResult<U> generate_item_choice(Span s) {
  Choice<U> c(s);
  if (c.template alt<typename U::LoopGenerateConstruct>(&loop_generate_construct)) return c.done();
  if (c.template alt<typename U::ConditionalGenerateConstruct>(&conditional_generate_construct)) {
    return c.done();
  }
  if (c.template alt<typename U::GenerateRegion>(&generate_region)) return c.done();
  if (c.template alt<typename U::ElaborationSystemTask>(&elaboration_system_task)) return c.done();
  return c.fail();
}

// The keywords the four forms begin with: "for", "if", "case", "generate" and the system names.
inline constexpr FirstSet kFirstGenerateItem = FirstSet("ficg$");

}  // namespace ostrel::parser
