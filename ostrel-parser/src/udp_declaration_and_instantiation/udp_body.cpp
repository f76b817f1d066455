// The body of a user-defined primitive: combinational and sequential tables, their rows and their table
// characters.
//
// Every table character, ":", ";", "(", ")", "=" and "-" is a symbol, with no boundary test, so blanks
// between them are optional; no identifier is read inside a table, so its letters are only ever table
// characters. A row that does not parse ends the rows, and "endtable" then fails at its start.
#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

constexpr FirstSet kFirstLevelSymbol = FirstSet("01xX?bB");
constexpr FirstSet kFirstEdgeSymbol = FirstSet("rRfFpPnN*");
// An edge input list: levels, then an edge, the parenthesised form included.
constexpr FirstSet kFirstEdgeInputList = kFirstLevelSymbol | kFirstEdgeSymbol | FirstSet("(");

// table first { row } endtable, as the record R (after the parts already read, in `before`).
template <class R, class Entry, class... Before>
PResult<R> table_form(Span s, PResult<Entry> (*entry)(Span), Before&&... before) {
  OSTREL_TRY(table, keyword(s, "table"));
  OSTREL_TRY(first, entry(s));
  OSTREL_MANY(entries, entry);
  OSTREL_TRY(endtable, keyword(s, "endtable"));
  return ok(s, R(std::forward<Before>(before)..., std::move(table), std::move(first), std::move(entries),
                 std::move(endtable)));
}

// The one table character, as the record R.
template <class R, size_t... N>
PResult<R> table_character(Span s, const char (&... characters)[N]) {
  OSTREL_TRY(character, first_symbol(s, characters...));
  return ok(s, R(std::move(character)));
}

}  // namespace

