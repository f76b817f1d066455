// Concatenations: plain, constant, multiple, empty, streaming and module-path concatenations.
#include "expressions/braced_tail.hpp"
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

// A slice size counts only where the stream's own "{" follows it; otherwise it is absent and the
// input stays before it.
PResult<SliceSize> slice_size_before_brace(Span s) {
  OSTREL_TRY(size, slice_size(s));
  if (auto next = look_ahead(s, sym("{")); !next.ok()) return next.take_failure();
  return ok(s, std::move(size));
}

using StreamingBody = Tuple<StreamOperator, Opt<SliceSize>, StreamConcatenation>;

// stream_operator [ slice_size ] stream_concatenation, inside the outer braces
PResult<StreamingBody> streaming_body(Span s) {
  OSTREL_TRY(op, stream_operator(s));
  OSTREL_OPT(size, &slice_size_before_brace);
  OSTREL_TRY(stream, stream_concatenation(s));
  return ok(s, StreamingBody{std::move(op), std::move(size), std::move(stream)});
}

// expression op expression, as R: the two-operand forms of an array range.
template <class R>
PResult<R> array_range_form(Span s, const char* op) {
  OSTREL_TRY(left, expression(s));
  OSTREL_TRY(separator, symbol(s, op));
  OSTREL_TRY(right, expression(s));
  return ok(s, R(std::move(left), std::move(separator), std::move(right)));
}

}  // namespace

// concatenation ::= { expression { , expression } }
OSTREL_RULE(Concatenation, concatenation, FirstSet("{")) {
  OSTREL_TRY(items, brace(s, comma_list(&expression)));
  return ok(s, Concatenation(std::move(items)));
}

// constant_concatenation ::= { constant_expression { , constant_expression } }
OSTREL_RULE(ConstantConcatenation, constant_concatenation, FirstSet("{")) {
  OSTREL_TRY(items, brace(s, comma_list(&constant_expression)));
  return ok(s, ConstantConcatenation(std::move(items)));
}

// multiple_concatenation ::= { expression concatenation }
// A tagged member before the concatenation leaves it as the concatenation ("{ tagged a {b} }").
OSTREL_RULE(MultipleConcatenation, multiple_concatenation, FirstSet("{")) {
  OSTREL_TRY(body, brace(s, [](Span s) { return expression_then_braced(s, &concatenation); }));
  return ok(s, MultipleConcatenation(std::move(body)));
}

// constant_multiple_concatenation ::= { constant_expression constant_concatenation }
OSTREL_RULE(ConstantMultipleConcatenation, constant_multiple_concatenation, FirstSet("{")) {
  OSTREL_TRY(body, brace(s, sequence_of(&constant_expression, &constant_concatenation)));
  return ok(s, ConstantMultipleConcatenation(std::move(body)));
}

// empty_unpacked_array_concatenation ::= { }
OSTREL_RULE(EmptyUnpackedArrayConcatenation, empty_unpacked_array_concatenation, FirstSet("{")) {
  OSTREL_TRY(open, symbol(s, "{"));
  OSTREL_TRY(close, symbol(s, "}"));
  return ok(s, EmptyUnpackedArrayConcatenation(std::move(open), std::move(close)));
}

// streaming_concatenation ::= { stream_operator [ slice_size ] stream_concatenation }
OSTREL_RULE(StreamingConcatenation, streaming_concatenation, FirstSet("{")) {
  OSTREL_TRY(body, brace(s, &streaming_body));
  return ok(s, StreamingConcatenation(std::move(body)));
}

// stream_operator ::= >> | <<
OSTREL_RULE(StreamOperator, stream_operator, FirstSet("<>")) {
  OSTREL_TRY(op, first_symbol(s, ">>", "<<"));
  return ok(s, StreamOperator(std::move(op)));
}

// slice_size ::= simple_type | constant_expression
// A name that the stream's "{" follows is that name alone, as a type; one that reads on (a member, a
// select: "cfg.W {", "N-1 {") is the constant expression. A type that no expression reads ("bit") is
// the type, whatever follows it.
OSTREL_RULE(SliceSize, slice_size, kFirstExpression) {
  using U = SliceSize;
  Choice<U> c(s);
  if (c.alt<U::SimpleType>(followed_by(&simple_type, sym("{")))) return c.done();
  if (c.alt<U::ConstantExpression>(&constant_expression)) return c.done();
  if (c.alt<U::SimpleType>(&simple_type)) return c.done();
  return c.fail();
}

// stream_concatenation ::= { stream_expression { , stream_expression } }
OSTREL_RULE(StreamConcatenation, stream_concatenation, FirstSet("{")) {
  OSTREL_TRY(items, brace(s, comma_list(&stream_expression)));
  return ok(s, StreamConcatenation(std::move(items)));
}

// stream_expression ::= expression [ with [ array_range_expression ] ]
OSTREL_GUARDED_RULE(StreamExpression, stream_expression, kFirstExpression) {
  OSTREL_TRY(value, expression(s));
  OSTREL_OPT(range, sequence_of(kw("with"), in_bracket(&array_range_expression)));
  return ok(s, StreamExpression(std::move(value), std::move(range)));
}

// array_range_expression ::= expression | expression : expression | expression +: expression
//                          | expression -: expression
// The range forms come first: the separator after the leading expression decides.
OSTREL_RULE(ArrayRangeExpression, array_range_expression, kFirstExpression) {
  using U = ArrayRangeExpression;
  Choice<U> c(s);
  if (c.alt<U::ArrayRangeExpressionColon>(&array_range_expression_colon)) return c.done();
  if (c.alt<U::ArrayRangeExpressionPlusColon>(&array_range_expression_plus_colon)) return c.done();
  if (c.alt<U::ArrayRangeExpressionMinusColon>(&array_range_expression_minus_colon)) return c.done();
  if (c.alt<U::Expression>(&expression)) return c.done();
  return c.fail();
}

// expression : expression
OSTREL_GUARDED_RULE(ArrayRangeExpressionColon, array_range_expression_colon, kFirstExpression) {
  return array_range_form<ArrayRangeExpressionColon>(s, ":");
}

// expression +: expression
OSTREL_GUARDED_RULE(ArrayRangeExpressionPlusColon, array_range_expression_plus_colon, kFirstExpression) {
  return array_range_form<ArrayRangeExpressionPlusColon>(s, "+:");
}

// expression -: expression
OSTREL_GUARDED_RULE(ArrayRangeExpressionMinusColon, array_range_expression_minus_colon, kFirstExpression) {
  return array_range_form<ArrayRangeExpressionMinusColon>(s, "-:");
}

// module_path_concatenation ::= { module_path_expression { , module_path_expression } }
OSTREL_RULE(ModulePathConcatenation, module_path_concatenation, FirstSet("{")) {
  OSTREL_TRY(items, brace(s, comma_list(&module_path_expression)));
  return ok(s, ModulePathConcatenation(std::move(items)));
}

// module_path_multiple_concatenation ::= { constant_expression module_path_concatenation }
OSTREL_RULE(ModulePathMultipleConcatenation, module_path_multiple_concatenation, FirstSet("{")) {
  OSTREL_TRY(body, brace(s, sequence_of(&constant_expression, &module_path_concatenation)));
  return ok(s, ModulePathMultipleConcatenation(std::move(body)));
}

}  // namespace ostrel::parser
