// Statements: the statement with its label and attributes, the twenty statement items, the null
// statements and the function-body forms, and the list of variable names.
#include <type_traits>

#include "behavioral_statements/statement_shapes.hpp"
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

namespace {

// The label of a statement, "name :", refused before a second ":" so that `pkg::f();` has none.
constexpr auto statement_label =
    sequence_of(&identifier_as<BlockIdentifier>, not_followed_by(sym(":"), sym(":")));

}  // namespace

// statement_or_null ::= statement | { attribute_instance } ;
// A statement first, so a null statement is what no statement form takes.
// Where a word that closes the list stands, every form refuses it (shapes::refused_at_closing_word).
namespace {

PResult<StatementOrNull> statement_or_null_generic(Span s) {
  using U = StatementOrNull;
  Choice<U> c(s);
  if (c.alt<U::Statement>(&statement)) return c.done();
  if (c.alt_union(&statement_or_null_attribute)) return c.done();
  return c.fail();
}

// Where neither "(" nor ";" starts the text, the null statement's form is refused by its first byte and
// the statement is the result where it succeeds; where it fails, the generic body runs.
PResult<StatementOrNull> statement_or_null_fast(Span s) {
  PResult<Statement> stmt = statement(s);
  if (!stmt.ok()) return stmt.recoverable() ? statement_or_null_generic(s) : stmt.take_failure();
  return ok(stmt.rest(), StatementOrNull(StatementOrNull::Statement{}, stmt.take_node()));
}

bool may_be_null_statement(std::string_view t) noexcept { return t.empty() || t[0] == '(' || t[0] == ';'; }

}  // namespace

OSTREL_RULE(StatementOrNull, statement_or_null, kFirstStatement | FirstSet(";")) {
  return shapes::refused_at_closing_word<StatementOrNull>("statement_or_null", s, [](Span at) {
    return may_be_null_statement(at.rest)
               ? statement_or_null_generic(at)
               : with_fast_path<StatementOrNull>("statement_or_null", at, &statement_or_null_fast,
                                                 &statement_or_null_generic);
  });
}

// { attribute_instance } ;
OSTREL_CASE_RULE(StatementOrNull, StatementOrNullAttribute, statement_or_null_attribute, FirstSet("(;")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, StatementOrNullAttribute(std::move(attrs), std::move(semicolon)));
}

namespace {

// What a statement's first word is, read once for the statement and its item: the reserved word that
// starts it (empty where none does), and whether it starts with a plain name
// (shapes::starts_with_plain_name).
struct StatementStart {
  std::string_view word;
  bool plain_name = false;
};

StatementStart statement_start(const Span& s) noexcept {
  StatementStart start{leading_keyword(s)};
  start.plain_name = start.word.empty() && shapes::starts_with_plain_name(s.rest);
  return start;
}

PResult<StatementItem> statement_item_in_place(Span s, const StatementStart& start);

}  // namespace

// statement ::= [ block_identifier : ] { attribute_instance } statement_item
// The label comes before the attributes.
// Where a closing word stands ("else" after an action block's optional statement), the label, the
// attributes and every item refuse it (shapes::refused_at_closing_word).
namespace {

PResult<Statement> statement_generic(Span s) {
  OSTREL_OPT(label, statement_label);
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(item, statement_item(s));
  return ok(s, Statement(std::move(label), std::move(attrs), std::move(item)));
}

// Where the text starts with neither a name that ":" may follow, nor "\\" of an escaped name, nor "(" of
// an attribute, the statement has no label nor attributes: the label's name is refused at the start
// (by its first byte, or as a reserved word), or, after a plain name (shapes::starts_with_plain_name),
// the label's ":" is refused where the name and its blanks end; the attributes are refused by their
// first byte. The item read from the start is the result's, and its failure the statement's.
PResult<Statement> statement_without_label(Span s, const StatementStart& start) {
  if (shapes::is_word_start(s.rest[0]) && start.word.empty()) {
    size_t n = shapes::word_length(s.rest);
    while (n < s.rest.size() && is_blank(s.rest[n])) ++n;
    note_refusal(s.after(n), TriedItem::symbol(":"));
  } else {
    note_refusal(s, TriedItem::token(kIdentifierToken));
  }
  PResult<StatementItem> item = statement_item_in_place(s, start);
  if (!item.ok()) return item.take_failure();
  return ok(item.rest(), Statement({}, Vec<AttributeInstance>{}, item.take_node()));
}

// Whether statement_without_label may read the statement at t.
bool has_no_label(const Span& s, const StatementStart& start) noexcept {
  if (s.rest.empty()) return false;
  const char c = s.rest[0];
  if (!shapes::is_word_start(c)) return c != '\\' && c != '(';
  return !start.word.empty() || start.plain_name;
}

}  // namespace

