// Randsequence statements: productions, rules, production lists, weights, production items, code
// blocks and the if, repeat and case forms over production items.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// A code block after a weight, absent where none follows.
PResult<Opt<RsCodeBlock>> optional_code_block(Span s) { return optional(s, &rs_code_block); }

// The declarations of a code block, then its statements.
PResult<Tuple<Vec<DataDeclaration>, Vec<StatementOrNull>>> code_block_body(Span s) {
  OSTREL_MANY(decls, &data_declaration);
  OSTREL_MANY(stmts, &statement_or_null);
  return ok(s, Tuple<Vec<DataDeclaration>, Vec<StatementOrNull>>{std::move(decls), std::move(stmts)});
}

// production { production } endsequence, and the record: out of line, so that the productions and the
// record are built apart from the rule's own frame.
[[gnu::noinline]] PResult<RandsequenceStatement> productions_and_end(Span s, Keyword randsequence,
                                                                     Paren<Opt<ProductionIdentifier>> top) {
  OSTREL_TRY(first, production(s));
  OSTREL_MANY(productions, &production);
  OSTREL_TRY(endsequence, keyword(s, "endsequence"));
  return ok(s, RandsequenceStatement(std::move(randsequence), std::move(top), std::move(first),
                                     std::move(productions), std::move(endsequence)));
}

// What follows a production's name, and the record: out of line, so that the ports, the rules and the
// record are built apart from the rule's own frame.
[[gnu::noinline]] PResult<Production> production_after_name(Span s, Opt<DataTypeOrVoid> return_type,
                                                            ProductionIdentifier id) {
  OSTREL_OPT(ports, in_paren(&tf_port_list));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(rules, list(s, "|", &rs_rule));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, Production(std::move(return_type), std::move(id), std::move(ports), std::move(colon),
                          std::move(rules), std::move(semicolon)));
}

// The production items of a join, and the record: out of line, apart from the rule's own frame.
[[gnu::noinline]] PResult<RsProductionListJoin> join_items(Span s, Keyword rand, Keyword join,
                                                           Opt<Paren<Expression>> expr) {
  OSTREL_TRY(first, production_item(s));
  OSTREL_TRY(second, production_item(s));
  OSTREL_MANY(items, &production_item);
  return ok(s, RsProductionListJoin(std::move(rand), std::move(join), std::move(expr), std::move(first),
                                    std::move(second), std::move(items)));
}

}  // namespace

// randsequence_statement ::= randsequence ( [ production_identifier ] ) production { production }
//   endsequence
OSTREL_RULE(RandsequenceStatement, randsequence_statement, FirstSet("r")) {
  OSTREL_TRY(randsequence, keyword(s, "randsequence"));
  OSTREL_TRY(top, in_paren_optional(&identifier_as<ProductionIdentifier>)(s));
  return productions_and_end(s, std::move(randsequence), std::move(top));
}

// production ::= [ data_type_or_void ] production_identifier [ ( tf_port_list ) ] : rs_rule { | rs_rule } ;
// A type counts only where a name follows it: in `main : a;` the name is `main`, not a class type.
// A "|" without a rule after it stays unread, and the ";" then fails on it.
OSTREL_RULE(Production, production, kFirstDataType) {
  OSTREL_OPT(return_type, followed_by(&data_type_or_void, &identifier));
  OSTREL_TRY(id, identifier_as<ProductionIdentifier>(s));
  return production_after_name(s, std::move(return_type), std::move(id));
}

// rs_rule ::= rs_production_list [ := weight_specification [ rs_code_block ] ]
// A ":=" without a weight after it stays unread.
OSTREL_RULE(RsRule, rs_rule, kFirstIdentifier | FirstSet("{")) {
  OSTREL_TRY(prods, rs_production_list(s));
  OSTREL_OPT(weight, sequence_of(sym(":="), &weight_specification, &optional_code_block));
  return ok(s, RsRule(std::move(prods), std::move(weight)));
}

// rs_production_list ::= rs_prod { rs_prod }
//   | rand join [ ( expression ) ] production_item production_item { production_item }
// "rand" is reserved, so no production item starts the first form with it.
OSTREL_RULE(RsProductionList, rs_production_list, kFirstIdentifier | FirstSet("{")) {
  Choice<RsProductionList> c(s);
  if (c.alt_union(&rs_production_list_prod)) return c.done();
  if (c.alt_union(&rs_production_list_join)) return c.done();
  return c.fail();
}

// rs_prod { rs_prod }
OSTREL_CASE_RULE(RsProductionList, RsProductionListProd, rs_production_list_prod,
                 kFirstIdentifier | FirstSet("{")) {
  OSTREL_TRY(first, rs_prod(s));
  OSTREL_MANY(prods, &rs_prod);
  return ok(s, RsProductionListProd(std::move(first), std::move(prods)));
}

// rand join [ ( expression ) ] production_item production_item { production_item }
// A parenthesis after "join" is always the join's expression.
OSTREL_CASE_RULE(RsProductionList, RsProductionListJoin, rs_production_list_join, FirstSet("r")) {
  OSTREL_TRY(rand, keyword(s, "rand"));
  OSTREL_TRY(join, keyword(s, "join"));
  OSTREL_OPT(expr, in_paren(&expression));
  return join_items(s, std::move(rand), std::move(join), std::move(expr));
}

