// General, constant, mintypmax, parameter, genvar and module-path expressions, and the ranges.
//
// There is no precedence: a binary form is an operand, an operator and a whole expression, and the
// left-recursion guard refuses a binary form as the left operand of one at the same position, so
// chains nest to the right whatever the operators are.
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

PResult<Symbol> colon(Span s) { return symbol(s, ":"); }

// { attribute_instance }
bool attributes(Span& s, Vec<AttributeInstance>& out, Failure& f) {
  return many_part(s, out, &attribute_instance, f);
}

// "+:" or "-:", written without white space between the two characters.
PResult<Symbol> plus_colon(Span s) { return symbol(s, "+:"); }
PResult<Symbol> minus_colon(Span s) { return symbol(s, "-:"); }
PResult<Symbol> indexed_range_operator(Span s) { return choice(s, &plus_colon, &minus_colon); }

// A primary that a ",", "(", ")" or ";" follows, looked at and left in place: the common operand of
// argument lists, port connections and statements, taken without trying the other forms.
constexpr CharSet kAfterFastPrimary(",();");
PResult<Primary> expression_fast_path(Span s) {
  OSTREL_TRY(operand, primary(s));
  auto next = look_ahead(s, [](Span s) { return char_of(s, kAfterFastPrimary); });
  if (!next.ok()) return next.take_failure();
  return ok(s, std::move(operand));
}

}  // namespace

// cond_predicate ::= expression_or_cond_pattern { &&& expression_or_cond_pattern }
// The conditional operator's predicate, with memo entry and guard apart from the statement's.
OSTREL_GUARDED_RULE(CondPredicate, cond_predicate_ternary) {
  OSTREL_TRY(items, list(s, "&&&", &expression_or_cond_pattern_ternary));
  return ok(s, CondPredicate(std::move(items)));
}

// expression : expression : expression
OSTREL_GUARDED_RULE(MintypmaxExpression, mintypmax_expression_ternary) {
  OSTREL_TRY(minimum, expression(s));
  OSTREL_TRY(colon_1, colon(s));
  OSTREL_TRY(typical, expression(s));
  OSTREL_TRY(colon_2, colon(s));
  OSTREL_TRY(maximum, expression(s));
  return ok(s, MintypmaxExpression(
                   MintypmaxExpression::MintypmaxExpressionTernary{},
                   MintypmaxExpressionTernary(std::move(minimum), std::move(colon_1), std::move(typical),
                                              std::move(colon_2), std::move(maximum))));
}

// unary_module_path_operator { attribute_instance } module_path_primary
OSTREL_RULE(ModulePathExpression, module_path_expression_unary) {
  Failure f;
  OSTREL_TRY(op, unary_module_path_operator(s));
  Vec<AttributeInstance> attrs;  if (!attributes(s, attrs, f)) return f;
  OSTREL_TRY(operand, module_path_primary(s));
  return ok(s, ModulePathExpression(
                   ModulePathExpression::ModulePathExpressionUnary{},
                   ModulePathExpressionUnary(std::move(op), std::move(attrs), std::move(operand))));
}

// module_path_expression : module_path_expression : module_path_expression
OSTREL_GUARDED_RULE(ModulePathMintypmaxExpression, module_path_mintypmax_expression_ternary) {
  OSTREL_TRY(minimum, module_path_expression(s));
  OSTREL_TRY(colon_1, colon(s));
  OSTREL_TRY(typical, module_path_expression(s));
  OSTREL_TRY(colon_2, colon(s));
  OSTREL_TRY(maximum, module_path_expression(s));
  return ok(
      s, ModulePathMintypmaxExpression(
             ModulePathMintypmaxExpression::ModulePathMintypmaxExpressionTernary{},
             ModulePathMintypmaxExpressionTernary(std::move(minimum), std::move(colon_1), std::move(typical),
                                                  std::move(colon_2), std::move(maximum))));
}

// ---------------------------------------------------------------------------------------------------
// General expressions

