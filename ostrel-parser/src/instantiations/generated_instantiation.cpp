// Generated instantiation: generate regions, loop, if and case generate constructs, generate blocks and
// the generate items they hold.
#include "behavioral_statements/statement_shapes.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// Where a generate item can start: a name or keyword, an attribute, a "$" name, a ";" or an implicit
// data type's "[".
constexpr FirstSet kFirstGenerateItem = kFirstIdentifier | FirstSet("($;[");

PResult<Genvar> genvar_keyword(Span s) {
  OSTREL_TRY(kw, keyword(s, "genvar"));
  return ok(s, Genvar(std::move(kw)));
}

using LoopHeader = Tuple<GenvarInitialization, Symbol, GenvarExpression, Symbol, GenvarIteration>;

// genvar_initialization ; genvar_expression ; genvar_iteration
PResult<LoopHeader> loop_header(Span s) {
  OSTREL_TRY(init, genvar_initialization(s));
  OSTREL_TRY(semi1, symbol(s, ";"));
  OSTREL_TRY(condition, genvar_expression(s));
  OSTREL_TRY(semi2, symbol(s, ";"));
  OSTREL_TRY(step, genvar_iteration(s));
  return ok(s, LoopHeader{std::move(init), std::move(semi1), std::move(condition), std::move(semi2),
                          std::move(step)});
}

// ":" generate_block_identifier, both or neither.
constexpr auto kBlockLabel = colon_label(&identifier_as<GenerateBlockIdentifier>);

}  // namespace

// generate_region ::= generate { generate_item } endgenerate
OSTREL_RULE(GenerateRegion, generate_region, first_of("generate")) {
  OSTREL_TRY(generate, keyword(s, "generate"));
  OSTREL_MANY(items, recovery_point(&generate_item));
  OSTREL_TRY(endgenerate, keyword(s, "endgenerate"));
  return ok(s, GenerateRegion(std::move(generate), std::move(items), std::move(endgenerate)));
}

// loop_generate_construct ::= for ( genvar_initialization ; genvar_expression ; genvar_iteration )
//   generate_block
OSTREL_RULE(LoopGenerateConstruct, loop_generate_construct, first_of("for")) {
  OSTREL_TRY(for_kw, keyword(s, "for"));
  OSTREL_TRY(header, paren(s, &loop_header));
  OSTREL_TRY(block, generate_block(s));
  return ok(s, LoopGenerateConstruct(std::move(for_kw), std::move(header), std::move(block)));
}

// genvar_initialization ::= [ genvar ] genvar_identifier = constant_expression
// A "genvar" keyword once read is kept: "for (genvar = 0; ...)" fails at the "=".
OSTREL_RULE_KEY(GenvarInitialization, genvar_initialization, "generate_initialization", kFirstIdentifier) {
  OSTREL_OPT(genvar, &genvar_keyword);
  OSTREL_TRY(id, identifier_as<GenvarIdentifier>(s));
  OSTREL_TRY(equals, symbol(s, "="));
  OSTREL_TRY(value, constant_expression(s));
  return ok(s, GenvarInitialization(std::move(genvar), std::move(id), std::move(equals), std::move(value)));
}

// genvar_iteration ::= genvar_identifier assignment_operator genvar_expression
//   | inc_or_dec_operator genvar_identifier | genvar_identifier inc_or_dec_operator
// No text fits two forms; "i + 1" fits none. Where a simple name and "++" or "--" begin the text, the
// assignment form fails at the operator (no assignment operator begins with "++" or "--") and the
// prefix form at the name, so the suffix form is read first (from_form, suffix_step).
namespace {

PResult<GenvarIteration> genvar_iteration_generic(const Span& s) {
  Choice<GenvarIteration> c(s);
  if (c.alt_union(&genvar_iteration_assignment)) return c.done();
  if (c.alt_union(&genvar_iteration_prefix)) return c.done();
  if (c.alt_union(&genvar_iteration_suffix)) return c.done();
  return c.fail();
}

bool suffix_lead(std::string_view t) {
  const size_t name = shapes::word_length(t);
  const std::string_view op = t.substr(after_blanks(t, name));
  return name > 0 && (op.starts_with("++") || op.starts_with("--"));
}

// The suffix form as its rule reads it, without the rule's call, after the refusals that the assignment
// form's operator meets at the "++" or "--".
PResult<GenvarIteration> suffix_step(const Span& s) {
  PResult<GenvarIdentifier> id = identifier_as<GenvarIdentifier>(s);
  if (!id.ok()) return id.take_failure();
  (void)assignment_operator(id.rest());
  PResult<IncOrDecOperator> op = inc_or_dec_operator(id.rest());
  if (!op.ok()) return op.take_failure();
  using U = GenvarIteration;
  return ok(op.rest(), U(U::GenvarIterationSuffix{}, GenvarIterationSuffix(id.take_node(), op.take_node())));
}

}  // namespace

