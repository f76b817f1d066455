// The recovering parse: repairs after each failure, and the token scan that finds where to take up again.
#include "framework/recovery.hpp"

#include <algorithm>
#include <utility>

#include "framework/tokens.hpp"
#include "framework/top.hpp"

namespace ostrel::parser {

uint64_t skipped_at(const RecoveryTable& table, uint64_t offset) noexcept {
  // The first range that ends after offset; it holds offset where it begins at or before it.
  const auto it = std::upper_bound(table.skips.begin(), table.skips.end(), offset,
                                   [](uint64_t o, const RecoveryTable::Skip& k) { return o < k.end; });
  return it != table.skips.end() && it->begin <= offset ? it->end - offset : 0;
}

bool inserts_at(const RecoveryTable& table, uint64_t offset) noexcept {
  const auto it = std::lower_bound(table.inserts.begin(), table.inserts.end(), offset,
                                   [](const RecoveryTable::Insert& i, uint64_t o) { return i.offset < o; });
  return it != table.inserts.end() && it->offset == offset;
}

bool inserted_at(const RecoveryTable& table, uint64_t offset, std::string_view t) noexcept {
  auto it = std::lower_bound(table.inserts.begin(), table.inserts.end(), offset,
                             [](const RecoveryTable::Insert& i, uint64_t o) { return i.offset < o; });
  for (; it != table.inserts.end() && it->offset == offset; ++it) {
    if (it->text == t) return true;
  }
  return false;
}

bool reads_inserted(const Span& s, std::string_view t) noexcept {
  const ParserState& st = parser_state();
  return st.recovery && st.furthest.item().start != s.offset && inserted_at(*st.recovery, s.offset, t);
}

bool may_read_inserted(const Span& s) noexcept {
  const ParserState& st = parser_state();
  return st.recovery && st.furthest.item().start != s.offset && inserts_at(*st.recovery, s.offset);
}

namespace {

// A token as the resynchronising scan sees it: where it begins and ends, and its text.
struct Token {
  uint64_t begin = 0;
  uint64_t end = 0;
  std::string_view text;
  bool line_before = false;  // a line end lies between it and the token before
  bool at_end() const noexcept { return text.empty(); }
};

// Reads the token at or after offset, past blanks and comments; an empty text at the end of the text.
// It only has to agree with the grammar's tokens on brackets, ";", "," and words.
Token scan_token(std::string_view text, uint64_t at) {
  Token t;
  size_t i = at;
  const size_t n = text.size();
  for (;;) {
    while (i < n && is_blank(text[i])) t.line_before |= text[i] == '\n' || text[i] == '\r', ++i;
    if (i + 1 < n && text[i] == '/' && text[i + 1] == '/') {
      while (i < n && text[i] != '\n' && text[i] != '\r') ++i;
      continue;
    }
    if (i + 1 < n && text[i] == '/' && text[i + 1] == '*') {
      const size_t close = text.find("*/", i + 2);
      const size_t stop = close == std::string_view::npos ? n : close + 2;
      for (size_t k = i; k < stop; ++k) t.line_before |= text[k] == '\n';
      i = stop;
      continue;
    }
    break;
  }
  t.begin = i;
  if (i >= n) {
    t.end = n;
    return t;
  }
  size_t j = i + 1;
  const char c = text[i];
  if (is_word_start(c) || c == '$' || c == '`') {
    while (j < n && is_identifier_char(static_cast<unsigned char>(text[j]))) ++j;
  } else if (c == '\\') {
    while (j < n && !is_blank(text[j])) ++j;
  } else if (c == '"') {
    while (j < n && text[j] != '"' && text[j] != '\n') j += text[j] == '\\' && j + 1 < n ? 2 : 1;
    if (j < n && text[j] == '"') ++j;
  } else if ((c >= '0' && c <= '9') || c == '\'') {
    while (j < n && (is_identifier_char(static_cast<unsigned char>(text[j])) || text[j] == '\'' ||
                     text[j] == '?' || text[j] == '.'))
      ++j;
  }
  t.end = std::min(j, n);
  t.text = text.substr(i, t.end - i);
  return t;
}

constexpr std::string_view kBlockOpeners[] = {"begin", "fork", "case", "casex", "casez", "randcase"};
constexpr std::string_view kBlockClosers[] = {"end", "join", "join_any", "join_none", "endcase"};

// The words that begin an item of a design unit or a design unit itself: a scan at the same depth
// stops before them.
constexpr std::string_view kItemWords[] = {
    "always",    "always_comb", "always_ff",   "always_latch", "assign",   "checker",   "class",
    "config",    "constraint",  "covergroup",  "final",        "function", "generate",  "initial",
    "interface", "localparam",  "macromodule", "module",       "package",  "parameter", "primitive",
    "program",   "property",    "sequence",    "task",         "typedef"};

bool is_end_keyword(std::string_view w) {
  return (w.size() > 3 && w.starts_with("end") && is_word_start(w[3])) || is_one_of(w, kBlockClosers);
}

bool is_closing_bracket(std::string_view t) { return t == ")" || t == "]" || t == "}"; }
bool is_opening_bracket(std::string_view t) { return t == "(" || t == "[" || t == "{"; }

constexpr std::string_view kUnitWords[] = {"checker", "class",   "config",    "interface", "macromodule",
                                           "module",  "package", "primitive", "program"};

// Where the scan that skips from `from` stops, past at least one token: after a ";" outside every block
// it opened (inside a bracket left open too, but for the header of a for loop), after a "," between the
// items of a list, after a block that it opened and closed, or before a closing bracket or end keyword
// of the enclosing construct or a word that begins another item. `points` such stops are passed, each
// after the one before.
uint64_t resync_end(std::string_view text, uint64_t from, bool in_list, int points) {
  uint64_t at = from;
  for (int p = 0; p < points; ++p) {
    int brackets = 0;
    int blocks = 0;
    int for_header = 0;  // the bracket depth of an open for loop's header, 0 outside one
    bool first = true;
    std::string_view before;
    for (;;) {
      const Token t = scan_token(text, at);
      if (t.at_end()) return text.size();
      const std::string_view w = t.text;
      if (!first) {
        const bool end_word = is_end_keyword(w) && !is_one_of(w, kBlockClosers);
        if (end_word || is_one_of(w, kUnitWords)) break;
        if (blocks == 0 && (is_one_of(w, kItemWords) ||
                            (brackets == 0 && (is_closing_bracket(w) || is_one_of(w, kBlockClosers))))) {
          break;
        }
      }
      at = t.end;
      first = false;
      if (is_opening_bracket(w)) {
        ++brackets;
        if (before == "for" && w == "(") for_header = brackets;
      } else if (is_closing_bracket(w)) {
        if (brackets > 0) --brackets;
        if (brackets < for_header) for_header = 0;
      } else if (is_one_of(w, kBlockOpeners)) {
        ++blocks;
      } else if (is_one_of(w, kBlockClosers)) {
        if (blocks == 0) break;  // a stray end keyword, alone
        if (--blocks == 0 && scan_token(text, at).text != "else") break;
      } else if (blocks == 0 && ((w == ";" && for_header == 0) || (in_list && brackets == 0 && w == ","))) {
        break;
      }
      before = w;
    }
  }
  return at;
}

// The token texts that a repair inserts where they are missing: what closes a statement, a bracket or a
// construct. The texts live as long as the program, as the token functions need.
constexpr std::string_view kInsertable[] = {";",
                                            ")",
                                            "]",
                                            "}",
                                            "end",
                                            "endmodule",
                                            "endclass",
                                            "endfunction",
                                            "endtask",
                                            "endcase",
                                            "join",
                                            "endpackage",
                                            "endinterface",
                                            "endprogram",
                                            "endgenerate",
                                            "endgroup",
                                            "endproperty",
                                            "endsequence",
                                            "endclocking",
                                            "endchecker",
                                            "endspecify",
                                            "endprimitive",
                                            "endconfig",
                                            "endtable"};

// The text to insert at the failure, or an empty view: a closer that was tried there and is not
// inserted there already, where the token found there ends or begins something of its own (a ";", a
// closing bracket or end keyword, a word that begins an item, the end of the text) or stands on a line
// of its own. Before an end keyword or the end of the text the end keywords come first (what is still
// open), before a ";" the brackets (not a second ";"), elsewhere the ";".
std::string_view insertion(const Token& at, const std::vector<std::string>& expected,
                           const RecoveryTable& table, uint64_t offset) {
  const auto tried = [&](std::string_view t) {
    if (inserted_at(table, offset, t)) return false;
    for (const std::string& e : expected) {
      const std::string_view v = e;
      if (v == t || (v.size() == t.size() + 2 && v.front() == '"' && v.substr(1, t.size()) == t)) return true;
    }
    return false;
  };
  const std::string_view w = at.text;
  const bool ends_here = is_end_keyword(w) || at.at_end() || is_one_of(w, kUnitWords);
  const bool closer_here = w == ";" || is_closing_bracket(w) || ends_here;
  const bool begins_here = is_one_of(w, kItemWords);
  if (!closer_here && !at.line_before && !begins_here) return {};
  const auto words = [&]() -> std::string_view {
    if (!closer_here && !begins_here) return {};
    for (std::string_view t : kInsertable) {
      if (t.size() > 1 && tried(t)) return t;
    }
    return {};
  };
  if (ends_here) {
    if (const std::string_view t = words(); !t.empty()) return t;
  }
  for (std::string_view t : kInsertable) {
    if (t.size() == 1 && !(w == ";" && t == ";") && tried(t)) return t;
  }
  return words();
}

// The start of the text to skip: the item around the failure (and, in a list whose skip stops before
// its closing bracket, the "," before that item), or the failure itself outside every item.
uint64_t skip_begin(uint64_t failure, const FurthestFailure::Item& item) {
  return item.start != FurthestFailure::kNoItem && item.start <= failure ? item.start : failure;
}

uint64_t with_comma_before(std::string_view text, uint64_t begin) {
  uint64_t i = begin;
  while (i > 0 && is_blank(text[i - 1])) --i;
  return i > 0 && text[i - 1] == ',' ? i - 1 : begin;
}

void add_skip(RecoveryTable& table, uint64_t begin, uint64_t end) {
  // Ranges that meet or overlap become one. A repair mostly lies past every skip made before it: that
  // one is appended, so that a file of many faults does not copy the table at each.
  if (table.skips.empty() || table.skips.back().end < begin) {
    table.skips.push_back({begin, end});
    return;
  }
  std::vector<RecoveryTable::Skip> out;
  for (const RecoveryTable::Skip& k : table.skips) {
    if (k.end < begin || k.begin > end) {
      out.push_back(k);
    } else {
      begin = std::min(begin, k.begin);
      end = std::max(end, k.end);
    }
  }
  out.push_back({begin, end});
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.begin < b.begin; });
  table.skips = std::move(out);
}