// weight_specification ::= integral_number | ps_identifier | ( expression )
// Any other weight, a negative or real one included, is written in parentheses.
OSTREL_RULE(WeightSpecification, weight_specification, kFirstNumber | kFirstHierarchical | FirstSet("(")) {
  using U = WeightSpecification;
  Choice<U> c(s);
  if (c.alt<U::IntegralNumber>(&integral_number)) return c.done();
  if (c.alt<U::PsIdentifier>(&ps_identifier)) return c.done();
  if (c.alt_union(&weight_specification_expression)) return c.done();
  return c.fail();
}

// ( expression )
OSTREL_CASE_RULE(WeightSpecification, WeightSpecificationExpression, weight_specification_expression,
                 FirstSet("(")) {
  OSTREL_TRY(expr, paren(s, &expression));
  return ok(s, WeightSpecificationExpression(std::move(expr)));
}

// rs_code_block ::= { { data_declaration } { statement_or_null } }
// Declarations come strictly first, so `x = 1;` at the head of a block is a declaration, and a
// declaration after a statement fails the block at its "}".
OSTREL_RULE(RsCodeBlock, rs_code_block, FirstSet("{")) {
  OSTREL_TRY(body, brace(s, &code_block_body));
  return ok(s, RsCodeBlock(std::move(body)));
}

// rs_prod ::= production_item | rs_code_block | rs_if_else | rs_repeat | rs_case
// Names refuse "if", "repeat" and "case", so each form is told by its first token.
OSTREL_RULE(RsProd, rs_prod, kFirstIdentifier | FirstSet("{")) {
  using U = RsProd;
  Choice<U> c(s);
  if (c.alt<U::ProductionItem>(&production_item)) return c.done();
  if (c.alt<U::RsCodeBlock>(&rs_code_block)) return c.done();
  if (c.alt<U::RsIfElse>(&rs_if_else)) return c.done();
  if (c.alt<U::RsRepeat>(&rs_repeat)) return c.done();
  if (c.alt<U::RsCase>(&rs_case)) return c.done();
  return c.fail();
}

// production_item ::= production_identifier [ ( list_of_arguments ) ]
// Arguments that do not parse to a ")" stay unread.
OSTREL_RULE(ProductionItem, production_item, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<ProductionIdentifier>(s));
  OSTREL_OPT(args, in_paren(&list_of_arguments));
  return ok(s, ProductionItem(std::move(id), std::move(args)));
}

// rs_if_else ::= if ( expression ) production_item [ else production_item ]
// Both branches are production items; an "else" without one after it stays unread.
OSTREL_RULE(RsIfElse, rs_if_else, FirstSet("i")) {
  OSTREL_TRY(if_keyword, keyword(s, "if"));
  OSTREL_TRY(condition, paren(s, &expression));
  OSTREL_TRY(item, production_item(s));
  OSTREL_OPT(else_part, sequence_of(kw("else"), &production_item));
  return ok(s, RsIfElse(std::move(if_keyword), std::move(condition), std::move(item), std::move(else_part)));
}

// rs_repeat ::= repeat ( expression ) production_item
OSTREL_RULE(RsRepeat, rs_repeat, FirstSet("r")) {
  OSTREL_TRY(repeat, keyword(s, "repeat"));
  OSTREL_TRY(count, paren(s, &expression));
  OSTREL_TRY(item, production_item(s));
  return ok(s, RsRepeat(std::move(repeat), std::move(count), std::move(item)));
}

// rs_case ::= case ( case_expression ) rs_case_item { rs_case_item } endcase
// Only the keyword "case" opens it.
OSTREL_RULE(RsCase, rs_case, FirstSet("c")) {
  OSTREL_TRY(case_keyword, keyword(s, "case"));
  OSTREL_TRY(expr, paren(s, &case_expression));
  OSTREL_TRY(first, rs_case_item(s));
  OSTREL_MANY(items, &rs_case_item);
  OSTREL_TRY(endcase, keyword(s, "endcase"));
  return ok(s, RsCase(std::move(case_keyword), std::move(expr), std::move(first), std::move(items),
                      std::move(endcase)));
}

// rs_case_item ::= case_item_expression { , case_item_expression } : production_item ;
//   | default [ : ] production_item ;
// "default" is reserved, so it reaches the second form.
OSTREL_RULE(RsCaseItem, rs_case_item, kFirstExpression) {
  Choice<RsCaseItem> c(s);
  if (c.alt_union(&rs_case_item_nondefault)) return c.done();
  if (c.alt_union(&rs_case_item_default)) return c.done();
  return c.fail();
}

// case_item_expression { , case_item_expression } : production_item ;
OSTREL_GUARDED_CASE_RULE(RsCaseItem, RsCaseItemNondefault, rs_case_item_nondefault, kFirstExpression) {
  OSTREL_TRY(exprs, list(s, ",", &case_item_expression));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(item, production_item(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s,
            RsCaseItemNondefault(std::move(exprs), std::move(colon), std::move(item), std::move(semicolon)));
}

// default [ : ] production_item ;
OSTREL_CASE_RULE(RsCaseItem, RsCaseItemDefault, rs_case_item_default, FirstSet("d")) {
  OSTREL_TRY(default_keyword, keyword(s, "default"));
  OSTREL_OPT(colon, sym(":"));
  OSTREL_TRY(item, production_item(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, RsCaseItemDefault(std::move(default_keyword), std::move(colon), std::move(item),
                                 std::move(semicolon)));
}

}  // namespace ostrel::parser