OSTREL_GUARDED_RULE(Statement, statement, kFirstStatement) {
  return shapes::refused_at_closing_word<Statement>("statement", s, [](Span at) {
    const StatementStart start = statement_start(at);
    return has_no_label(at, start)
               ? with_fast_path<Statement>(
                     "statement", at, [&](Span t) { return statement_without_label(t, start); },
                     &statement_generic)
               : statement_generic(at);
  });
}

// statement_item ::= blocking_assignment ; | nonblocking_assignment ; | procedural_continuous_assignment ;
//   | case_statement | conditional_statement | inc_or_dec_expression ; | subroutine_call_statement
//   | disable_statement | event_trigger | loop_statement | jump_statement | par_block
//   | procedural_timing_control_statement | seq_block | wait_statement | procedural_assertion_statement
//   | clocking_drive ; | randsequence_statement | randcase_statement | expect_property_statement
// In the standard's order: every "=" or "op=" assignment is the first form, a name before "<=" the
// second (so a clocking drive is reached only where "##" follows the "<="), a call the seventh.
namespace {

PResult<StatementItem> statement_item_generic(Span s) {
  using U = StatementItem;
  Choice<U> c(s);
  if (c.alt<U::BlockingAssignment>(sequence_of(&blocking_assignment, sym(";")))) return c.done();
  if (c.alt<U::NonblockingAssignment>(sequence_of(&nonblocking_assignment, sym(";")))) return c.done();
  if (c.alt<U::ProceduralContinuousAssignment>(sequence_of(&procedural_continuous_assignment, sym(";")))) {
    return c.done();
  }
  if (c.alt<U::CaseStatement>(&case_statement)) return c.done();
  if (c.alt<U::ConditionalStatement>(&conditional_statement)) return c.done();
  if (c.alt<U::IncOrDecExpression>(sequence_of(&inc_or_dec_expression, sym(";")))) return c.done();
  if (c.alt<U::SubroutineCallStatement>(&subroutine_call_statement)) return c.done();
  if (c.alt<U::DisableStatement>(&disable_statement)) return c.done();
  if (c.alt<U::EventTrigger>(&event_trigger)) return c.done();
  if (c.alt<U::LoopStatement>(&loop_statement)) return c.done();
  if (c.alt<U::JumpStatement>(&jump_statement)) return c.done();
  if (c.alt<U::ParBlock>(&par_block)) return c.done();
  if (c.alt<U::ProceduralTimingControlStatement>(&procedural_timing_control_statement)) return c.done();
  if (c.alt<U::SeqBlock>(&seq_block)) return c.done();
  if (c.alt<U::WaitStatement>(&wait_statement)) return c.done();
  if (c.alt<U::ProceduralAssertionStatement>(&procedural_assertion_statement)) return c.done();
  if (c.alt<U::ClockingDrive>(sequence_of(&clocking_drive, sym(";")))) return c.done();
  if (c.alt<U::RandsequenceStatement>(&randsequence_statement)) return c.done();
  if (c.alt<U::RandcaseStatement>(&randcase_statement)) return c.done();
  if (c.alt<U::ExpectPropertyStatement>(&expect_property_statement)) return c.done();
  return c.fail();
}

// Whether a call's "(" stands at the start of t with no attribute's "*" after it.
bool call_paren(std::string_view t) { return t.starts_with('(') && shapes::byte_after_blanks(t, 1) != '*'; }

// Form's result as case Tag of the statement item, where the forms before it cannot match; elsewhere,
// or where it fails, the generic body runs.
template <class Tag, class F>
PResult<StatementItem> only_form(Span s, F&& form) {
  auto r = form(s);
  if (!r.ok()) return r.recoverable() ? statement_item_generic(s) : r.take_failure();
  return ok(r.rest(), StatementItem(Tag{}, r.take_node()));
}

PResult<StatementItem> call_statement(Span s) {
  return only_form<StatementItem::SubroutineCallStatement>(s, &subroutine_call_statement);
}

// The immediate and concurrent assertions start with "assert", "assume", "cover" or "restrict"; a
// checker instance, the third form, with a name.
PResult<StatementItem> assertion_statement(Span s) {
  return only_form<StatementItem::ProceduralAssertionStatement>(s, &procedural_assertion_statement);
}

PResult<StatementItem> increment_statement(Span s) {
  return only_form<StatementItem::IncOrDecExpression>(s, sequence_of(&inc_or_dec_expression, sym(";")));
}

PResult<StatementItem> continuous_statement(Span s) {
  return only_form<StatementItem::ProceduralContinuousAssignment>(
      s, sequence_of(&procedural_continuous_assignment, sym(";")));
}

// A statement that "unique", "unique0" or "priority" (word) opens: no lvalue or call starts with a
// reserved word, and the qualifier starts the case and the conditional statement only. Before a case
// keyword the case statement is the result where it succeeds; before "if" the case statement fails at
// that word, so the conditional statement is. Any other text goes to the generic body.
PResult<StatementItem> qualified_statement(Span s, std::string_view word) {
  using U = StatementItem;
  std::string_view next = s.rest.substr(word.size());
  while (!next.empty() && is_blank(next[0])) next.remove_prefix(1);
  next = next.substr(0, shapes::word_length(next));
  if (next == "case" || next == "casex" || next == "casez")
    return only_form<U::CaseStatement>(s, &case_statement);
  if (next == "if") return only_form<U::ConditionalStatement>(s, &conditional_statement);
  return statement_item_generic(s);
}

// A statement that starts with one of the reserved words below: no lvalue starts with one (the lvalue
// forms start with a name, "this", "super", "$unit", "$root", "{", "'", or a type's word), nor a call
// but for "void" ("this", "super", "void", a name or a system name), and each word starts one form of
// the item only, which is the result. Any other word goes to the generic body.
PResult<StatementItem> keyword_statement(Span s, std::string_view word) {
  using U = StatementItem;
  switch (word[0]) {
    case 'b':
      if (word == "begin") return only_form<U::SeqBlock>(s, &seq_block);
      if (word == "break") return only_form<U::JumpStatement>(s, &jump_statement);
      break;
    case 'a':
      if (word == "assign") return continuous_statement(s);
      if (word == "assert" || word == "assume") return assertion_statement(s);
      break;
    case 'c':
      if (word == "case" || word == "casex" || word == "casez")
        return only_form<U::CaseStatement>(s, &case_statement);
      if (word == "continue") return only_form<U::JumpStatement>(s, &jump_statement);
      if (word == "cover") return assertion_statement(s);
      break;
    case 'd':
      if (word == "do") return only_form<U::LoopStatement>(s, &loop_statement);
      if (word == "disable") return only_form<U::DisableStatement>(s, &disable_statement);
      if (word == "deassign") return continuous_statement(s);
      break;
    case 'e':
      if (word == "expect") return only_form<U::ExpectPropertyStatement>(s, &expect_property_statement);
      break;
    case 'f':
      if (word == "for" || word == "foreach" || word == "forever") {
        return only_form<U::LoopStatement>(s, &loop_statement);
      }
      if (word == "fork") return only_form<U::ParBlock>(s, &par_block);
      if (word == "force") return continuous_statement(s);
      break;
    case 'i':
      if (word == "if") return only_form<U::ConditionalStatement>(s, &conditional_statement);
      break;
    case 'r':
      if (word == "repeat") return only_form<U::LoopStatement>(s, &loop_statement);
      if (word == "return") return only_form<U::JumpStatement>(s, &jump_statement);
      if (word == "release") return continuous_statement(s);
      if (word == "restrict") return assertion_statement(s);
      if (word == "randcase") return only_form<U::RandcaseStatement>(s, &randcase_statement);
      if (word == "randsequence") return only_form<U::RandsequenceStatement>(s, &randsequence_statement);
      break;
    case 'p':
    case 'u':
      if (word == "priority" || word == "unique" || word == "unique0") return qualified_statement(s, word);
      break;
    case 'v':
      if (word == "void") return call_statement(s);
      break;
    case 'w':
      if (word == "while") return only_form<U::LoopStatement>(s, &loop_statement);
      if (word == "wait" || word == "wait_order") return only_form<U::WaitStatement>(s, &wait_statement);
      break;
    default:
      break;
  }
  return statement_item_generic(s);
}

// The item of case Tag: the assignment form read, as wrap makes it the item's assignment, and ";"
// after it. Where either fails, the generic body runs.
template <class Tag, class N, class Wrap>
PResult<StatementItem> form_and_semicolon(Span s, PResult<N>&& form, Wrap wrap) {
  if (!form.ok()) return form.recoverable() ? statement_item_generic(s) : form.take_failure();
  PResult<Symbol> semicolon = symbol(form.rest(), ";");
  if (!semicolon.ok()) return semicolon.recoverable() ? statement_item_generic(s) : semicolon.take_failure();
  using Assignment = std::invoke_result_t<Wrap, N>;
  return ok(semicolon.rest(),
            StatementItem(Tag{}, Tuple<Assignment, Symbol>{wrap(form.take_node()), semicolon.take_node()}));
}

// nonblocking_assignment at s, whose lvalue the caller read there: the rule's body from its "<=" on,
// under the rule's guard, without its memo entry. No form of an lvalue tests an assignment's guard, so
// the lvalue is the rule's own.
PResult<NonblockingAssignment> nonblocking_after_lvalue(Span at, PResult<VariableLvalue>& lvalue) {
  return guarded_in_place<NonblockingAssignment>(
      at, guard_slot::nonblocking_assignment, [&](Span) -> PResult<NonblockingAssignment> {
        Span s = lvalue.rest();
        OSTREL_TRY(le, symbol(s, "<="));
        OSTREL_OPT(control, &delay_or_event_control);
        OSTREL_TRY(expr, expression(s));
        return ok(
            s, NonblockingAssignment(lvalue.take_node(), std::move(le), std::move(control), std::move(expr)));
      });
}

// operator_assignment at s, whose lvalue the caller read there, as nonblocking_after_lvalue.
PResult<OperatorAssignment> operator_assignment_after_lvalue(Span at, PResult<VariableLvalue>& lvalue) {
  return guarded_in_place<OperatorAssignment>(
      at, guard_slot::operator_assignment, [&](Span) -> PResult<OperatorAssignment> {
        Span s = lvalue.rest();
        OSTREL_TRY(op, assignment_operator(s));
        OSTREL_TRY(expr, expression(s));
        return ok(s, OperatorAssignment(lvalue.take_node(), std::move(op), std::move(expr)));
      });
}

// A statement that starts with a plain name (shapes::starts_with_plain_name), which the fast path of
// variable_lvalue reads as a name form without scope. Each reading of that lvalue by an assignment form
// ends at one of its names or selects, where "[", "." or what follows the lvalue stands. Before "<=" no
// blocking form can go on (each needs "=" or another assignment operator there), so the nonblocking
// assignment is the first that may match. Before "=" or another assignment operator the blocking
// assignment is the first form, and the result where it and ";" succeed. Before a call's "(" or before ";" no
// assignment form, and no increment or decrement (which needs "++", "--" or an attribute there), can go on,
// and the forms that start with a reserved word cannot start; the call statement is the first that may match.
// Before "++" or "--" no assignment form goes on either (neither is "=", an assignment operator or "<="),
// and the increment or decrement is the first that may match.
// Where that form fails, or after any other lvalue, the generic body runs.
PResult<StatementItem> statement_item_fast(Span s, const StatementStart& start) {
  using U = StatementItem;
  // No lvalue starts with "$" but for "$unit" and "$root", and no form before the call statement starts
  // with a system name.
  if (shapes::system_name_length(s.rest) != 0) return call_statement(s);
  // No lvalue, call, or form before the timing control statement starts with "#" or "@" ("##" is a
  // cycle delay, a timing control too); none before the event trigger with "->", none before the
  // increment or decrement with "++" or "--".
  if (s.rest.starts_with('#') || s.rest.starts_with('@')) {
    return only_form<U::ProceduralTimingControlStatement>(s, &procedural_timing_control_statement);
  }
  if (s.rest.starts_with("->")) return only_form<U::EventTrigger>(s, &event_trigger);
  if (s.rest.starts_with("++") || s.rest.starts_with("--")) return increment_statement(s);
  // A class handle ("this.", "super.") starts no form that a reserved word picks; the name form after
  // it is read as after a plain name, and the same forms may go on after it.
  const bool handle = shapes::starts_with_class_handle(s.rest);
  if (!handle) {
    if (!start.word.empty()) return keyword_statement(s, start.word);
    if (!start.plain_name) return statement_item_generic(s);
  }
  // A call through a dotted name ("box.put(t);", "this.m();", "a.b.c(1);"): where the call statement
  // reads it and its ";", no other form can match, and the lvalue is not read. An lvalue that starts
  // there stops at one of the call's names, at its "(" or at its end, where "(", "." or ";" stands: no
  // assignment operator, "<=", "++" or "--", which the assignment, increment and clocking drive forms
  // need after it; a checker instance needs a name after the first one, no ".". Where the call statement
  // fails, the lvalue decides as below.
  if (shapes::starts_with_dotted_call(s.rest)) {
    PResult<SubroutineCallStatement> call = subroutine_call_statement(s);
    if (call.ok()) return ok(call.rest(), U(U::SubroutineCallStatement{}, call.take_node()));
    if (!call.recoverable()) return call.take_failure();
  }
  PResult<VariableLvalue> lvalue = variable_lvalue(s);
  if (!lvalue.ok() && !lvalue.recoverable()) return lvalue.take_failure();
  if (!(handle ? shapes::handle_lvalue(lvalue) : shapes::plain_lvalue(lvalue)))
    return statement_item_generic(s);
  const std::string_view after = lvalue.rest().rest;
  if (after.starts_with("<=")) {
    return form_and_semicolon<U::NonblockingAssignment>(s, nonblocking_after_lvalue(s, lvalue),
                                                        [](NonblockingAssignment a) { return a; });
  }
  const bool plain_equals = after.starts_with('=') && !after.starts_with("==");
  // Where the fast path of blocking_assignment takes the operator form (a plain "=" whose right side
  // starts no control, "new" or class scope; or another assignment operator), that form is the first
  // form's result.
  if (plain_equals ? !shapes::may_start_control_or_new(after.substr(1))
                   : shapes::starts_with_compound_assignment(after)) {
    return form_and_semicolon<U::BlockingAssignment>(
        s, operator_assignment_after_lvalue(s, lvalue), [](OperatorAssignment a) {
          return BlockingAssignment(BlockingAssignment::OperatorAssignment{}, std::move(a));
        });
  }
  // Before "new" and then "(" or ";", the constructor form of blocking_assignment (the first form),
  // which its fast path takes at once.
  if (plain_equals && shapes::starts_with_new_call(after.substr(1))) {
    return form_and_semicolon<U::BlockingAssignment>(s, blocking_assignment(s),
                                                     [](BlockingAssignment a) { return a; });
  }
  if (after.starts_with("++") || after.starts_with("--")) return increment_statement(s);
  if (call_paren(after) || after.starts_with(';')) return call_statement(s);
  return statement_item_generic(s);
}

}  // namespace

