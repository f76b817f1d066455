// The scheme of the data type or implicit type, which every context that may leave its type out shares.
#pragma once

#include "framework/parser.hpp"

namespace ostrel::parser {

// The type of a context that may leave it out: the typed form, as case Typed of U, where `after` (what
// the context needs next: a name, an assignment) follows it; otherwise the implicit type, possibly
// empty, as U's ImplicitDataType case where `after` follows that. `after` is looked at, not consumed.
// There is no symbol table, so this is what tells a type name from the declared name. Each context is a
// rule of its own over this body, with its own memo key: data_type_or_implicit_<context>.
template <class U, class Typed, class T, class G>
PResult<U> type_or_implicit_form(Span s, T typed, G after) {
  Choice<U> c(s);
  if (c.template alt<Typed>(followed_by(typed, after))) return c.done();
  if (c.template alt<typename U::ImplicitDataType>(followed_by(&implicit_data_type, after))) return c.done();
  return c.fail();
}

}  // namespace ostrel::parser