OSTREL_RULE(GenvarIteration, genvar_iteration, kFirstIdentifier | FirstSet("+-")) {
  if (!suffix_lead(s.rest)) return genvar_iteration_generic(s);
  return from_form<GenvarIteration>("genvar_iteration", s, &suffix_step, &genvar_iteration_generic);
}

OSTREL_CASE_RULE(GenvarIteration, GenvarIterationAssignment, genvar_iteration_assignment, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<GenvarIdentifier>(s));
  OSTREL_TRY(op, assignment_operator(s));
  OSTREL_TRY(value, genvar_expression(s));
  return ok(s, GenvarIterationAssignment(std::move(id), std::move(op), std::move(value)));
}

OSTREL_CASE_RULE(GenvarIteration, GenvarIterationPrefix, genvar_iteration_prefix, FirstSet("+-")) {
  OSTREL_TRY(op, inc_or_dec_operator(s));
  OSTREL_TRY(id, identifier_as<GenvarIdentifier>(s));
  return ok(s, GenvarIterationPrefix(std::move(op), std::move(id)));
}

OSTREL_CASE_RULE(GenvarIteration, GenvarIterationSuffix, genvar_iteration_suffix, kFirstIdentifier) {
  OSTREL_TRY(id, identifier_as<GenvarIdentifier>(s));
  OSTREL_TRY(op, inc_or_dec_operator(s));
  return ok(s, GenvarIterationSuffix(std::move(id), std::move(op)));
}

// conditional_generate_construct ::= if_generate_construct | case_generate_construct
OSTREL_RULE(ConditionalGenerateConstruct, conditional_generate_construct, FirstSet("ic")) {
  using U = ConditionalGenerateConstruct;
  Choice<U> c(s);
  if (c.alt<U::IfGenerateConstruct>(&if_generate_construct)) return c.done();
  if (c.alt<U::CaseGenerateConstruct>(&case_generate_construct)) return c.done();
  return c.fail();
}

// if_generate_construct ::= if ( constant_expression ) generate_block [ else generate_block ]
// No else-if list: an "else if" arm is an else block holding the next construct, so an "else" belongs to
// the nearest "if". An else part whose block does not parse is left, "else" included, for the caller.
OSTREL_RULE(IfGenerateConstruct, if_generate_construct, first_of("if")) {
  OSTREL_TRY(if_kw, keyword(s, "if"));
  OSTREL_TRY(condition, paren(s, &constant_expression));
  OSTREL_TRY(block, generate_block(s));
  OSTREL_OPT(else_part, sequence_of(kw("else"), &generate_block));
  return ok(
      s, IfGenerateConstruct(std::move(if_kw), std::move(condition), std::move(block), std::move(else_part)));
}

// case_generate_construct ::= case ( constant_expression ) case_generate_item { case_generate_item }
//   endcase
OSTREL_RULE(CaseGenerateConstruct, case_generate_construct, first_of("case")) {
  OSTREL_TRY(case_kw, keyword(s, "case"));
  OSTREL_TRY(selector, paren(s, &constant_expression));
  OSTREL_TRY(items, one_or_more(s, &case_generate_item));
  OSTREL_TRY(endcase, keyword(s, "endcase"));
  return ok(s, CaseGenerateConstruct(std::move(case_kw), std::move(selector), std::move(items),
                                     std::move(endcase)));
}

