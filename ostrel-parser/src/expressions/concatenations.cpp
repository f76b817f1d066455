// Concatenations: plain, constant, multiple, empty, streaming and module-path concatenations.
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

PResult<Symbol> open_brace(Span s) { return symbol(s, "{"); }
PResult<Symbol> shift_right(Span s) { return symbol(s, ">>"); }
PResult<Symbol> shift_left(Span s) { return symbol(s, "<<"); }

// A slice size counts only where the stream's own "{" follows it; otherwise it is absent and the
// input stays before it.
PResult<SliceSize> slice_size_before_brace(Span s) {
  OSTREL_TRY(size, slice_size(s));
  auto next = look_ahead(s, &open_brace);
  if (!next.ok()) return next.take_failure();
  return ok(s, std::move(size));
}

// with [ array_range_expression ], all or nothing
PResult<Tuple<Keyword, Bracket<ArrayRangeExpression>>> with_array_range(Span s) {
  OSTREL_TRY(with, keyword(s, "with"));
  OSTREL_TRY(range, bracket(s, &array_range_expression));
  return ok(s, Tuple<Keyword, Bracket<ArrayRangeExpression>>{std::move(with), std::move(range)});
}

using StreamingBody = Tuple<StreamOperator, Opt<SliceSize>, StreamConcatenation>;

// stream_operator [ slice_size ] stream_concatenation, inside the outer braces
PResult<StreamingBody> streaming_body(Span s) {
  Failure f;
  OSTREL_TRY(op, stream_operator(s));
  Opt<SliceSize> size;  if (!opt_part(s, size, &slice_size_before_brace, f)) return f;
  OSTREL_TRY(stream, stream_concatenation(s));
  return ok(s, StreamingBody{std::move(op), std::move(size), std::move(stream)});
}

}  // namespace

// concatenation ::= { expression { , expression } }
OSTREL_RULE(Concatenation, concatenation, FirstSet("{")) {
  OSTREL_TRY(items, brace(s, [](Span s) { return list(s, ",", &expression); }));
  return ok(s, Concatenation(std::move(items)));
}

// constant_concatenation ::= { constant_expression { , constant_expression } }
OSTREL_RULE(ConstantConcatenation, constant_concatenation, FirstSet("{")) {
  OSTREL_TRY(items, brace(s, [](Span s) { return list(s, ",", &constant_expression); }));
  return ok(s, ConstantConcatenation(std::move(items)));
}

// multiple_concatenation ::= { expression concatenation }
OSTREL_RULE(MultipleConcatenation, multiple_concatenation, FirstSet("{")) {
  OSTREL_TRY(body, brace(s, [](Span s) { return sequence(s, &expression, &concatenation); }));
  return ok(s, MultipleConcatenation(std::move(body)));
}

// constant_multiple_concatenation ::= { constant_expression constant_concatenation }
OSTREL_RULE(ConstantMultipleConcatenation, constant_multiple_concatenation, FirstSet("{")) {
  OSTREL_TRY(body,
             brace(s, [](Span s) { return sequence(s, &constant_expression, &constant_concatenation); }));
  return ok(s, ConstantMultipleConcatenation(std::move(body)));
}

// empty_unpacked_array_concatenation ::= { }
OSTREL_RULE(EmptyUnpackedArrayConcatenation, empty_unpacked_array_concatenation, FirstSet("{")) {
  OSTREL_TRY(open, open_brace(s));
  OSTREL_TRY(close, symbol(s, "}"));
  return ok(s, EmptyUnpackedArrayConcatenation(std::move(open), std::move(close)));
}

// streaming_concatenation ::= { stream_operator [ slice_size ] stream_concatenation }
OSTREL_RULE(StreamingConcatenation, streaming_concatenation, FirstSet("{")) {
  OSTREL_TRY(body, brace(s, &streaming_body));
  return ok(s, StreamingConcatenation(std::move(body)));
}

// stream_operator ::= >> | <<
OSTREL_RULE(StreamOperator, stream_operator) {
  OSTREL_TRY(op, choice(s, &shift_right, &shift_left));
  return ok(s, StreamOperator(std::move(op)));
}

