// The body of a user-defined primitive: combinational and sequential tables, their rows and their table
// characters.
//
// Every table character, ":", ";", "(", ")", "=" and "-" is a symbol, with no boundary test, so blanks
// between them are optional; no identifier is read inside a table, so its letters are only ever table
// characters. A row that does not parse ends the rows, and "endtable" then fails at its start.
#include <cstring>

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
PResult<R> table_form(Span s, PResult<Entry> (*entry)(const Span&), Before&&... before) {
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

// A place inside a table: the text left, its offset and its line. The span's guard record stays
// outside, since no table character reads it; a span is made again at white space past blanks and at
// the end of the rows.
struct Cursor {
  const char* p;
  const char* end;
  uint32_t offset;
  uint32_t line;
  const SpanInfo* info;

  Cursor(const Span& s, const SpanInfo* i)
      : p(s.rest.data()), end(s.rest.data() + s.rest.size()), offset(s.offset), line(s.line), info(i) {}
  Span span() const { return Span{std::string_view(p, size_t(end - p)), offset, line, *info}; }
  bool at(char c) const { return p != end && *p == c; }
  bool at_level() const { return p != end && is_level_char(*p); }
  bool at_output() const { return p != end && is_output_char(*p); }
};

// An empty symbol, for the parts a row fills in place.
Symbol no_symbol() { return Symbol(Locate{}, Vec<WhiteSpace>{}); }

// The white space from a comment or a directive at c on, as take_white_space reads it; false where it
// fails (a failure that reaches the top, which the generic body then gives).
[[gnu::noinline]] bool more_white_space(Cursor& c, Vec<WhiteSpace>& ws) {
  Span s = c.span();
  Failure f;
  if (!take_white_space(s, ws, f)) return false;
  c = Cursor(s, c.info);
  return true;
}

// The one character at c and the white space after it into out, as symbol() reads them.
[[gnu::always_inline]] inline bool take_char(Cursor& c, Symbol& out) {
  out.loc = Locate{c.offset, c.line, 1};
  const char* q = ++c.p;
  ++c.offset;
  uint32_t lines = 0;
  if (q != c.end && *q == ' ' && (q + 1 == c.end || !is_blank(q[1]))) {
    ++q;  // the one blank between the characters of a row
  } else {
    for (; q != c.end && is_blank(*q); ++q) {
      lines += *q == '\n' || (*q == '\r' && (q + 1 == c.end || q[1] != '\n'));
    }
  }
  if (const size_t n = size_t(q - c.p)) {
    out.ws.mut().emplace_back(WhiteSpace::Space{}, Locate{c.offset, c.line, uint32_t(n)});
    c.p = q;
    c.offset += n;
    c.line += lines;
  }
  if (c.p != c.end && (*c.p == '/' || *c.p == '`')) return more_white_space(c, out.ws);
  return true;
}

// The level symbols from c on, as the repetition of level_symbol reads them. The list takes room for
// the levels that blanks alone separate, which are all of them unless a comment comes between.
bool level_run(Cursor& c, Vec<LevelSymbol>& out) {
  if (!c.at_level()) return true;
  size_t count = 0;
  for (const char* q = c.p; q != c.end; ++q) {
    if (is_level_char(*q)) {
      ++count;
    } else if (!is_blank(*q)) {
      break;
    }
  }
  auto& items = out.mut();
  items.reserve(items.size() + count);
  while (c.at_level()) {
    if (!take_char(c, items.emplace_back(no_symbol()).symbol)) return false;
  }
  return true;
}

// The symbol ch at c into out, or Absent; GiveUp where its white space fails.
Row expect_char(Cursor& c, char ch, Symbol& out) {
  if (!c.at(ch)) return Row::Absent;
  return take_char(c, out) ? Row::Read : Row::GiveUp;
}

#define OSTREL_ROW_PART_(expr)                       \
  do {                                               \
    if (Row r_ = (expr); r_ != Row::Read) return r_; \
  } while (0)

// combinational_entry at c, added to rows: Absent exactly where the rule fails at c, then c is
// unchanged.
[[gnu::noinline, gnu::flatten]] Row combinational_row(Cursor& c, Vec<CombinationalEntry>::Items& rows) {
  Cursor t = c;
  if (!t.at_level()) return Row::Absent;
  LevelInputList inputs(LevelSymbol(no_symbol()), {});
  if (!take_char(t, inputs.first.symbol) || !level_run(t, inputs.rest)) return Row::GiveUp;
  Symbol colon = no_symbol(), output = no_symbol(), semi = no_symbol();
  OSTREL_ROW_PART_(expect_char(t, ':', colon));
  if (!t.at_output()) return Row::Absent;
  if (!take_char(t, output)) return Row::GiveUp;
  OSTREL_ROW_PART_(expect_char(t, ';', semi));
  rows.emplace_back(std::move(inputs), std::move(colon), OutputSymbol(std::move(output)), std::move(semi));
  c = t;
  return Row::Read;
}

// The edge indicator at c, as edge_indicator reads it; Absent where it fails.
Row edge_indicator_at(Cursor& c, EdgeIndicator& out) {
  using U = EdgeIndicator;
  if (c.at('(')) {
    Cursor t = c;
    Paren<Tuple<LevelSymbol, LevelSymbol>> levels{
        no_symbol(), Tuple<LevelSymbol, LevelSymbol>{LevelSymbol(no_symbol()), LevelSymbol(no_symbol())},
        no_symbol()};
    if (!take_char(t, levels.open)) return Row::GiveUp;
    for (LevelSymbol* level : {&levels.inner._0, &levels.inner._1}) {
      if (!t.at_level()) return Row::Absent;
      if (!take_char(t, level->symbol)) return Row::GiveUp;
    }
    OSTREL_ROW_PART_(expect_char(t, ')', levels.close));
    out = U(U::EdgeIndicatorParen{}, EdgeIndicatorParen(std::move(levels)));
    c = t;
    return Row::Read;
  }
  if (c.p == c.end || !is_edge_char(*c.p)) return Row::Absent;
  Symbol edge = no_symbol();
  if (!take_char(c, edge)) return Row::GiveUp;
  out = U(U::EdgeSymbol{}, EdgeSymbol(std::move(edge)));
  return Row::Read;
}

// sequential_entry at c, added to rows: Absent exactly where the rule fails at c, then c is unchanged.
// The edge form of the inputs is taken where an edge indicator follows the levels, as seq_input_list
// tries it first; without one, the levels are the level form. Where the indicator fails after "(", both
// forms stop before it, and so does the row, at its first ":". Which form it is shows in the text after
// the levels and their blanks; a comment or a directive there is left to the generic body.
[[gnu::noinline, gnu::flatten]] Row sequential_row(Cursor& c, Vec<SequentialEntry>::Items& rows) {
  using U = SeqInputList;
  Cursor t = c;
  const char* q = t.p;
  while (q != t.end && (is_level_char(*q) || is_blank(*q))) ++q;
  if (q != t.end && (*q == '/' || *q == '`')) return Row::GiveUp;
  SeqInputList inputs(ostrel::detail::NoCase{});
  if (q != t.end && (*q == '(' || is_edge_char(*q))) {
    EdgeInputList list({}, EdgeIndicator(ostrel::detail::NoCase{}), {});
    if (!level_run(t, list.before)) return Row::GiveUp;
    OSTREL_ROW_PART_(edge_indicator_at(t, list.edge));
    if (!level_run(t, list.after)) return Row::GiveUp;
    inputs = U(U::EdgeInputList{}, std::move(list));
  } else {
    if (!t.at_level()) return Row::Absent;
    LevelInputList list(LevelSymbol(no_symbol()), {});
    if (!take_char(t, list.first.symbol) || !level_run(t, list.rest)) return Row::GiveUp;
    inputs = U(U::LevelInputList{}, std::move(list));
  }
  Symbol colon_1 = no_symbol(), current = no_symbol(), colon_2 = no_symbol(), next = no_symbol(),
         semi = no_symbol();
  OSTREL_ROW_PART_(expect_char(t, ':', colon_1));
  if (!t.at_level()) return Row::Absent;
  if (!take_char(t, current)) return Row::GiveUp;
  OSTREL_ROW_PART_(expect_char(t, ':', colon_2));
  const bool minus = t.at('-');
  if (!minus && !t.at_output()) return Row::Absent;
  if (!take_char(t, next)) return Row::GiveUp;
  OSTREL_ROW_PART_(expect_char(t, ';', semi));
  rows.emplace_back(std::move(inputs), std::move(colon_1), CurrentState(LevelSymbol(std::move(current))),
                    std::move(colon_2),
                    minus ? NextState(NextState::Minus{}, std::move(next))
                          : NextState(NextState::OutputSymbol{}, OutputSymbol(std::move(next))),
                    std::move(semi));
  c = t;
  return Row::Read;
}

#undef OSTREL_ROW_PART_

// The count of ";" from c up to the next "endtable": the rows after the first where no comment holds
// one, the room their list takes at once. Nothing where no "endtable" follows.
size_t rows_before_end(const Cursor& c) {
  const std::string_view rest(c.p, size_t(c.end - c.p));
  const size_t end = rest.find("endtable");
  if (end == std::string_view::npos) return 0;
  size_t n = 0;
  for (const char* q = c.p; (q = static_cast<const char*>(std::memchr(q, ';', size_t(c.p + end - q)))); ++q) {
    ++n;
  }
  return n;
}

// table first { row } endtable at s, as table_form reads it with the rule of the row: Absent where
// that fails (then s is unchanged), GiveUp where the generic body must decide.
template <class R, class Entry, class... Before>
[[gnu::noinline, gnu::flatten]] Row table_rows(Span& s, Row (*row)(Cursor&, typename Vec<Entry>::Items&),
                                               Opt<R>& out, Before&&... before) {
  auto table = keyword(s, "table");
  if (!table.ok()) return table.recoverable() ? Row::Absent : Row::GiveUp;
  Cursor c(table.rest(), &s.info);
  Vec<Entry> first, entries;
  if (const Row r = row(c, first.mut()); r != Row::Read) return r;
  if (const size_t rows = rows_before_end(c)) entries.mut().reserve(rows);
  Row r;
  while ((r = row(c, entries.mut())) == Row::Read) {
  }
  if (r == Row::GiveUp) return r;
  if (entries.empty()) entries.clear();  // room taken for rows that a comment held: an empty list has none
  // The repetition of rows ends with the row rule refused here, as no row starts with "e".
  const Span t = c.span();
  note_refusal(t, TriedItem::symbol("0"));
  auto endtable = keyword(t, "endtable");
  if (!endtable.ok()) return endtable.recoverable() ? Row::Absent : Row::GiveUp;
  out.emplace(std::forward<Before>(before)..., table.take_node(), std::move(first.mut()[0]),
              std::move(entries), endtable.take_node());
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
    const Row r = table_rows<CombinationalBody, CombinationalEntry>(t, &combinational_row, comb);
    if (r == Row::Read) return ok(t, U(U::CombinationalBody{}, std::move(*comb)));
    if (r == Row::GiveUp) return udp_body_generic(s);
  } else {
    auto init = udp_initial_statement(t);
    if (!init.ok()) return udp_body_generic(s);
    t = init.rest();
    initial.emplace(init.take_node());
  }
  Opt<SequentialBody> seq;
  if (table_rows<SequentialBody, SequentialEntry>(t, &sequential_row, seq, std::move(initial)) != Row::Read)
    return udp_body_generic(s);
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