// expression ::= primary | unary_operator { attribute_instance } primary | inc_or_dec_expression
//              | ( operator_assignment ) | expression binary_operator { attribute_instance } expression
//              | conditional_expression | inside_expression | tagged_union_expression
// The left-recursive forms come first, so that a primary is the operand of a binary form rather
// than the whole expression; a primary before ",", "(", ")" or ";" is taken at once.
OSTREL_RULE(Expression, expression) {
  Choice<Expression> c(s);
  if (c.alt<Expression::Primary>(&expression_fast_path)) return c.done();
  if (c.alt_union(&expression_binary)) return c.done();
  if (c.alt<Expression::ConditionalExpression>(&conditional_expression)) return c.done();
  if (c.alt<Expression::InsideExpression>(&inside_expression)) return c.done();
  if (c.alt_union(&expression_unary)) return c.done();
  if (c.alt<Expression::IncOrDecExpression>(&inc_or_dec_expression)) return c.done();
  if (c.alt_union(&expression_operator_assignment)) return c.done();
  if (c.alt<Expression::TaggedUnionExpression>(&tagged_union_expression)) return c.done();
  if (c.alt<Expression::Primary>(&primary)) return c.done();
  return c.fail();
}

// unary_operator { attribute_instance } primary
OSTREL_RULE(Expression, expression_unary) {
  Failure f;
  OSTREL_TRY(op, unary_operator(s));
  Vec<AttributeInstance> attrs;  if (!attributes(s, attrs, f)) return f;
  OSTREL_TRY(operand, primary(s));
  return ok(s, Expression(Expression::ExpressionUnary{},
                          ExpressionUnary(std::move(op), std::move(attrs), std::move(operand))));
}

// expression binary_operator { attribute_instance } expression
OSTREL_GUARDED_RULE(Expression, expression_binary) {
  Failure f;
  OSTREL_TRY(left, expression(s));
  OSTREL_TRY(op, binary_operator(s));
  Vec<AttributeInstance> attrs;  if (!attributes(s, attrs, f)) return f;
  OSTREL_TRY(right, expression(s));
  return ok(s,
            Expression(Expression::ExpressionBinary{},
                       ExpressionBinary(std::move(left), std::move(op), std::move(attrs), std::move(right))));
}

// ( operator_assignment )
OSTREL_RULE(Expression, expression_operator_assignment) {
  OSTREL_TRY(assignment, paren(s, &operator_assignment));
  return ok(s, Expression(Expression::ExpressionOperatorAssignment{},
                          ExpressionOperatorAssignment(std::move(assignment))));
}

// tagged_union_expression ::= tagged member_identifier [ expression ]
OSTREL_RULE(TaggedUnionExpression, tagged_union_expression) {
  Failure f;
  OSTREL_TRY(tagged, keyword(s, "tagged"));
  OSTREL_TRY(member, identifier(s));
  Opt<Expression> value;  if (!opt_part(s, value, &expression, f)) return f;
  return ok(s,
            TaggedUnionExpression(std::move(tagged), MemberIdentifier(std::move(member)), std::move(value)));
}

// inc_or_dec_expression ::= inc_or_dec_operator { attribute_instance } variable_lvalue
//                         | variable_lvalue { attribute_instance } inc_or_dec_operator
OSTREL_RULE(IncOrDecExpression, inc_or_dec_expression) {
  Choice<IncOrDecExpression> c(s);
  if (c.alt_union(&inc_or_dec_expression_prefix)) return c.done();
  if (c.alt_union(&inc_or_dec_expression_suffix)) return c.done();
  return c.fail();
}

// inc_or_dec_operator { attribute_instance } variable_lvalue
OSTREL_RULE(IncOrDecExpression, inc_or_dec_expression_prefix) {
  Failure f;
  OSTREL_TRY(op, inc_or_dec_operator(s));
  Vec<AttributeInstance> attrs;  if (!attributes(s, attrs, f)) return f;
  OSTREL_TRY(lvalue, variable_lvalue(s));
  return ok(s,
            IncOrDecExpression(IncOrDecExpression::IncOrDecExpressionPrefix{},
                               IncOrDecExpressionPrefix(std::move(op), std::move(attrs), std::move(lvalue))));
}

// variable_lvalue { attribute_instance } inc_or_dec_operator
OSTREL_GUARDED_RULE(IncOrDecExpression, inc_or_dec_expression_suffix) {
  Failure f;
  OSTREL_TRY(lvalue, variable_lvalue(s));
  Vec<AttributeInstance> attrs;  if (!attributes(s, attrs, f)) return f;
  OSTREL_TRY(op, inc_or_dec_operator(s));
  return ok(s,
            IncOrDecExpression(IncOrDecExpression::IncOrDecExpressionSuffix{},
                               IncOrDecExpressionSuffix(std::move(lvalue), std::move(attrs), std::move(op))));
}