// udp_body ::= combinational_body | sequential_body
// A sequential table always fails as a combinational one, at the latest in its first row, whose second
// ":" stands where a combinational row has its ";"; the whole body is then read again as sequential.
namespace {

PResult<UdpBody> udp_body_generic(Span s) {
  using U = UdpBody;
  Choice<U> c(s);
  if (c.alt<U::CombinationalBody>(&combinational_body)) return c.done();
  if (c.alt<U::SequentialBody>(&sequential_body)) return c.done();
  return c.fail();
}

// The fast path reads the rows itself, character by character, building the nodes the rules build.
// It reads no other white space than blanks itself: from a comment or a directive on, take_white_space
// reads the rest of it, as after every symbol.
enum class Row { Read, Absent, GiveUp };

bool is_level_char(char c) { return kFirstLevelSymbol.has(static_cast<unsigned char>(c)); }
bool is_edge_char(char c) { return kFirstEdgeSymbol.has(static_cast<unsigned char>(c)); }
bool is_output_char(char c) { return c == '0' || c == '1' || c == 'x' || c == 'X'; }
bool at_char(const Span& s, char c) { return !s.rest.empty() && s.rest[0] == c; }

// The white space after a table character, from s on, as take_white_space reads it; false where it
// fails (a failure that reaches the top, which the generic body then gives).
[[gnu::flatten]] bool char_white_space(Span& s, Vec<WhiteSpace>& ws) {
  const std::string_view rest = s.rest;
  size_t n = 0;
  uint32_t lines = 0;
  for (; n < rest.size() && is_blank(rest[n]); ++n) lines += rest[n] == '\n';
  if (n) {
    ws.push_back(WhiteSpace(WhiteSpace::Space{}, s.locate(n)));
    s = s.after(n, lines);
  }
  if (!s.rest.empty() && (s.rest[0] == '/' || s.rest[0] == '`')) {
    Failure f;
    return take_white_space(s, ws, f);
  }
  return true;
}

// The one character at s and the white space after it, as symbol() reads them, given to put as a
// Symbol, which builds its record in place.
template <class Put>
[[gnu::always_inline]] inline bool read_char(Span& s, Put&& put) {
  const Locate loc = s.locate(1);
  Span r = s.after(1, 0);
  Vec<WhiteSpace> ws;
  if (!char_white_space(r, ws)) return false;
  put(Symbol(loc, std::move(ws)));
  s = r;
  return true;
}

// The same as the record R: Symbol, or a record of one Symbol (LevelSymbol, OutputSymbol, EdgeSymbol).
template <class R>
bool char_record(Span& s, Opt<R>& out) {
  return read_char(s, [&](Symbol&& sym) { out.emplace(std::move(sym)); });
}

// The level symbols from s on, as the repetition of level_symbol reads them. The list takes room for
// the levels that blanks alone separate, which are all of them unless a comment comes between.
bool level_run(Span& s, Vec<LevelSymbol>& out) {
  size_t count = 0;
  for (const char c : s.rest) {
    if (is_level_char(c)) {
      ++count;
    } else if (!is_blank(c)) {
      break;
    }
  }
  if (count == 0 || !is_level_char(s.rest[0])) return true;
  auto& items = out.mut();
  items.reserve(items.size() + count);
  while (!s.rest.empty() && is_level_char(s.rest[0])) {
    if (!read_char(s, [&](Symbol&& sym) { items.emplace_back(std::move(sym)); })) return false;
  }
  return true;
}

// The symbol c at s, or Absent; GiveUp where its white space fails.
Row expect_symbol(Span& s, char c, Opt<Symbol>& out) {
  if (!at_char(s, c)) return Row::Absent;
  return char_record(s, out) ? Row::Read : Row::GiveUp;
}

#define OSTREL_ROW_PART_(expr)                       \
  do {                                               \
    if (Row r_ = (expr); r_ != Row::Read) return r_; \
  } while (0)

// combinational_entry at s: Absent exactly where the rule fails at s, then s is unchanged.
[[gnu::noinline, gnu::flatten]] Row combinational_row(Span& s, Opt<CombinationalEntry>& out) {
  Span t = s;
  if (t.rest.empty() || !is_level_char(t.rest[0])) return Row::Absent;
  Opt<LevelSymbol> first;
  if (!char_record(t, first)) return Row::GiveUp;
  Vec<LevelSymbol> rest;
  if (!level_run(t, rest)) return Row::GiveUp;
  Opt<Symbol> colon, semi;
  Opt<OutputSymbol> output;
  OSTREL_ROW_PART_(expect_symbol(t, ':', colon));
  if (t.rest.empty() || !is_output_char(t.rest[0])) return Row::Absent;
  if (!char_record(t, output)) return Row::GiveUp;
  OSTREL_ROW_PART_(expect_symbol(t, ';', semi));
  out.emplace(LevelInputList(std::move(*first), std::move(rest)), std::move(*colon), std::move(*output),
              std::move(*semi));
  s = t;
  return Row::Read;
}

// The edge indicator at s, as edge_indicator reads it; Absent where it fails.
Row edge_indicator_at(Span& s, Opt<EdgeIndicator>& out) {
  using U = EdgeIndicator;
  if (at_char(s, '(')) {
    Span t = s;
    Opt<Symbol> open, close;
    Opt<LevelSymbol> a, b;
    if (!char_record(t, open)) return Row::GiveUp;
    for (Opt<LevelSymbol>* level : {&a, &b}) {
      if (t.rest.empty() || !is_level_char(t.rest[0])) return Row::Absent;
      if (!char_record(t, *level)) return Row::GiveUp;
    }
    OSTREL_ROW_PART_(expect_symbol(t, ')', close));
    out.emplace(U::EdgeIndicatorParen{},
                EdgeIndicatorParen(Paren<Tuple<LevelSymbol, LevelSymbol>>{
                    std::move(*open), Tuple<LevelSymbol, LevelSymbol>{std::move(*a), std::move(*b)},
                    std::move(*close)}));
    s = t;
    return Row::Read;
  }
  if (s.rest.empty() || !is_edge_char(s.rest[0])) return Row::Absent;
  Opt<EdgeSymbol> edge;
  if (!char_record(s, edge)) return Row::GiveUp;
  out.emplace(U::EdgeSymbol{}, std::move(*edge));
  return Row::Read;
}

// sequential_entry at s: Absent exactly where the rule fails at s, then s is unchanged. The edge form
// of the inputs is taken where an edge indicator follows the levels, as seq_input_list tries it first;
// without one, the levels read are the level form. Where the indicator fails after "(", both forms
// stop before it, and so does the row, at its first ":".
[[gnu::noinline, gnu::flatten]] Row sequential_row(Span& s, Opt<SequentialEntry>& out) {
  using U = SeqInputList;
  Span t = s;
  Vec<LevelSymbol> before;
  if (!level_run(t, before)) return Row::GiveUp;
  Opt<U> inputs;
  Opt<EdgeIndicator> edge;
  const Row e = edge_indicator_at(t, edge);
  if (e == Row::GiveUp) return e;
  if (e == Row::Read) {
    Vec<LevelSymbol> after;
    if (!level_run(t, after)) return Row::GiveUp;
    inputs.emplace(U::EdgeInputList{}, EdgeInputList(std::move(before), std::move(*edge), std::move(after)));
  } else {
    if (before.empty()) return Row::Absent;
    Vec<LevelSymbol> rest;
    if (before.size() > 1) {
      auto& items = rest.mut();
      items.assign(before.begin() + 1, before.end());
    }
    inputs.emplace(U::LevelInputList{}, LevelInputList(before.front(), std::move(rest)));
  }
  Opt<Symbol> colon_1, colon_2, semi;
  Opt<LevelSymbol> current;
  OSTREL_ROW_PART_(expect_symbol(t, ':', colon_1));
  if (t.rest.empty() || !is_level_char(t.rest[0])) return Row::Absent;
  if (!char_record(t, current)) return Row::GiveUp;
  OSTREL_ROW_PART_(expect_symbol(t, ':', colon_2));
  Opt<NextState> next;
  if (at_char(t, '-')) {
    Opt<Symbol> minus;
    if (!char_record(t, minus)) return Row::GiveUp;
    next.emplace(NextState::Minus{}, std::move(*minus));
  } else if (!t.rest.empty() && is_output_char(t.rest[0])) {
    Opt<OutputSymbol> output;
    if (!char_record(t, output)) return Row::GiveUp;
    next.emplace(NextState::OutputSymbol{}, std::move(*output));
  } else {
    return Row::Absent;
  }
  OSTREL_ROW_PART_(expect_symbol(t, ';', semi));
  out.emplace(std::move(*inputs), std::move(*colon_1), CurrentState(std::move(*current)), std::move(*colon_2),
              std::move(*next), std::move(*semi));
  s = t;
  return Row::Read;
}

#undef OSTREL_ROW_PART_

// table first { row } endtable at s, as table_form reads it with the rule of the row: Absent where
// that fails (then s is unchanged), GiveUp where the generic body must decide.
template <class R, class Entry, class... Before>
[[gnu::noinline, gnu::flatten]] Row table_rows(Span& s, Row (*row)(Span&, Opt<Entry>&), Opt<R>& out,
                                               Before&&... before) {
  Span t = s;
  auto table = keyword(t, "table");
  if (!table.ok()) return table.recoverable() ? Row::Absent : Row::GiveUp;
  t = table.rest();
  Opt<Entry> first, entry;
  if (const Row r = row(t, first); r != Row::Read) return r;
  Vec<Entry> entries;
  Row r;
  while ((r = row(t, entry)) == Row::Read) entries.push_back(std::move(*entry));
  if (r == Row::GiveUp) return r;
  // The repetition of rows ends with the row rule refused here, as no row starts with "e".
  note_refusal(t, TriedItem::symbol("0"));
  auto endtable = keyword(t, "endtable");
  if (!endtable.ok()) return endtable.recoverable() ? Row::Absent : Row::GiveUp;
  out.emplace(std::forward<Before>(before)..., table.take_node(), std::move(*first), std::move(entries),
              endtable.take_node());
  s = endtable.rest();
  return Row::Read;
}

// The generic body's result where the table's rows are all of one kind and no row takes white space
// that fails. A combinational body read whole wins the choice. Where it is Absent the combinational
// body fails, and the sequential body decides: the refusals of the failed form lie inside the table,
// short of the "endtable" that the sequential body reaches. A body starting with "initial" is no
// combinational body: it fails at once, and the sequential body reads the statement by its rule.
PResult<UdpBody> udp_body_fast(Span s) {
  using U = UdpBody;
  Span t = s;
  Opt<UdpInitialStatement> initial;
  if (at_char(t, 't')) {
    Opt<CombinationalBody> comb;
    const Row r = table_rows(t, &combinational_row, comb);
    if (r == Row::Read) return ok(t, U(U::CombinationalBody{}, std::move(*comb)));
    if (r == Row::GiveUp) return udp_body_generic(s);
  } else {
    auto init = udp_initial_statement(t);
    if (!init.ok()) return udp_body_generic(s);
    t = init.rest();
    initial.emplace(init.take_node());
  }
  Opt<SequentialBody> seq;
  if (table_rows(t, &sequential_row, seq, std::move(initial)) != Row::Read) return udp_body_generic(s);
  return ok(t, U(U::SequentialBody{}, std::move(*seq)));
}

}  // namespace

