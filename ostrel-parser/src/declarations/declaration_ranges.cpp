// Declaration ranges: packed, unpacked, associative, queue, unsized and variable dimensions.
//
// Every dimension is one bracketed group, from its "[" to its "]" and the white space after it.
#include <algorithm>

#include "expressions/plain_bound.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

using QueueSize = Tuple<Symbol, Opt<Tuple<Symbol, ConstantExpression>>>;

PResult<Tuple<Symbol, ConstantExpression>> queue_bound(Span s) {
  return sequence(s, sym(":"), &constant_expression);
}

// "$" [ : constant_expression ]: a ":" without a bound after it is left for the "]".
PResult<QueueSize> queue_size(Span s) {
  OSTREL_TRY(dollar, symbol(s, "$"));
  OSTREL_OPT(bound, &queue_bound);
  return ok(s, QueueSize{std::move(dollar), std::move(bound)});
}

}  // namespace

// unpacked_dimension ::= [ constant_range ] | [ constant_expression ]
// The range first: a single bound makes the range fail at its ":", and the expression form's bound at
// the same position is a memo hit. Where no ":" stands inside the brackets (single_bound), the range
// form fails and the expression form is tried first (from_form).
namespace {

PResult<UnpackedDimension> unpacked_dimension_generic(const Span& s) {
  Choice<UnpackedDimension> c(s);
  if (c.alt_union(&unpacked_dimension_range)) return c.done();
  if (c.alt_union(&unpacked_dimension_expression)) return c.done();
  return c.fail();
}

// How far single_bound looks for the closing bracket.
constexpr size_t kBoundScanLimit = 256;

// Whether the text from the "[" at its start to the "]" that closes it holds no ":": every bracket
// inside a bound closes inside it, so the ":" of a range would stand there. A string, a comment, an
// escaped name or a directive, which could hide a bracket, leaves the doubt to the generic body.
bool single_bound(std::string_view t) {
  const size_t limit = std::min(t.size(), kBoundScanLimit);
  size_t depth = 0;
  for (size_t n = 0; n < limit; ++n) {
    const char c = t[n];
    if (c == ':' || c == '"' || c == '\\' || c == '`' ||
        (c == '/' && n + 1 < t.size() && (t[n + 1] == '/' || t[n + 1] == '*'))) {
      return false;
    }
    if (c == '[') ++depth;
    if (c == ']' && --depth == 0) return true;
  }
  return false;
}

}  // namespace

OSTREL_RULE(UnpackedDimension, unpacked_dimension, FirstSet("[")) {
  if (!single_bound(s.rest)) return unpacked_dimension_generic(s);
  return from_form<UnpackedDimension>("unpacked_dimension", s, &unpacked_dimension_expression,
                                      &unpacked_dimension_generic);
}

OSTREL_CASE_RULE(UnpackedDimension, UnpackedDimensionRange, unpacked_dimension_range, FirstSet("[")) {
  OSTREL_TRY(range, bracket(s, &constant_range));
  return ok(s, UnpackedDimensionRange(std::move(range)));
}

OSTREL_CASE_RULE(UnpackedDimension, UnpackedDimensionExpression, unpacked_dimension_expression,
                 FirstSet("[")) {
  OSTREL_TRY(expr, bracket(s, &constant_expression));
  return ok(s, UnpackedDimensionExpression(std::move(expr)));
}