// conditional_expression ::= cond_predicate ? { attribute_instance } expression : expression
OSTREL_GUARDED_RULE(ConditionalExpression, conditional_expression) {
  Failure f;
  OSTREL_TRY(predicate, cond_predicate_ternary(s));
  OSTREL_TRY(question, symbol(s, "?"));
  Vec<AttributeInstance> attrs;  if (!attributes(s, attrs, f)) return f;
  OSTREL_TRY(if_true, expression(s));
  OSTREL_TRY(colon_, colon(s));
  OSTREL_TRY(if_false, expression(s));
  return ok(s, ConditionalExpression(std::move(predicate), std::move(question), std::move(attrs),
                                     std::move(if_true), std::move(colon_), std::move(if_false)));
}

// expression_or_cond_pattern ::= expression | cond_pattern, the pattern tried first
OSTREL_RULE(ExpressionOrCondPattern, expression_or_cond_pattern_ternary) {
  Choice<ExpressionOrCondPattern> c(s);
  if (c.alt<ExpressionOrCondPattern::CondPattern>(&cond_pattern)) return c.done();
  if (c.alt<ExpressionOrCondPattern::Expression>(&expression)) return c.done();
  return c.fail();
}

// inside_expression ::= expression inside { open_range_list }
OSTREL_GUARDED_RULE(InsideExpression, inside_expression) {
  OSTREL_TRY(operand, expression(s));
  OSTREL_TRY(inside, keyword(s, "inside"));
  OSTREL_TRY(ranges, brace(s, &open_range_list));
  return ok(s, InsideExpression(std::move(operand), std::move(inside), std::move(ranges)));
}

// mintypmax_expression ::= expression | expression : expression : expression
OSTREL_RULE(MintypmaxExpression, mintypmax_expression) {
  Choice<MintypmaxExpression> c(s);
  if (c.alt_union(&mintypmax_expression_ternary)) return c.done();
  if (c.alt<MintypmaxExpression::Expression>(&expression)) return c.done();
  return c.fail();
}

// param_expression ::= mintypmax_expression | data_type | $
// Every text that is an expression is taken as one, type names included.
OSTREL_RULE(ParamExpression, param_expression) {
  Choice<ParamExpression> c(s);
  if (c.alt<ParamExpression::MintypmaxExpression>(&mintypmax_expression)) return c.done();
  if (c.alt<ParamExpression::DataType>(&data_type)) return c.done();
  if (c.alt<ParamExpression::Dollar>([](Span s) { return symbol(s, "$"); })) return c.done();
  return c.fail();
}

// ---------------------------------------------------------------------------------------------------
// Constant expressions

// constant_expression ::= constant_primary
//   | unary_operator { attribute_instance } constant_primary
//   | constant_expression binary_operator { attribute_instance } constant_expression
//   | constant_expression ? { attribute_instance } constant_expression : constant_expression
OSTREL_RULE(ConstantExpression, constant_expression) {
  Choice<ConstantExpression> c(s);
  if (c.alt_union(&constant_expression_binary)) return c.done();
  if (c.alt_union(&constant_expression_ternary)) return c.done();
  if (c.alt_union(&constant_expression_unary)) return c.done();
  if (c.alt<ConstantExpression::ConstantPrimary>(&constant_primary)) return c.done();
  return c.fail();
}

// constant_expression binary_operator { attribute_instance } constant_expression
OSTREL_GUARDED_RULE(ConstantExpression, constant_expression_binary) {
  Failure f;
  OSTREL_TRY(left, constant_expression(s));
  OSTREL_TRY(op, binary_operator(s));
  Vec<AttributeInstance> attrs;  if (!attributes(s, attrs, f)) return f;
  OSTREL_TRY(right, constant_expression(s));
  return ok(s, ConstantExpression(ConstantExpression::ConstantExpressionBinary{},
                                  ConstantExpressionBinary(std::move(left), std::move(op), std::move(attrs),
                                                           std::move(right))));
}

// constant_expression ? { attribute_instance } constant_expression : constant_expression
OSTREL_GUARDED_RULE(ConstantExpression, constant_expression_ternary) {
  Failure f;
  OSTREL_TRY(predicate, constant_expression(s));
  OSTREL_TRY(question, symbol(s, "?"));
  Vec<AttributeInstance> attrs;  if (!attributes(s, attrs, f)) return f;
  OSTREL_TRY(if_true, constant_expression(s));
  OSTREL_TRY(colon_, colon(s));
  OSTREL_TRY(if_false, constant_expression(s));
  return ok(s, ConstantExpression(
                   ConstantExpression::ConstantExpressionTernary{},
                   ConstantExpressionTernary(std::move(predicate), std::move(question), std::move(attrs),
                                             std::move(if_true), std::move(colon_), std::move(if_false))));
}