// slice_size ::= simple_type | constant_expression
// A slice size that starts with a name is that name alone, as a type.
OSTREL_RULE(SliceSize, slice_size) {
  Choice<SliceSize> c(s);
  if (c.alt<SliceSize::SimpleType>(&simple_type)) return c.done();
  if (c.alt<SliceSize::ConstantExpression>(&constant_expression)) return c.done();
  return c.fail();
}

// stream_concatenation ::= { stream_expression { , stream_expression } }
OSTREL_RULE(StreamConcatenation, stream_concatenation) {
  OSTREL_TRY(items, brace(s, [](Span s) { return list(s, ",", &stream_expression); }));
  return ok(s, StreamConcatenation(std::move(items)));
}

// stream_expression ::= expression [ with [ array_range_expression ] ]
OSTREL_GUARDED_RULE(StreamExpression, stream_expression) {
  Failure f;
  OSTREL_TRY(value, expression(s));
  Opt<Tuple<Keyword, Bracket<ArrayRangeExpression>>> range;
  if (!opt_part(s, range, &with_array_range, f)) return f;
  return ok(s, StreamExpression(std::move(value), std::move(range)));
}

// array_range_expression ::= expression | expression : expression | expression +: expression
//                          | expression -: expression
// The range forms come first: the separator after the leading expression decides.
OSTREL_RULE(ArrayRangeExpression, array_range_expression) {
  Choice<ArrayRangeExpression> c(s);
  if (c.alt<ArrayRangeExpression::ArrayRangeExpressionColon>(&array_range_expression_colon)) return c.done();
  if (c.alt<ArrayRangeExpression::ArrayRangeExpressionPlusColon>(&array_range_expression_plus_colon))
    return c.done();
  if (c.alt<ArrayRangeExpression::ArrayRangeExpressionMinusColon>(&array_range_expression_minus_colon)) {
    return c.done();
  }
  if (c.alt<ArrayRangeExpression::Expression>(&expression)) return c.done();
  return c.fail();
}

// expression : expression
OSTREL_GUARDED_RULE(ArrayRangeExpressionColon, array_range_expression_colon) {
  OSTREL_TRY(left, expression(s));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(right, expression(s));
  return ok(s, ArrayRangeExpressionColon(std::move(left), std::move(colon), std::move(right)));
}

// expression +: expression
OSTREL_GUARDED_RULE(ArrayRangeExpressionPlusColon, array_range_expression_plus_colon) {
  OSTREL_TRY(base, expression(s));
  OSTREL_TRY(op, symbol(s, "+:"));
  OSTREL_TRY(width, expression(s));
  return ok(s, ArrayRangeExpressionPlusColon(std::move(base), std::move(op), std::move(width)));
}

// expression -: expression
OSTREL_GUARDED_RULE(ArrayRangeExpressionMinusColon, array_range_expression_minus_colon) {
  OSTREL_TRY(base, expression(s));
  OSTREL_TRY(op, symbol(s, "-:"));
  OSTREL_TRY(width, expression(s));
  return ok(s, ArrayRangeExpressionMinusColon(std::move(base), std::move(op), std::move(width)));
}

// module_path_concatenation ::= { module_path_expression { , module_path_expression } }
OSTREL_RULE(ModulePathConcatenation, module_path_concatenation) {
  OSTREL_TRY(items, brace(s, [](Span s) { return list(s, ",", &module_path_expression); }));
  return ok(s, ModulePathConcatenation(std::move(items)));
}

// module_path_multiple_concatenation ::= { constant_expression module_path_concatenation }
OSTREL_RULE(ModulePathMultipleConcatenation, module_path_multiple_concatenation) {
  OSTREL_TRY(body,
             brace(s, [](Span s) { return sequence(s, &constant_expression, &module_path_concatenation); }));
  return ok(s, ModulePathMultipleConcatenation(std::move(body)));
}

}  // namespace ostrel::parser