namespace {

PResult<Bracket<ConstantExpression>> packed_size(Span s) { return bracket(s, &constant_expression); }

PResult<PackedDimension> packed_dimension_generic(Span s) {
  Choice<PackedDimension> c(s);
  if (c.alt_union(&packed_dimension_range)) return c.done();
  if (c.alt<PackedDimension::UnsizedDimension>(&unsized_dimension)) return c.done();
  if (c.alt<PackedDimension::Size>(&packed_size)) return c.done();
  return c.fail();
}

// [ plain_bound : plain_bound ], the commonest packed dimension ([7:0], [W-1:0]): the range form at s,
// which is the first alternative. Any failure: not this shape, or a failure that must reach the top.
[[gnu::noinline]] PResult<PackedDimension> plain_packed_range(Span s) {
  PResult<Symbol> open = symbol(s, "[");
  if (!open.ok()) return open.take_failure();
  PResult<ConstantExpression> left = plain_bound(open.rest());
  if (!left.ok()) return left.take_failure();
  if (!left.rest().rest.starts_with(':')) return no_plain_shape(s);
  PResult<Symbol> colon = symbol(left.rest(), ":");
  if (!colon.ok()) return colon.take_failure();
  PResult<ConstantExpression> right = plain_bound(colon.rest());
  if (!right.ok()) return right.take_failure();
  if (!right.rest().rest.starts_with(']')) return no_plain_shape(s);
  PResult<Symbol> close = symbol(right.rest(), "]");
  if (!close.ok()) return close.take_failure();
  ConstantRange range(left.take_node(), colon.take_node(), right.take_node());
  return ok(close.rest(), PackedDimension(PackedDimension::PackedDimensionRange{},
                                          PackedDimensionRange(Bracket<ConstantRange>{
                                              open.take_node(), std::move(range), close.take_node()})));
}

// The range form read in place, without its own memo entry: where it succeeds, it is the first
// alternative and so the result. Elsewhere the generic body.
PResult<PackedDimension> packed_dimension_fast(Span s) {
  if (PResult<PackedDimension> plain = plain_packed_range(s); plain.ok() || !plain.recoverable())
    return plain;
  auto range = bracket(s, &constant_range);
  if (!range.ok()) return range.recoverable() ? packed_dimension_generic(s) : range.take_failure();
  return ok(range.rest(), PackedDimension(PackedDimension::PackedDimensionRange{},
                                          PackedDimensionRange(range.take_node())));
}

}  // namespace

// packed_dimension ::= [ constant_range ] | unsized_dimension
// A single size ([7]) is taken last, as simulators take it, and kept as written.
OSTREL_RULE(PackedDimension, packed_dimension, FirstSet("[")) {
  const size_t j = s.rest.find_first_not_of(" \t\r\n\f\v", 1);
  if (j == std::string_view::npos || s.rest[j] == ']') return packed_dimension_generic(s);
  return with_fast_path<PackedDimension>("packed_dimension", s, &packed_dimension_fast,
                                         &packed_dimension_generic);
}

OSTREL_CASE_RULE(PackedDimension, PackedDimensionRange, packed_dimension_range, FirstSet("[")) {
  OSTREL_TRY(range, bracket(s, &constant_range));
  return ok(s, PackedDimensionRange(std::move(range)));
}

// associative_dimension ::= [ data_type ] | [ * ]
OSTREL_RULE(AssociativeDimension, associative_dimension, FirstSet("[")) {
  Choice<AssociativeDimension> c(s);
  if (c.alt_union(&associative_dimension_data_type)) return c.done();
  if (c.alt_union(&associative_dimension_asterisk)) return c.done();
  return c.fail();
}

OSTREL_CASE_RULE(AssociativeDimension, AssociativeDimensionDataType, associative_dimension_data_type,
                 FirstSet("[")) {
  OSTREL_TRY(type, bracket(s, &data_type));
  return ok(s, AssociativeDimensionDataType(std::move(type)));
}

OSTREL_CASE_RULE(AssociativeDimension, AssociativeDimensionAsterisk, associative_dimension_asterisk,
                 FirstSet("[")) {
  OSTREL_TRY(asterisk, bracket(s, sym("*")));
  return ok(s, AssociativeDimensionAsterisk(std::move(asterisk)));
}

// variable_dimension ::= unsized_dimension | unpacked_dimension | associative_dimension | queue_dimension
// A bound or range is an unpacked dimension before the associative form is tried, so a type name in
// brackets, which is a constant primary too, is never an associative dimension.
OSTREL_RULE(VariableDimension, variable_dimension, FirstSet("[")) {
  using U = VariableDimension;
  Choice<U> c(s);
  if (c.alt<U::UnsizedDimension>(&unsized_dimension)) return c.done();
  if (c.alt<U::UnpackedDimension>(&unpacked_dimension)) return c.done();
  if (c.alt<U::AssociativeDimension>(&associative_dimension)) return c.done();
  if (c.alt<U::QueueDimension>(&queue_dimension)) return c.done();
  return c.fail();
}

// queue_dimension ::= [ $ [ : constant_expression ] ]
OSTREL_RULE(QueueDimension, queue_dimension, FirstSet("[")) {
  OSTREL_TRY(queue, bracket(s, &queue_size));
  return ok(s, QueueDimension(std::move(queue)));
}

// unsized_dimension ::= [ ]
OSTREL_RULE(UnsizedDimension, unsized_dimension, FirstSet("[")) {
  OSTREL_TRY(open, symbol(s, "["));
  OSTREL_TRY(close, symbol(s, "]"));
  return ok(s, UnsizedDimension(std::move(open), std::move(close)));
}

}  // namespace ostrel::parser