// case_generate_item ::= constant_expression { , constant_expression } : generate_block
//   | default [ : ] generate_block
// "default" begins no constant expression, so the order decides nothing.
OSTREL_RULE(CaseGenerateItem, case_generate_item, kFirstExpression) {
  Choice<CaseGenerateItem> c(s);
  if (c.alt_union(&case_generate_item_nondefault)) return c.done();
  if (c.alt_union(&case_generate_item_default)) return c.done();
  return c.fail();
}

OSTREL_GUARDED_CASE_RULE(CaseGenerateItem, CaseGenerateItemNondefault, case_generate_item_nondefault,
                         kFirstExpression) {
  OSTREL_TRY(values, list(s, ",", &constant_expression));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(block, generate_block(s));
  return ok(s, CaseGenerateItemNondefault(std::move(values), std::move(colon), std::move(block)));
}

OSTREL_CASE_RULE(CaseGenerateItem, CaseGenerateItemDefault, case_generate_item_default, first_of("default")) {
  OSTREL_TRY(default_kw, keyword(s, "default"));
  OSTREL_OPT(colon, sym(":"));
  OSTREL_TRY(block, generate_block(s));
  return ok(s, CaseGenerateItemDefault(std::move(default_kw), std::move(colon), std::move(block)));
}

// generate_block ::= generate_item
//   | [ generate_block_identifier : ] begin [ : generate_block_identifier ] { generate_item } end
//     [ : generate_block_identifier ]
// The block of items first: a module item that is a bare block (a form simulators accept) reads the same
// text, and no other item starts with "begin" or a label and ":" before "begin".
namespace {

PResult<GenerateBlock> generate_block_generic(Span s) {
  using U = GenerateBlock;
  Choice<U> c(s);
  if (c.alt_union(&generate_block_multiple)) return c.done();
  if (c.alt<U::GenerateItem>(&generate_item)) return c.done();
  return c.fail();
}

// A block that begins with the reserved "begin": the block of items, the first form, is the result
// where it reads one; its label refuses the name there.
PResult<GenerateBlock> generate_block_fast(Span s) {
  if (leading_keyword(s) != "begin") return generate_block_generic(s);
  PResult<GenerateBlock> block = generate_block_multiple(s);
  if (!block.ok()) return block.recoverable() ? generate_block_generic(s) : std::move(block);
  note_refusal(s, TriedItem::token(kIdentifierToken));
  return block;
}

}  // namespace

OSTREL_RULE(GenerateBlock, generate_block, kFirstGenerateItem) {
  return with_fast_path<GenerateBlock>("generate_block", s, &generate_block_fast, &generate_block_generic);
}

// The three labels are kept as written and never compared.
OSTREL_CASE_RULE(GenerateBlock, GenerateBlockMultiple, generate_block_multiple, kFirstIdentifier) {
  OSTREL_OPT(label, sequence_of(&identifier_as<GenerateBlockIdentifier>, sym(":")));
  OSTREL_TRY(begin, keyword(s, "begin"));
  OSTREL_OPT(begin_label, kBlockLabel);
  OSTREL_MANY(items, recovery_point(&generate_item));
  OSTREL_TRY(end, keyword(s, "end"));
  OSTREL_OPT(end_label, kBlockLabel);
  return ok(s, GenerateBlockMultiple(std::move(label), std::move(begin), std::move(begin_label),
                                     std::move(items), std::move(end), std::move(end_label)));
}

// generate_item ::= module_or_generate_item | interface_or_generate_item | checker_or_generate_item
// The module item first, so nearly every item is one: the interface case holds only extern subroutine
// declarations, the checker case a nested generate region or a "rand" declaration.
namespace {

PResult<GenerateItem> generate_item_generic(Span s) {
  using U = GenerateItem;
  Choice<U> c(s);
  if (c.alt<U::ModuleOrGenerateItem>(&module_or_generate_item)) return c.done();
  if (c.alt<U::InterfaceOrGenerateItem>(&interface_or_generate_item)) return c.done();
  if (c.alt<U::CheckerOrGenerateItem>(&checker_or_generate_item)) return c.done();
  return c.fail();
}

}  // namespace

// Where an end word stands, the failure every form meets there (refused_at_end_word).
OSTREL_RULE(GenerateItem, generate_item, kFirstGenerateItem) {
  return refused_at_end_word<GenerateItem>("generate_item", s, &generate_item_generic);
}

}  // namespace ostrel::parser