// unary_operator { attribute_instance } constant_primary
OSTREL_RULE(ConstantExpression, constant_expression_unary) {
  Failure f;
  OSTREL_TRY(op, unary_operator(s));
  Vec<AttributeInstance> attrs;  if (!attributes(s, attrs, f)) return f;
  OSTREL_TRY(operand, constant_primary(s));
  return ok(s,
            ConstantExpression(ConstantExpression::ConstantExpressionUnary{},
                               ConstantExpressionUnary(std::move(op), std::move(attrs), std::move(operand))));
}

// constant_mintypmax_expression ::= constant_expression
//                                 | constant_expression : constant_expression : constant_expression
OSTREL_RULE(ConstantMintypmaxExpression, constant_mintypmax_expression) {
  Choice<ConstantMintypmaxExpression> c(s);
  if (c.alt_union(&constant_mintypmax_expression_ternary)) return c.done();
  if (c.alt<ConstantMintypmaxExpression::ConstantExpression>(&constant_expression)) return c.done();
  return c.fail();
}

// constant_expression : constant_expression : constant_expression
OSTREL_GUARDED_RULE(ConstantMintypmaxExpression, constant_mintypmax_expression_ternary) {
  OSTREL_TRY(minimum, constant_expression(s));
  OSTREL_TRY(colon_1, colon(s));
  OSTREL_TRY(typical, constant_expression(s));
  OSTREL_TRY(colon_2, colon(s));
  OSTREL_TRY(maximum, constant_expression(s));
  return ok(s, ConstantMintypmaxExpression(ConstantMintypmaxExpression::ConstantMintypmaxExpressionTernary{},
                                           ConstantMintypmaxExpressionTernary(
                                               std::move(minimum), std::move(colon_1), std::move(typical),
                                               std::move(colon_2), std::move(maximum))));
}

// constant_param_expression ::= constant_mintypmax_expression | data_type | $
OSTREL_RULE(ConstantParamExpression, constant_param_expression) {
  Choice<ConstantParamExpression> c(s);
  if (c.alt<ConstantParamExpression::ConstantMintypmaxExpression>(&constant_mintypmax_expression))
    return c.done();
  if (c.alt<ConstantParamExpression::DataType>(&data_type)) return c.done();
  if (c.alt<ConstantParamExpression::Dollar>([](Span s) { return symbol(s, "$"); })) return c.done();
  return c.fail();
}

// ---------------------------------------------------------------------------------------------------
// Ranges: the range forms come before a bare expression, so that a:b is one range.

// constant_range_expression ::= constant_expression | constant_part_select_range
OSTREL_RULE(ConstantRangeExpression, constant_range_expression) {
  Choice<ConstantRangeExpression> c(s);
  if (c.alt<ConstantRangeExpression::ConstantPartSelectRange>(&constant_part_select_range)) return c.done();
  if (c.alt<ConstantRangeExpression::ConstantExpression>(&constant_expression)) return c.done();
  return c.fail();
}

// constant_part_select_range ::= constant_range | constant_indexed_range
OSTREL_RULE(ConstantPartSelectRange, constant_part_select_range) {
  Choice<ConstantPartSelectRange> c(s);
  if (c.alt<ConstantPartSelectRange::ConstantRange>(&constant_range)) return c.done();
  if (c.alt<ConstantPartSelectRange::ConstantIndexedRange>(&constant_indexed_range)) return c.done();
  return c.fail();
}

// constant_range ::= constant_expression : constant_expression
OSTREL_GUARDED_RULE(ConstantRange, constant_range) {
  OSTREL_TRY(left, constant_expression(s));
  OSTREL_TRY(colon_, colon(s));
  OSTREL_TRY(right, constant_expression(s));
  return ok(s, ConstantRange(std::move(left), std::move(colon_), std::move(right)));
}

// constant_indexed_range ::= constant_expression +: constant_expression
//                          | constant_expression -: constant_expression
OSTREL_GUARDED_RULE(ConstantIndexedRange, constant_indexed_range) {
  OSTREL_TRY(base, constant_expression(s));
  OSTREL_TRY(op, indexed_range_operator(s));
  OSTREL_TRY(width, constant_expression(s));
  return ok(s, ConstantIndexedRange(std::move(base), std::move(op), std::move(width)));
}

