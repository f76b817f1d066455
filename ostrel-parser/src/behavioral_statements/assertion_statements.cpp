// Assertion statements: the assertion item, the procedural assertion statement, and the simple and
// deferred immediate assertions.
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

// keyword ( expression ) tail: the simple immediate assertions.
template <class R, class F>
PResult<R> simple_assertion(Span s, const char* word, F tail) {
  OSTREL_TRY(op, keyword(s, word));
  OSTREL_TRY(expr, paren(s, &expression));
  OSTREL_TRY(after, tail(s));
  return ok(s, R(std::move(op), std::move(expr), std::move(after)));
}

// keyword assert_timing ( expression ) tail: the deferred immediate assertions.
template <class R, class F>
PResult<R> deferred_assertion(Span s, const char* word, F tail) {
  OSTREL_TRY(op, keyword(s, word));
  OSTREL_TRY(timing, assert_timing(s));
  OSTREL_TRY(expr, paren(s, &expression));
  OSTREL_TRY(after, tail(s));
  return ok(s, R(std::move(op), std::move(timing), std::move(expr), std::move(after)));
}

}  // namespace

// assertion_item ::= concurrent_assertion_item | deferred_immediate_assertion_item
// A simple immediate assertion is no assertion item.
OSTREL_RULE(AssertionItem, assertion_item, kFirstHierarchical) {
  using U = AssertionItem;
  Choice<U> c(s);
  if (c.alt<U::ConcurrentAssertionItem>(&concurrent_assertion_item)) return c.done();
  if (c.alt<U::DeferredImmediateAssetionItem>(&deferred_immediate_assertion_item)) return c.done();
  return c.fail();
}

// deferred_immediate_assertion_item ::= [ block_identifier : ] deferred_immediate_assertion_statement
// A label once read is not given back.
OSTREL_RULE(DeferredImmediateAssetionItem, deferred_immediate_assertion_item, kFirstIdentifier) {
  OSTREL_OPT(label, sequence_of(&identifier_as<BlockIdentifier>, sym(":")));
  OSTREL_TRY(statement, deferred_immediate_assertion_statement(s));
  return ok(s, DeferredImmediateAssetionItem(std::move(label), std::move(statement)));
}

// procedural_assertion_statement ::= concurrent_assertion_statement | immediate_assertion_statement
//   | checker_instantiation
// A concurrent form needs "property" or "sequence" after its keyword, so an immediate assertion
// always reaches the second form; a checker instance is tried last.
OSTREL_RULE(ProceduralAssertionStatement, procedural_assertion_statement, kFirstHierarchical) {
  using U = ProceduralAssertionStatement;
  Choice<U> c(s);
  if (c.alt<U::ConcurrentAssertionStatement>(&concurrent_assertion_statement)) return c.done();
  if (c.alt<U::ImmediateAssetionStatement>(&immediate_assertion_statement)) return c.done();
  if (c.alt<U::CheckerInstantiation>(&checker_instantiation)) return c.done();
  return c.fail();
}

// immediate_assertion_statement ::= simple_immediate_assertion_statement
//   | deferred_immediate_assertion_statement
OSTREL_RULE(ImmediateAssetionStatement, immediate_assertion_statement,
            first_of("assert") | first_of("cover")) {
  using U = ImmediateAssetionStatement;
  Choice<U> c(s);
  if (c.alt<U::SimpleImmediateAssertionStatement>(&simple_immediate_assertion_statement)) return c.done();
  if (c.alt<U::DeferredImmediateAssertionStatement>(&deferred_immediate_assertion_statement)) return c.done();
  return c.fail();
}

// simple_immediate_assertion_statement ::= simple_immediate_assert_statement
//   | simple_immediate_assume_statement | simple_immediate_cover_statement
OSTREL_RULE(SimpleImmediateAssertionStatement, simple_immediate_assertion_statement,
            first_of("assert") | first_of("cover")) {
  using U = SimpleImmediateAssertionStatement;
  Choice<U> c(s);
  if (c.alt<U::SimpleImmediateAssertStatement>(&simple_immediate_assert_statement)) return c.done();
  if (c.alt<U::SimpleImmediateAssumeStatement>(&simple_immediate_assume_statement)) return c.done();
  if (c.alt<U::SimpleImmediateCoverStatement>(&simple_immediate_cover_statement)) return c.done();
  return c.fail();
}

// simple_immediate_assert_statement ::= assert ( expression ) action_block
OSTREL_RULE(SimpleImmediateAssertStatement, simple_immediate_assert_statement, first_of("assert")) {
  return simple_assertion<SimpleImmediateAssertStatement>(s, "assert", &action_block);
}

// simple_immediate_assume_statement ::= assume ( expression ) action_block
OSTREL_RULE(SimpleImmediateAssumeStatement, simple_immediate_assume_statement, first_of("assume")) {
  return simple_assertion<SimpleImmediateAssumeStatement>(s, "assume", &action_block);
}

// simple_immediate_cover_statement ::= cover ( expression ) statement_or_null
OSTREL_RULE(SimpleImmediateCoverStatement, simple_immediate_cover_statement, first_of("cover")) {
  return simple_assertion<SimpleImmediateCoverStatement>(s, "cover", &statement_or_null);
}

// deferred_immediate_assertion_statement ::= deferred_immediate_assert_statement
//   | deferred_immediate_assume_statement | deferred_immediate_cover_statement
OSTREL_RULE(DeferredImmediateAssertionStatement, deferred_immediate_assertion_statement,
            first_of("assert") | first_of("cover")) {
  using U = DeferredImmediateAssertionStatement;
  Choice<U> c(s);
  if (c.alt<U::DeferredImmediateAssertStatement>(&deferred_immediate_assert_statement)) return c.done();
  if (c.alt<U::DeferredImmediateAssumeStatement>(&deferred_immediate_assume_statement)) return c.done();
  if (c.alt<U::DeferredImmediateCoverStatement>(&deferred_immediate_cover_statement)) return c.done();
  return c.fail();
}

// deferred_immediate_assert_statement ::= assert #0 ( expression ) action_block
//   | assert final ( expression ) action_block
OSTREL_RULE(DeferredImmediateAssertStatement, deferred_immediate_assert_statement, first_of("assert")) {
  return deferred_assertion<DeferredImmediateAssertStatement>(s, "assert", &action_block);
}

// deferred_immediate_assume_statement ::= assume #0 ( expression ) action_block
//   | assume final ( expression ) action_block
OSTREL_RULE(DeferredImmediateAssumeStatement, deferred_immediate_assume_statement, first_of("assume")) {
  return deferred_assertion<DeferredImmediateAssumeStatement>(s, "assume", &action_block);
}

// deferred_immediate_cover_statement ::= cover #0 ( expression ) statement_or_null
//   | cover final ( expression ) statement_or_null
OSTREL_RULE(DeferredImmediateCoverStatement, deferred_immediate_cover_statement, first_of("cover")) {
  return deferred_assertion<DeferredImmediateCoverStatement>(s, "cover", &statement_or_null);
}

// The "#0" or "final" of a deferred assertion. "#0" is one symbol: no white space inside it, and the
// byte after it is not looked at.
OSTREL_RULE(AssertTiming, assert_timing, FirstSet("#f")) {
  using U = AssertTiming;
  Choice<U> c(s);
  if (c.alt<U::Zero>(sym("#0"))) return c.done();
  if (c.alt<U::Final>(kw("final"))) return c.done();
  return c.fail();
}

}  // namespace ostrel::parser
