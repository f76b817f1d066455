// Block item declarations: the declarations at the head of a procedural scope, each after its own
// attribute instances.
#include "framework/parser.hpp"

namespace ostrel::parser {

// block_item_declaration ::= { attribute_instance } data_declaration
//   | { attribute_instance } local_parameter_declaration ;
//   | { attribute_instance } parameter_declaration ;
//   | { attribute_instance } let_declaration
// Each form reads the attributes itself; after the first form they come from the memo table.
OSTREL_RULE(BlockItemDeclaration, block_item_declaration, kFirstDataType | FirstSet("(")) {
  Choice<BlockItemDeclaration> c(s);
  if (c.alt_union(&block_item_declaration_data)) return c.done();
  if (c.alt_union(&block_item_declaration_local_parameter)) return c.done();
  if (c.alt_union(&block_item_declaration_parameter)) return c.done();
  if (c.alt_union(&block_item_declaration_let)) return c.done();
  return c.fail();
}

// { attribute_instance } data_declaration
OSTREL_GUARDED_CASE_RULE(BlockItemDeclaration, BlockItemDeclarationData, block_item_declaration_data,
                         kFirstDataType | FirstSet("(")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(decl, data_declaration(s));
  return ok(s, BlockItemDeclarationData(std::move(attrs), std::move(decl)));
}

// { attribute_instance } local_parameter_declaration ;
OSTREL_CASE_RULE(BlockItemDeclaration, BlockItemDeclarationLocalParameter,
                 block_item_declaration_local_parameter, FirstSet("(l")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(decl, local_parameter_declaration(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, BlockItemDeclarationLocalParameter(std::move(attrs), std::move(decl), std::move(semicolon)));
}

// { attribute_instance } parameter_declaration ;
OSTREL_CASE_RULE(BlockItemDeclaration, BlockItemDeclarationParameter, block_item_declaration_parameter,
                 FirstSet("(p")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(decl, parameter_declaration(s));
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, BlockItemDeclarationParameter(std::move(attrs), std::move(decl), std::move(semicolon)));
}

// { attribute_instance } let_declaration
OSTREL_CASE_RULE(BlockItemDeclaration, BlockItemDeclarationLet, block_item_declaration_let, FirstSet("(l")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(decl, let_declaration(s));
  return ok(s, BlockItemDeclarationLet(std::move(attrs), std::move(decl)));
}

}  // namespace ostrel::parser
