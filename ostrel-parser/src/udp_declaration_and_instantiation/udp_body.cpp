// The body of a user-defined primitive: combinational and sequential tables, their rows and their table
// characters.
//
// Every table character, ":", ";", "(", ")", "=" and "-" is a symbol, with no boundary test, so blanks
// between them are optional; no identifier is read inside a table, so its letters are only ever table
// characters. A row that does not parse ends the rows, and "endtable" then fails at its start.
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
OSTREL_RULE(UdpBody, udp_body, FirstSet("it")) {
  using U = UdpBody;
  Choice<U> c(s);
  if (c.alt<U::CombinationalBody>(&combinational_body)) return c.done();
  if (c.alt<U::SequentialBody>(&sequential_body)) return c.done();
  return c.fail();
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