// value_range ::= expression | [ expression : expression ]
OSTREL_RULE(ValueRange, value_range) {
  Choice<ValueRange> c(s);
  if (c.alt_union(&value_range_binary)) return c.done();
  if (c.alt<ValueRange::Expression>(&expression)) return c.done();
  return c.fail();
}

// [ expression : expression ]
OSTREL_RULE(ValueRange, value_range_binary) {
  OSTREL_TRY(range, bracket(s, [](Span s) { return triple(s, &expression, &colon, &expression); }));
  return ok(s, ValueRange(ValueRange::ValueRangeBinary{}, ValueRangeBinary(std::move(range))));
}

// part_select_range ::= constant_range | indexed_range
// A colon range over constant expressions wins over an indexed range over a general one.
OSTREL_RULE(PartSelectRange, part_select_range) {
  Choice<PartSelectRange> c(s);
  if (c.alt<PartSelectRange::ConstantRange>(&constant_range)) return c.done();
  if (c.alt<PartSelectRange::IndexedRange>(&indexed_range)) return c.done();
  return c.fail();
}

// indexed_range ::= expression +: constant_expression | expression -: constant_expression
OSTREL_GUARDED_RULE(IndexedRange, indexed_range) {
  OSTREL_TRY(base, expression(s));
  OSTREL_TRY(op, indexed_range_operator(s));
  OSTREL_TRY(width, constant_expression(s));
  return ok(s, IndexedRange(std::move(base), std::move(op), std::move(width)));
}

// genvar_expression ::= constant_expression
OSTREL_RULE(GenvarExpression, genvar_expression) {
  OSTREL_TRY(value, constant_expression(s));
  return ok(s, GenvarExpression(std::move(value)));
}

// ---------------------------------------------------------------------------------------------------
// Module-path expressions

// module_path_expression ::= module_path_primary | unary_module_path_operator { attribute_instance }
//     module_path_primary | module_path_expression binary_module_path_operator { attribute_instance }
//     module_path_expression | module_path_conditional_expression
OSTREL_RULE(ModulePathExpression, module_path_expression) {
  Choice<ModulePathExpression> c(s);
  if (c.alt_union(&module_path_expression_binary)) return c.done();
  if (c.alt<ModulePathExpression::ModulePathConditionalExpression>(&module_path_conditional_expression)) {
    return c.done();
  }
  if (c.alt<ModulePathExpression::ModulePathPrimary>(&module_path_primary)) return c.done();
  if (c.alt_union(&module_path_expression_unary)) return c.done();
  return c.fail();
}

// module_path_expression binary_module_path_operator { attribute_instance } module_path_expression
OSTREL_GUARDED_RULE(ModulePathExpression, module_path_expression_binary) {
  Failure f;
  OSTREL_TRY(left, module_path_expression(s));
  OSTREL_TRY(op, binary_module_path_operator(s));
  Vec<AttributeInstance> attrs;  if (!attributes(s, attrs, f)) return f;
  OSTREL_TRY(right, module_path_expression(s));
  return ok(s, ModulePathExpression(ModulePathExpression::ModulePathExpressionBinary{},
                                    ModulePathExpressionBinary(std::move(left), std::move(op),
                                                               std::move(attrs), std::move(right))));
}

// module_path_conditional_expression ::= module_path_expression ? { attribute_instance }
//     module_path_expression : module_path_expression
OSTREL_GUARDED_RULE(ModulePathConditionalExpression, module_path_conditional_expression) {
  Failure f;
  OSTREL_TRY(predicate, module_path_expression(s));
  OSTREL_TRY(question, symbol(s, "?"));
  Vec<AttributeInstance> attrs;  if (!attributes(s, attrs, f)) return f;
  OSTREL_TRY(if_true, module_path_expression(s));
  OSTREL_TRY(colon_, colon(s));
  OSTREL_TRY(if_false, module_path_expression(s));
  return ok(s, ModulePathConditionalExpression(std::move(predicate), std::move(question), std::move(attrs),
                                               std::move(if_true), std::move(colon_), std::move(if_false)));
}

// module_path_mintypmax_expression ::= module_path_expression
//     | module_path_expression : module_path_expression : module_path_expression
OSTREL_RULE(ModulePathMintypmaxExpression, module_path_mintypmax_expression) {
  Choice<ModulePathMintypmaxExpression> c(s);
  if (c.alt_union(&module_path_mintypmax_expression_ternary)) return c.done();
  if (c.alt<ModulePathMintypmaxExpression::ModulePathExpression>(&module_path_expression)) return c.done();
  return c.fail();
}

}  // namespace ostrel::parser