OSTREL_RULE(StatementItem, statement_item, kFirstStatement) {
  const StatementStart start = statement_start(s);
  return with_fast_path<StatementItem>(
      "statement_item", s, [&](Span t) { return statement_item_fast(t, start); }, &statement_item_generic);
}

namespace {

// statement_item at s, whose first word the statement read (start): the rule's body without its memo
// protocol (the rule's results are not stored), where that protocol does no more than run the body.
PResult<StatementItem> statement_item_in_place(Span s, const StatementStart& start) {
  ParserState& st = parser_state();
  if (st.events || st.recovery || st.furthest.collecting() || !kFirstStatement.admits(s) ||
      reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < st.memo_mark) {
    return statement_item(s);
  }
  PResult<StatementItem> r = with_fast_path<StatementItem>(
      "statement_item", s, [&](Span t) { return statement_item_fast(t, start); }, &statement_item_generic);
  if (r.ok()) r.set_rest_info(s.info);
  return r;
}

}  // namespace

// function_statement ::= statement
OSTREL_RULE(FunctionStatement, function_statement, kFirstStatement) {
  OSTREL_TRY(stmt, statement(s));
  return ok(s, FunctionStatement(std::move(stmt)));
}

// function_statement_or_null ::= function_statement | { attribute_instance } ;
// Where a word that closes the list stands, every form refuses it (shapes::refused_at_closing_word).
namespace {

PResult<FunctionStatementOrNull> function_statement_or_null_generic(Span s) {
  using U = FunctionStatementOrNull;
  Choice<U> c(s);
  if (c.alt<U::FunctionStatement>(&function_statement)) return c.done();
  if (c.alt_union(&function_statement_or_null_attribute)) return c.done();
  return c.fail();
}

// As statement_or_null_fast: the null form is refused by its first byte, and the function statement,
// which is the statement read from the start, is the result where it succeeds.
PResult<FunctionStatementOrNull> function_statement_or_null_fast(Span s) {
  PResult<Statement> stmt = statement(s);
  if (!stmt.ok()) return stmt.recoverable() ? function_statement_or_null_generic(s) : stmt.take_failure();
  return ok(stmt.rest(), FunctionStatementOrNull(FunctionStatementOrNull::FunctionStatement{},
                                                 FunctionStatement(stmt.take_node())));
}

}  // namespace

