// Class items: the method prototypes that class methods, extern subroutines and modports declare.
#include "framework/parser.hpp"

namespace ostrel::parser {

// method_prototype ::= task_prototype | function_prototype
OSTREL_RULE(MethodPrototype, method_prototype, FirstSet("ft")) {
  using U = MethodPrototype;
  Choice<U> c(s);
  if (c.alt<U::TaskPrototype>(&task_prototype)) return c.done();
  if (c.alt<U::FunctionPrototype>(&function_prototype)) return c.done();
  return c.fail();
}

}  // namespace ostrel::parser