void add_insert(RecoveryTable& table, uint64_t offset, std::string_view t) {
  // After the inserts at the same offset, as a stable sort would place it.
  const auto at = std::upper_bound(table.inserts.begin(), table.inserts.end(), offset,
                                   [](uint64_t o, const RecoveryTable::Insert& i) { return o < i.offset; });
  table.inserts.insert(at, {offset, t});
}

void remove_insert(RecoveryTable& table, uint64_t offset, std::string_view t) {
  std::erase_if(table.inserts, [&](const auto& i) { return i.offset == offset && i.text == t; });
}

// The repair in force for the last failure, to widen where the next run fails no further.
struct Pending {
  uint64_t failure = 0;
  FurthestFailure::Item item;
  std::string_view inserted;  // the token inserted, or empty for a skip
  uint64_t begin = 0;         // the skipped range
  uint64_t end = 0;
  int widened = 0;
};

constexpr int kMostWidenings = 6;    // then the rest of the text goes
constexpr int kMostInsertsHere = 4;  // missing tokens at one offset, each a diagnostic

}  // namespace

Recovered parse_recovering(Span start, size_t error_limit, const std::function<void()>& restart) {
  const std::string_view text = start.rest;
  RecoveryTable table;
  Recovered out{PResult<SourceText>(fail(start, EntryKind::TextMismatch)), {}};
  ParserState& st = parser_state();
  Pending last;
  bool any = false;
  int inserts_here = 0;
  // Every run either fails further on (a repair more, at most the limit; past it the rest is skipped)
  // or widens the last skip (a bounded number of times before the rest of the text goes), so the runs
  // are bounded; a skip of the whole text always parses.
  for (;;) {
    restart();
    st.recovery = &table;
    PResult<SourceText> r = [&] {
      struct Reset {
        ParserState& st;
        ~Reset() { st.recovery = nullptr; }
      } reset{st};
      return ostrel(start);
    }();
    if (r.ok()) {
      out.result = std::move(r);
      return out;
    }
    uint64_t failure = 0;
    bool too_deep = false;
    const Failure& f = r.failure();
    if (!f.report.empty() && f.report.front().kind == EntryKind::TooDeep) {
      failure = f.report.front().span.offset;
      too_deep = true;
    } else if (st.furthest.noted()) {
      failure = st.furthest.offset();
    } else if (!f.report.empty()) {
      failure = f.report.front().span.offset;
    }
    const FurthestFailure::Item item = st.furthest.item_at_furthest();
    const bool further = !any || failure > last.failure;
    const bool again_here = any && failure == last.failure && !last.inserted.empty() && !too_deep &&
                            inserts_here < kMostInsertsHere;
    if (further || again_here) {
      Repair repair{failure, {}, too_deep};
      if (!too_deep) {
        const auto rerun = [&] {
          restart();
          st.recovery = &table;
          (void)ostrel(start);
          st.recovery = nullptr;
        };
        if (std::optional<FurthestRefusal> refusal = furthest_refusal(rerun))
          repair.expected = refusal->expected;
      }
      const bool limit_reached = error_limit != 0 && out.repairs.size() >= error_limit;
      if (limit_reached) {
        // The work stops at the last diagnostic: the rest goes as skipped text.
        add_skip(table, skip_begin(failure, item), text.size());
        last = Pending{failure, item, {}, 0, text.size(), kMostWidenings};
        any = true;
        continue;
      }
      const Token at = scan_token(text, failure);
      const std::string_view insert =
          too_deep ? std::string_view() : insertion(at, repair.expected, table, failure);
      if (again_here && insert.empty()) {
        // The token inserted here was not enough and no other helps: skip instead, below.
      } else {
        inserts_here = further ? 0 : inserts_here;
        // Tokens missing at one place are one fault: its first diagnostic says what was expected.
        if (further) out.repairs.push_back(std::move(repair));
        any = true;
        if (!insert.empty()) {
          add_insert(table, failure, insert);
          ++inserts_here;
          last = Pending{failure, item, insert, 0, 0, 0};
          continue;
        }
        const uint64_t begin = skip_begin(failure, item);
        const uint64_t end = too_deep ? text.size() : resync_end(text, begin, item.in_list, 1);
        last = Pending{failure, item, {}, begin, end, 0};
        add_skip(table,
                 item.in_list && end < text.size() && is_closing_bracket(scan_token(text, end).text)
                     ? with_comma_before(text, begin)
                     : begin,
                 end);
        continue;
      }
    }
    // The last repair did not move the failure on: an insertion gives way to a skip, a skip reaches
    // further (twice as many stops each time), and at last the rest of the text, then all of it, goes.
    if (!last.inserted.empty()) {
      remove_insert(table, last.failure, last.inserted);
      last.inserted = {};
      last.begin = skip_begin(last.failure, last.item);
      last.end = resync_end(text, last.begin, last.item.in_list, 1);
      add_skip(table, last.begin, last.end);
      continue;
    }
    if (last.end >= text.size() && last.widened >= kMostWidenings) {
      if (last.begin == 0) {
        // Cannot happen: a text skipped whole parses.
        out.result = std::move(r);
        return out;
      }
      last.begin = 0;
      add_skip(table, 0, text.size());
      continue;
    }
    ++last.widened;
    last.end = last.widened >= kMostWidenings
                   ? text.size()
                   : resync_end(text, last.end, last.item.in_list, 1 << last.widened);
    add_skip(table, last.begin, last.end);
  }
}

}  // namespace ostrel::parser
