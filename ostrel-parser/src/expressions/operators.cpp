// Operator tokens of expressions and of module-path expressions.
#include "expressions/operators.hpp"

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

// As the two groups read it: the first text of the first group that matches, else of the second; one
// test of the first byte in place of a try of each text of each group.
size_t binary_operator_length(std::string_view t) {
  if (t.empty()) return 0;
  const auto at = [&](size_t i) { return i < t.size() ? t[i] : '\0'; };
  switch (t[0]) {
    case '+':
    case '/':
    case '%':
      return 1;
    case '-':
      return at(1) == '>' ? 2 : 1;
    case '*':
      return at(1) == '*' ? 2 : 1;
    case '=':
    case '!':
      if (at(1) != '=') return 0;
      return at(2) == '=' || at(2) == '?' ? 3 : 2;
    case '&':
      return at(1) == '&' ? 2 : 1;
    case '|':
      return at(1) == '|' ? 2 : 1;
    case '^':
      return at(1) == '~' ? 2 : 1;
    case '~':
      return at(1) == '^' ? 2 : 0;
    case '>':
      if (at(1) == '>') return at(2) == '>' ? 3 : 2;
      return at(1) == '=' ? 2 : 1;
    case '<':
      if (at(1) == '<') return at(2) == '<' ? 3 : 2;
      if (at(1) == '-' && at(2) == '>') return 3;
      return at(1) == '=' ? 2 : 1;
    default:
      return 0;
  }
}

// unary_operator ::= + | - | ! | ~ | & | ~& | | | ~| | ^ | ~^ | ^~
OSTREL_RULE(UnaryOperator, unary_operator, kFirstUnaryOperator) {
  OSTREL_TRY(op, first_symbol(s, "+", "-", "!", "&", "|", "~&", "~|", "~^", "^~", "^", "~"));
  return ok(s, UnaryOperator(std::move(op)));
}

// binary_operator ::= + | - | * | / | % | == | != | === | !== | ==? | !=? | && | || | **
//                   | < | <= | > | >= | & | | | ^ | ^~ | ~^ | >> | << | >>> | <<< | -> | <->
// "&&&" is read as "&&", and the "+" of "+:" as "+": the caller's next part decides.
// Where an operator matches, it is read at once (binary_operator_length); the groups are tried where
// none does, for their refusals, and in a recovering parse, whose repairs the symbols may read.
OSTREL_RULE(BinaryOperator, binary_operator, kFirstBinaryOperator) {
  if (const size_t n = binary_operator_length(s.rest); n && !parser_state().recovery) {
    OSTREL_TRY(op, symbol(s, s.rest.substr(0, n)));
    return ok(s, BinaryOperator(std::move(op)));
  }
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