OSTREL_RULE(FunctionStatementOrNull, function_statement_or_null, kFirstStatement | FirstSet(";")) {
  return shapes::refused_at_closing_word<FunctionStatementOrNull>(
      "function_statement_or_null", s, [](Span at) {
        return may_be_null_statement(at.rest)
                   ? function_statement_or_null_generic(at)
                   : with_fast_path<FunctionStatementOrNull>("function_statement_or_null", at,
                                                             &function_statement_or_null_fast,
                                                             &function_statement_or_null_generic);
      });
}

// { attribute_instance } ;
OSTREL_CASE_RULE(FunctionStatementOrNull, FunctionStatementOrNullAttribute,
                 function_statement_or_null_attribute, FirstSet("(;")) {
  OSTREL_MANY(attrs, &attribute_instance);
  OSTREL_TRY(semicolon, symbol(s, ";"));
  return ok(s, FunctionStatementOrNullAttribute(std::move(attrs), std::move(semicolon)));
}

// variable_identifier_list ::= variable_identifier { , variable_identifier }
OSTREL_RULE(VariableIdentifierList, variable_identifier_list, kFirstIdentifier) {
  OSTREL_TRY(items, list(s, ",", &variable_identifier));
  return ok(s, VariableIdentifierList(std::move(items)));
}

}  // namespace ostrel::parser