OSTREL_RULE(UdpBody, udp_body, FirstSet("it")) {
  return with_fast_path<UdpBody>("udp_body", s, &udp_body_fast, &udp_body_generic);
}

// combinational_body ::= table combinational_entry { combinational_entry } endtable
OSTREL_RULE(CombinationalBody, combinational_body, FirstSet("t")) {
  return table_form<CombinationalBody>(s, &combinational_entry);
}

// combinational_entry ::= level_input_list : output_symbol ;
OSTREL_RULE(CombinationalEntry, combinational_entry, kFirstLevelSymbol) {
  OSTREL_TRY(inputs, level_input_list(s));
  OSTREL_TRY(colon, symbol(s, ":"));
  OSTREL_TRY(output, output_symbol(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, CombinationalEntry(std::move(inputs), std::move(colon), std::move(output), std::move(semi)));
}

// sequential_body ::= [ udp_initial_statement ] table sequential_entry { sequential_entry } endtable
// An initial statement that does not parse is absent, and "table" then fails at it.
OSTREL_RULE(SequentialBody, sequential_body, FirstSet("it")) {
  OSTREL_OPT(initial, &udp_initial_statement);
  return table_form<SequentialBody>(s, &sequential_entry, std::move(initial));
}

// udp_initial_statement ::= initial output_port_identifier = init_val ;
OSTREL_RULE(UdpInitialStatement, udp_initial_statement, FirstSet("i")) {
  OSTREL_TRY(initial, keyword(s, "initial"));
  OSTREL_TRY(id, identifier_as<OutputPortIdentifier>(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(value, init_val(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, UdpInitialStatement(std::move(initial), std::move(id), std::move(eq), std::move(value),
                                   std::move(semi)));
}

// init_val ::= 1'b0 | 1'b1 | 1'bx | 1'bX | 1'B0 | 1'B1 | 1'Bx | 1'BX | 1 | 0
// The based values come first, so that one of the list is read whole; any other text after "1" that
// ends the word (1'bz) leaves "1", and the statement then fails at its ";".
OSTREL_RULE(InitVal, init_val, FirstSet("01")) {
  OSTREL_TRY(value,
             first_keyword(s, {"1'b0", "1'b1", "1'bx", "1'bX", "1'B0", "1'B1", "1'Bx", "1'BX", "1", "0"}));
  return ok(s, InitVal(std::move(value)));
}

// sequential_entry ::= seq_input_list : current_state : next_state ;
OSTREL_RULE(SequentialEntry, sequential_entry, kFirstEdgeInputList) {
  OSTREL_TRY(inputs, seq_input_list(s));
  OSTREL_TRY(colon_1, symbol(s, ":"));
  OSTREL_TRY(current, current_state(s));
  OSTREL_TRY(colon_2, symbol(s, ":"));
  OSTREL_TRY(next, next_state(s));
  OSTREL_TRY(semi, symbol(s, ";"));
  return ok(s, SequentialEntry(std::move(inputs), std::move(colon_1), std::move(current), std::move(colon_2),
                               std::move(next), std::move(semi)));
}

// seq_input_list ::= level_input_list | edge_input_list
// The edge form comes first: a level list would stop before the edge of an edge row, which would then
// fail at its ":". A row of levels only fails the edge form at its ":" and is read as a level list.
OSTREL_RULE(SeqInputList, seq_input_list, kFirstEdgeInputList) {
  using U = SeqInputList;
  Choice<U> c(s);
  if (c.alt<U::EdgeInputList>(&edge_input_list)) return c.done();
  if (c.alt<U::LevelInputList>(&level_input_list)) return c.done();
  return c.fail();
}

// level_input_list ::= level_symbol { level_symbol }
OSTREL_RULE(LevelInputList, level_input_list, kFirstLevelSymbol) {
  OSTREL_TRY(first, level_symbol(s));
  OSTREL_MANY(rest, &level_symbol);
  return ok(s, LevelInputList(std::move(first), std::move(rest)));
}

// edge_input_list ::= { level_symbol } edge_indicator { level_symbol }
// No level symbol is an edge character or "(", so the levels before stop exactly at the edge.
OSTREL_RULE(EdgeInputList, edge_input_list, kFirstEdgeInputList) {
  OSTREL_MANY(before, &level_symbol);
  OSTREL_TRY(edge, edge_indicator(s));
  OSTREL_MANY(after, &level_symbol);
  return ok(s, EdgeInputList(std::move(before), std::move(edge), std::move(after)));
}

// edge_indicator ::= ( level_symbol level_symbol ) | edge_symbol
OSTREL_RULE(EdgeIndicator, edge_indicator, kFirstEdgeSymbol | FirstSet("(")) {
  using U = EdgeIndicator;
  Choice<U> c(s);
  if (c.alt_union(&edge_indicator_paren)) return c.done();
  if (c.alt<U::EdgeSymbol>(&edge_symbol)) return c.done();
  return c.fail();
}

// ( level_symbol level_symbol ): any two levels, equal ones too.
OSTREL_CASE_RULE(EdgeIndicator, EdgeIndicatorParen, edge_indicator_paren, FirstSet("(")) {
  OSTREL_TRY(levels, paren(s, [](Span s) { return sequence(s, &level_symbol, &level_symbol); }));
  return ok(s, EdgeIndicatorParen(std::move(levels)));
}

// current_state ::= level_symbol
OSTREL_RULE(CurrentState, current_state, kFirstLevelSymbol) {
  OSTREL_TRY(state, level_symbol(s));
  return ok(s, CurrentState(std::move(state)));
}

// next_state ::= output_symbol | -
OSTREL_RULE(NextState, next_state, FirstSet("01xX-")) {
  using U = NextState;
  Choice<U> c(s);
  if (c.alt<U::OutputSymbol>(&output_symbol)) return c.done();
  if (c.alt<U::Minus>(sym("-"))) return c.done();
  return c.fail();
}

// output_symbol ::= 0 | 1 | x | X
OSTREL_RULE(OutputSymbol, output_symbol, FirstSet("01xX")) {
  return table_character<OutputSymbol>(s, "0", "1", "x", "X");
}

// level_symbol ::= 0 | 1 | x | X | ? | b | B
OSTREL_RULE(LevelSymbol, level_symbol, kFirstLevelSymbol) {
  return table_character<LevelSymbol>(s, "0", "1", "x", "X", "?", "b", "B");
}

// edge_symbol ::= r | R | f | F | p | P | n | N | *
OSTREL_RULE(EdgeSymbol, edge_symbol, kFirstEdgeSymbol) {
  return table_character<EdgeSymbol>(s, "r", "R", "f", "F", "p", "P", "n", "N", "*");
}

}  // namespace ostrel::parser
