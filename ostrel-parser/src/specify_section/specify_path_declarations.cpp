// Module path declarations: the three path forms with their ";", the simple paths and the lists of path
// inputs and outputs.
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "specify_section/path_shapes.hpp"

namespace ostrel::parser {

namespace {

// ( left [ polarity_operator ] connection right ), as R of the parentheses.
template <class R, class L, class Rt>
PResult<R> simple_path_description(Span s, L left, const char* connection, Rt right) {
  OSTREL_TRY(path, paren(s, [&](Span s) { return polarity_connection(s, left, connection, right); }));
  return ok(s, R(std::move(path)));
}

}  // namespace

// path_declaration ::= simple_path_declaration ; | edge_sensitive_path_declaration ;
//                    | state_dependent_path_declaration ;
// A simple path has a terminal where an edge-sensitive one has "(" after its connection, and a
// state-dependent path starts with "if" or "ifnone", so the forms never overlap.
namespace {

constexpr auto kEdgeSensitivePath = sequence_of(&edge_sensitive_path_declaration, sym(";"));

PResult<PathDeclaration> path_declaration_generic(Span s) {
  using U = PathDeclaration;
  Choice<U> c(s);
  if (c.alt<U::Simple>(sequence_of(&simple_path_declaration, sym(";")))) return c.done();
  if (c.alt<U::EdgeSensitive>(kEdgeSensitivePath)) return c.done();
  if (c.alt<U::StateDependent>(sequence_of(&state_dependent_path_declaration, sym(";")))) return c.done();
  return c.fail();
}

// A path whose "(" an edge word follows, "(posedge ck => (q +: d)) = 1;": both simple forms read the
// "(" and then a terminal, whose name refuses the reserved word where it starts, short of anything the
// edge-sensitive form reads; so that form, the next, is the result where it matches. Elsewhere, and
// where it fails, the generic body decides.
PResult<PathDeclaration> path_declaration_fast(Span s) {
  using U = PathDeclaration;
  PResult<U> edge = as_case<U, U::EdgeSensitive>(s, kEdgeSensitivePath);
  if (edge.ok() || !edge.recoverable()) return edge;
  return path_declaration_generic(s);
}

}  // namespace

OSTREL_RULE(PathDeclaration, path_declaration, FirstSet("(i")) {
  if (!s.rest.starts_with('(') || !edge_path_lead(s.rest)) return path_declaration_generic(s);
  return with_fast_path<PathDeclaration>("path_declaration", s, &path_declaration_fast,
                                         &path_declaration_generic);
}

// simple_path_declaration ::= parallel_path_description = path_delay_value
//                           | full_path_description = path_delay_value
// The parallel form first: "(a *> q)" with single terminals fails it at "*>" and is the full form.
OSTREL_RULE(SimplePathDeclaration, simple_path_declaration, FirstSet("(")) {
  using U = SimplePathDeclaration;
  Choice<U> c(s);
  if (c.alt_union(&simple_path_declaration_parallel)) return c.done();
  if (c.alt_union(&simple_path_declaration_full)) return c.done();
  return c.fail();
}

// parallel_path_description = path_delay_value
OSTREL_CASE_RULE(SimplePathDeclaration, SimplePathDeclarationParallel, simple_path_declaration_parallel,
                 FirstSet("(")) {
  return path_with_delay<SimplePathDeclarationParallel>(s, &parallel_path_description);
}

// full_path_description = path_delay_value
OSTREL_CASE_RULE(SimplePathDeclaration, SimplePathDeclarationFull, simple_path_declaration_full,
                 FirstSet("(")) {
  return path_with_delay<SimplePathDeclarationFull>(s, &full_path_description);
}

// parallel_path_description ::= ( specify_input_terminal_descriptor [ polarity_operator ] =>
//                                 specify_output_terminal_descriptor )
OSTREL_RULE(ParallelPathDescription, parallel_path_description, FirstSet("(")) {
  return simple_path_description<ParallelPathDescription>(s, &specify_input_terminal_descriptor, "=>",
                                                          &specify_output_terminal_descriptor);
}

// full_path_description ::= ( list_of_path_inputs [ polarity_operator ] *> list_of_path_outputs )
OSTREL_RULE(FullPathDescription, full_path_description, FirstSet("(")) {
  return simple_path_description<FullPathDescription>(s, &list_of_path_inputs, "*>", &list_of_path_outputs);
}

// list_of_path_inputs ::= specify_input_terminal_descriptor { , specify_input_terminal_descriptor }
// A "," without a terminal after it is left unread.
OSTREL_RULE(ListOfPathInputs, list_of_path_inputs, kFirstIdentifier) {
  OSTREL_TRY(inputs, list(s, ",", &specify_input_terminal_descriptor));
  return ok(s, ListOfPathInputs(std::move(inputs)));
}

// list_of_path_outputs ::= specify_output_terminal_descriptor { , specify_output_terminal_descriptor }
OSTREL_RULE(ListOfPathOutputs, list_of_path_outputs, kFirstIdentifier) {
  OSTREL_TRY(outputs, list(s, ",", &specify_output_terminal_descriptor));
  return ok(s, ListOfPathOutputs(std::move(outputs)));
}

}  // namespace ostrel::parser
