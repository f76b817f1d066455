// Operator tokens of expressions and of module-path expressions.
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

// The first of the texts that matches as a symbol, tried in order with no test of the character
// after it; a longer text is listed before every text that is its prefix.
PResult<Symbol> binary_operator_first_group(Span s) {
  return first_symbol(s, "+", "->", "-", "**", "*", "/", "%", "===", "==?", "==", "!==", "!=?", "!=", "&&",
                      "||");
}

PResult<Symbol> binary_operator_second_group(Span s) {
  return first_symbol(s, "&", "|", "^~", "^", "~^", ">>>", ">>", "<<<", "<<", "<->", "<=", "<", ">=", ">");
}

}  // namespace

// unary_operator ::= + | - | ! | ~ | & | ~& | | | ~| | ^ | ~^ | ^~
OSTREL_RULE(UnaryOperator, unary_operator, kFirstUnaryOperator) {
  OSTREL_TRY(op, first_symbol(s, "+", "-", "!", "&", "|", "~&", "~|", "~^", "^~", "^", "~"));
  return ok(s, UnaryOperator(std::move(op)));
}

// binary_operator ::= + | - | * | / | % | == | != | === | !== | ==? | !=? | && | || | **
//                   | < | <= | > | >= | & | | | ^ | ^~ | ~^ | >> | << | >>> | <<< | -> | <->
// "&&&" is read as "&&", and the "+" of "+:" as "+": the caller's next part decides.
OSTREL_RULE(BinaryOperator, binary_operator, kFirstBinaryOperator) {
  OSTREL_TRY(op, choice(s, &binary_operator_first_group, &binary_operator_second_group));
  return ok(s, BinaryOperator(std::move(op)));
}

// inc_or_dec_operator ::= ++ | --
OSTREL_RULE(IncOrDecOperator, inc_or_dec_operator, FirstSet("+-")) {
  OSTREL_TRY(op, first_symbol(s, "++", "--"));
  return ok(s, IncOrDecOperator(std::move(op)));
}

// unary_module_path_operator ::= ! | ~ | & | ~& | | | ~| | ^ | ~^ | ^~
OSTREL_RULE(UnaryModulePathOperator, unary_module_path_operator, FirstSet("!&|~^")) {
  OSTREL_TRY(op, first_symbol(s, "!", "&", "|", "~&", "~|", "~^", "^~", "^", "~"));
  return ok(s, UnaryModulePathOperator(std::move(op)));
}

// binary_module_path_operator ::= == | != | && | || | & | | | ^ | ^~ | ~^
OSTREL_RULE(BinaryModulePathOperator, binary_module_path_operator, FirstSet("=!&|^~")) {
  OSTREL_TRY(op, first_symbol(s, "==", "!=", "&&", "||", "&", "|", "^~", "^", "~^"));
  return ok(s, BinaryModulePathOperator(std::move(op)));
}

}  // namespace ostrel::parser
