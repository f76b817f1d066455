// The recovering parse: repairs after each failure, and the token scan that finds where to take up again.
#include "framework/recovery.hpp"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "framework/tokens.hpp"
#include "framework/top.hpp"

namespace ostrel::parser {

namespace {
void asked(const RecoveryTable& table, uint64_t offset) noexcept {
  table.asked_end = std::max(table.asked_end, offset + 1);
}
}  // namespace

uint64_t skipped_at(const RecoveryTable& table, uint64_t offset) noexcept {
  asked(table, offset);
  // The first range that ends after offset; it holds offset where it begins at or before it. The white
  // space after a token asks about each piece in turn: the range found last, or the one after it, is
  // mostly the one.
  const std::vector<RecoveryTable::Skip>& k = table.skips;
  const auto first_ending_after = [&](size_t i) {
    return i < k.size() && k[i].end > offset && (i == 0 || k[i - 1].end <= offset);
  };
  size_t i = table.skip_cursor;
  if (!first_ending_after(i)) {
    if (first_ending_after(i + 1)) {
      ++i;
    } else {
      i = static_cast<size_t>(
          std::upper_bound(k.begin(), k.end(), offset,
                           [](uint64_t o, const RecoveryTable::Skip& r) { return o < r.end; }) -
          k.begin());
    }
  }
  table.skip_cursor = i;
  return i < k.size() && k[i].begin <= offset ? k[i].end - offset : 0;
}

bool inserts_at(const RecoveryTable& table, uint64_t offset) noexcept {
  asked(table, offset);
  const auto it = std::lower_bound(table.inserts.begin(), table.inserts.end(), offset,
                                   [](const RecoveryTable::Insert& i, uint64_t o) { return i.offset < o; });
  return it != table.inserts.end() && it->offset == offset;
}

bool inserted_at(const RecoveryTable& table, uint64_t offset, std::string_view t) noexcept {
  asked(table, offset);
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

std::atomic<bool> g_item_reuse{true};

// A recovery point's input and state: what its result depends on besides the table's answers.
struct ItemKey {
  PartKey part;
  const char* rest = nullptr;
  size_t size = 0;
  uint64_t offset = 0;
  uint32_t line = 0;
  SpanInfo info;
  bool in_list = false;
  bool in_directive = false;
  bool in_cut = false;
  bool full_reports = false;
  uint8_t list = 0;  // the kind of repetition of the part from there (ListKind), 0: the part alone
  uint8_t depth = 0;
  int versions[4] = {0, 0, 0, 0};
  bool operator==(const ItemKey& o) const noexcept {
    return part == o.part && rest == o.rest && size == o.size && offset == o.offset && line == o.line &&
           info == o.info && in_list == o.in_list && in_directive == o.in_directive && in_cut == o.in_cut &&
           full_reports == o.full_reports && list == o.list && depth == o.depth &&
           std::equal(versions, versions + depth, o.versions);
  }
};

struct ItemKeyHash {
  size_t operator()(const ItemKey& k) const noexcept {
    uint64_t h = k.offset * 0x9E3779B97F4A7C15ull;
    h ^= reinterpret_cast<uintptr_t>(k.part.type) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h ^= k.part.bytes[0] + k.part.bytes[1] * 31 + 0x85EBCA77C2B2AE63ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// The keyword versions as a key holds them; false where the stack is deeper than a key holds.
bool versions_of(const std::vector<int>& stack, int (&out)[4], uint8_t& depth) noexcept {
  if (stack.size() > std::size(out)) return false;
  depth = static_cast<uint8_t>(stack.size());
  std::copy(stack.begin(), stack.end(), out);
  return true;
}

}  // namespace

// An item of a list after those taken again, as the list records it: the span after it, and the effects
// of the items up to it together.
struct ListStep {
  Span rest;
  uint64_t asked_end = 0;
  uint64_t touched_end = 0;
  FurthestFailure::Notes notes;
};

struct ListRecord {
  std::unique_ptr<HeldItem> held;  // the items, a HeldItemOf<Vec<T>>
  uint64_t born = 0;               // the number of changes of the table when its steps last held
  std::vector<ListStep> steps;     // the items whose effects are known, a prefix of held's
  GuardSet reads;                  // those the first item tested at its own position
  bool busy = false;               // a repetition is reading the list
};

// The results of the recovery points of a recovering parse, kept across its runs, and the changes of the
// table since each was made.
struct ItemCache {
  struct Entry {
    ItemRecord record;
    uint64_t born = 0;  // the number of changes of the table when it was made
    std::unique_ptr<HeldItem> held;
  };
  std::unordered_map<ItemKey, Entry, ItemKeyHash> entries;
  std::unordered_map<ItemKey, ListRecord, ItemKeyHash> lists;
  // The effects of the last recovery point read, for the list around it; recorded false where they are
  // not known in full (a run that collects, a part that changed the keyword versions).
  struct Effects {
    bool recorded = false;
    uint64_t asked_end = 0;
    uint64_t touched_end = 0;
    FurthestFailure::Notes notes;
    GuardSet reads;
  } last;
  uint64_t changes = 0;
  // (change number, offset) of the changes whose offset is below that of every later one: the least
  // offset changed after change n is that of the first pair numbered above n.
  std::vector<std::pair<uint64_t, uint64_t>> least;
  uint64_t touched_end = 0;  // as ItemRecord::touched_end, for the innermost part being parsed
  // The order of the memo entries stored by a run that records: each place's stamp, and the first stamp
  // of the innermost part being recorded (entries stamped before it are refused to it).
  std::vector<uint64_t> stamps;
  uint64_t next_stamp = 1;
  uint64_t part_stamp = 0;
  // The last long white space read (resume_white_space): where it began, the change count then, its
  // length and line feeds, and its pieces.
  struct WhiteSpaceRead {
    const char* at = nullptr;
    size_t size = 0;
    uint64_t offset = 0;
    uint32_t line = 0;
    bool in_directive = false;
    uint64_t born = 0;
    uint64_t bytes = 0;
    uint32_t lines = 0;
    Vec<WhiteSpace> pieces;
  } white_space;

  void changed(uint64_t at) {
    ++changes;
    while (!least.empty() && least.back().second >= at) least.pop_back();
    least.emplace_back(changes, at);
  }
  // The least offset whose answers changed after change n, or the largest offset where none did.
  uint64_t changed_since(uint64_t n) const noexcept {
    const auto it =
        std::upper_bound(least.begin(), least.end(), n,
                         [](uint64_t v, const std::pair<uint64_t, uint64_t>& c) { return v < c.first; });
    return it == least.end() ? ~uint64_t{0} : it->second;
  }
};

namespace {

ItemKey item_key(const ParserState& st, const PartKey& part, bool in_list, const Span& s,
                 const int (&versions)[4], uint8_t depth, uint8_t list = 0) {
  ItemKey k;
  k.list = list;
  k.part = part;
  k.rest = s.rest.data();
  k.size = s.rest.size();
  k.offset = s.offset;
  k.line = s.line;
  k.info = s.info;
  k.in_list = in_list;
  k.in_directive = st.in_directive > 0;
  k.in_cut = st.in_cut > 0;
  k.full_reports = tls_full_reports;
  k.depth = depth;
  std::copy(versions, versions + depth, k.versions);
  return k;
}

}  // namespace

void set_item_reuse(bool on) noexcept { g_item_reuse = on; }

namespace {
// A read of fewer pieces costs less than keeping it.
constexpr size_t kLongWhiteSpace = 16;
}  // namespace

bool resume_white_space(Span& s, Vec<WhiteSpace>& out) {
  const ParserState& st = parser_state();
  ItemCache* cache = st.recovery->items;
  // A trace is told of every piece read.
  if (!cache || st.trace || !out.empty()) return false;
  const ItemCache::WhiteSpaceRead& w = cache->white_space;
  if (w.at != s.rest.data() || w.size != s.rest.size() || w.offset != s.offset || w.line != s.line ||
      w.in_directive != (st.in_directive > 0)) {
    return false;
  }
  const uint64_t end = s.offset + w.bytes;
  if (cache->changed_since(w.born) < end) return false;
  // A run that collects reads again what lies at its target.
  if (st.furthest.collecting() && st.furthest.offset() < end) return false;
  asked(*st.recovery, end - 1);
  out = w.pieces;
  s = s.after(w.bytes, w.lines);
  return true;
}

void keep_white_space(const Span& from, const Span& to, const Vec<WhiteSpace>& out) {
  const ParserState& st = parser_state();
  ItemCache* cache = st.recovery->items;
  if (!cache || st.trace || out.size() < kLongWhiteSpace) return;
  cache->white_space = {
      from.rest.data(), from.rest.size(),        from.offset,         from.line, st.in_directive > 0,
      cache->changes,   to.offset - from.offset, to.line - from.line, out};
}

void memo_stored(uint32_t place, uint32_t bound) {
  ItemCache* cache = parser_state().recovery->items;
  if (!cache || parser_state().furthest.collecting()) return;
  if (cache->stamps.size() != bound) cache->stamps.assign(bound, 0);
  cache->stamps[place] = cache->next_stamp++;
}

bool memo_hit_admitted(uint32_t place) noexcept {
  const ItemCache* cache = parser_state().recovery->items;
  if (!cache || parser_state().furthest.collecting() || cache->part_stamp == 0) return true;
  return place < cache->stamps.size() && cache->stamps[place] >= cache->part_stamp;
}

namespace {
// Gives back the effects of what a run takes again at s: what it asked the table, how far it touched the
// text, its refusals (not in a run that collects) and the guard flags it tested at its own position.
void replay_effects(ParserState& st, ItemCache& cache, const Span& s, uint64_t asked_end,
                    uint64_t touched_end, const FurthestFailure::Notes& notes, const GuardSet& reads) {
  st.recovery->asked_end = std::max(st.recovery->asked_end, asked_end);
  cache.touched_end = std::max(cache.touched_end, touched_end);
  if (!st.furthest.collecting()) st.furthest.add(notes);
  if (st.reads_at == s.position()) st.reads |= reads;
}
}  // namespace

const ItemRecord* reusable_item(const PartKey& part, bool in_list, const Span& s) {
  ParserState& st = parser_state();
  ItemCache& cache = *st.recovery->items;
  int versions[4];
  uint8_t depth = 0;
  if (!versions_of(st.versions, versions, depth)) return nullptr;
  const auto it = cache.entries.find(item_key(st, part, in_list, s, versions, depth));
  if (it == cache.entries.end()) return nullptr;
  const ItemCache::Entry& e = it->second;
  // Asked about an offset whose answer changed since: the part is parsed again, and its nodes go, so
  // that the lists they hold are their records' alone and grow in place.
  if (e.record.asked_end > cache.changed_since(e.born)) {
    cache.entries.erase(it);
    return nullptr;
  }
  const bool collecting = st.furthest.collecting();
  if (collecting && e.record.touched_end > st.furthest.offset()) return nullptr;
  replay_effects(st, cache, s, e.record.asked_end, e.record.touched_end, e.record.notes, e.record.reads);
  cache.last = {!collecting, e.record.asked_end, e.record.touched_end, e.record.notes, e.record.reads};
  return &e.record;
}

ItemMark begin_item() {
  ParserState& st = parser_state();
  ItemCache& cache = *st.recovery->items;
  ItemMark m;
  m.asked_end = std::exchange(st.recovery->asked_end, 0);
  m.touched_end = std::exchange(cache.touched_end, 0);
  // A run that collects keeps nothing: its refusals short of the failure are not noted.
  m.recording = !st.furthest.collecting() && versions_of(st.versions, m.versions, m.depth);
  m.stamp = cache.part_stamp;
  if (m.recording) {
    m.notes = st.furthest.open_scope();
    cache.part_stamp = cache.next_stamp;
  }
  return m;
}

void end_item(const ItemMark& mark, const PartKey& part, bool in_list, const Span& s, uint64_t end,
              const GuardSet& reads, std::unique_ptr<HeldItem> held) {
  ParserState& st = parser_state();
  ItemCache& cache = *st.recovery->items;
  const uint64_t asked = st.recovery->asked_end;
  uint64_t touched = std::max({cache.touched_end, asked, end + 1, uint64_t{s.offset} + 1});
  FurthestFailure::Notes notes;
  cache.part_stamp = mark.stamp;
  if (mark.recording) {
    notes = st.furthest.close_scope(mark.notes);
    if (notes.noted) touched = std::max(touched, notes.offset + 1);
  }
  st.recovery->asked_end = std::max(mark.asked_end, asked);
  cache.touched_end = std::max(mark.touched_end, touched);
  // A part that changed the keyword versions (a directive inside it) is parsed again each time.
  int after[4];
  uint8_t depth = 0;
  const bool same_versions = versions_of(st.versions, after, depth) && depth == mark.depth &&
                             std::equal(after, after + depth, mark.versions);
  cache.last = {mark.recording && same_versions, asked, touched, notes, reads};
  if (!held || !mark.recording || !same_versions) return;
  ItemCache::Entry& e = cache.entries[item_key(st, part, in_list, s, mark.versions, mark.depth)];
  e.held = std::move(held);
  e.born = cache.changes;
  e.record = ItemRecord{e.held.get(), asked, touched, notes, reads};
}

HeldItem* resume_list(const PartKey& part, bool in_list, const Span& s, ListResume& resume, ListKind kind) {
  ParserState& st = parser_state();
  ItemCache& cache = *st.recovery->items;
  int versions[4];
  uint8_t depth = 0;
  if (!versions_of(st.versions, versions, depth)) return nullptr;
  ListRecord& rec = cache.lists[item_key(st, part, in_list, s, versions, depth, static_cast<uint8_t>(kind))];
  // The same list read inside itself is read item by item.
  if (rec.busy) return nullptr;
  rec.busy = true;
  resume.record = &rec;
  const bool collecting = st.furthest.collecting();
  resume.recording = !collecting;
  if (!rec.held) {
    rec.steps.clear();
    return nullptr;
  }
  // The prefixes' effects only grow along the list: the items taken again are those before the first
  // that asked about an offset whose answer changed since (or, while collecting, touched the failure).
  const uint64_t changed = cache.changed_since(rec.born);
  auto end = std::upper_bound(rec.steps.begin(), rec.steps.end(), changed,
                              [](uint64_t c, const ListStep& k) { return c < k.asked_end; });
  if (collecting) {
    const uint64_t target = st.furthest.offset();
    end = std::upper_bound(rec.steps.begin(), end, target,
                           [](uint64_t t, const ListStep& k) { return t < k.touched_end; });
  }
  rec.steps.erase(end, rec.steps.end());
  if (rec.steps.empty()) return nullptr;
  const ListStep& last = rec.steps.back();
  replay_effects(st, cache, s, last.asked_end, last.touched_end, last.notes, rec.reads);
  resume.count = rec.steps.size();
  resume.rest = last.rest;
  return rec.held.get();
}

namespace {
// The notes of a part after those of the parts before it, as noting them in turn gives: the earlier of
// two at the same offset stands.
FurthestFailure::Notes then(const FurthestFailure::Notes& before, const FurthestFailure::Notes& after) {
  return before.noted && (!after.noted || before.offset >= after.offset) ? before : after;
}
// A step's effects with those of what was read before it.
void add_before(ListStep& step, uint64_t asked_end, uint64_t touched_end,
                const FurthestFailure::Notes& notes) {
  step.asked_end = std::max(step.asked_end, asked_end);
  step.touched_end = std::max(step.touched_end, touched_end);
  step.notes = then(notes, step.notes);
}
}  // namespace

void list_check_read(ListResume& resume) {
  const ItemCache::Effects& e = parser_state().recovery->items->last;
  if (!e.recorded) {
    resume.recording = false;
    return;
  }
  resume.checked = true;
  resume.check_asked_end = e.asked_end;
  resume.check_touched_end = e.touched_end;
  resume.check_notes = e.notes;
  resume.check_reads = e.reads;
}

void list_item_read(ListResume& resume, const Span& rest) {
  if (!resume.record || !resume.recording) return;
  const ItemCache::Effects& e = parser_state().recovery->items->last;
  if (!e.recorded) {
    resume.recording = false;
    return;
  }
  std::vector<ListStep>& steps = resume.record->steps;
  ListStep step{rest, e.asked_end, e.touched_end, e.notes};
  GuardSet reads = e.reads;
  if (std::exchange(resume.checked, false)) {
    add_before(step, resume.check_asked_end, resume.check_touched_end, resume.check_notes);
    reads |= resume.check_reads;
  }
  if (steps.empty()) {
    resume.record->reads = reads;
  } else {
    const ListStep& before = steps.back();
    add_before(step, before.asked_end, before.touched_end, before.notes);
  }
  steps.push_back(step);
}

void end_list(ListResume& resume, std::unique_ptr<HeldItem> items) {
  ListRecord* rec = resume.record;
  if (!rec) return;
  rec->busy = false;
  if (!items) {
    rec->held.reset();
    rec->steps.clear();
    return;
  }
  rec->held = std::move(items);
  rec->born = parser_state().recovery->items->changes;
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

// The table's answers change from offset at on: the parts that asked about it are parsed again.
void changed(RecoveryTable& table, uint64_t at) {
  if (table.items) table.items->changed(at);
}

void add_skip(RecoveryTable& table, uint64_t begin, uint64_t end) {
  // Ranges that meet or overlap become one. A repair mostly lies past every skip made before it: that
  // one is appended, so that a file of many faults does not copy the table at each.
  if (table.skips.empty() || table.skips.back().end < begin) {
    table.skips.push_back({begin, end});
    changed(table, begin);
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
  changed(table, begin);
}

void add_insert(RecoveryTable& table, uint64_t offset, std::string_view t) {
  // After the inserts at the same offset, as a stable sort would place it.
  const auto at = std::upper_bound(table.inserts.begin(), table.inserts.end(), offset,
                                   [](uint64_t o, const RecoveryTable::Insert& i) { return o < i.offset; });
  table.inserts.insert(at, {offset, t});
  changed(table, offset);
}

void remove_insert(RecoveryTable& table, uint64_t offset, std::string_view t) {
  std::erase_if(table.inserts, [&](const auto& i) { return i.offset == offset && i.text == t; });
  changed(table, offset);
}

// Told of every rule a run enters or finds in the memo table, for the offsets the recovery point being
// parsed touches; tells the trace in turn.
class TouchWatch final : public TraceSink {
 public:
  explicit TouchWatch(ItemCache& cache) : cache_(cache) {}
  void enter(RuleId id, uint64_t offset) override {
    touch(offset);
    if (TraceSink* t = parser_state().trace) t->enter(id, offset);
  }
  void leave_ok(RuleId id, uint64_t offset, uint64_t length) override {
    if (TraceSink* t = parser_state().trace) t->leave_ok(id, offset, length);
  }
  void leave_fail(RuleId id, uint64_t offset, uint64_t failure_offset) override {
    if (TraceSink* t = parser_state().trace) t->leave_fail(id, offset, failure_offset);
  }
  void hit(RuleId id, uint64_t offset, bool node, uint64_t length) override {
    touch(offset);
    if (TraceSink* t = parser_state().trace) t->hit(id, offset, node, length);
  }

 private:
  void touch(uint64_t offset) noexcept { cache_.touched_end = std::max(cache_.touched_end, offset + 1); }
  ItemCache& cache_;
};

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
  ItemCache cache;
  TouchWatch watch(cache);
  if (g_item_reuse) table.items = &cache;
  Recovered out{PResult<SourceText>(fail(start, EntryKind::TextMismatch)), {}};
  ParserState& st = parser_state();
  Pending last;
  bool any = false;
  int inserts_here = 0;
  bool past_limit = false;  // the limit was reached and the rest of the text skipped
  // Every run either fails further on (a repair more, at most the limit; past it the rest is skipped)
  // or widens the last skip (a bounded number of times before the rest of the text goes), so the runs
  // are bounded; a skip of the whole text always parses.
  for (;;) {
    restart();
    st.recovery = &table;
    PResult<SourceText> r = [&] {
      // The run tells the watch of the rules it enters, for the recovery points that it keeps.
      struct Reset {
        ParserState& st;
        TraceSink* events;
        ~Reset() {
          st.recovery = nullptr;
          st.events = events;
        }
      } reset{st, st.events};
      if (table.items) st.events = &watch;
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
      if (limit_reached && !past_limit) {
        // The work stops at the last diagnostic: the rest goes as skipped text. What is open there
        // (a block, a module) then fails at the end of the text, where the repairs below close it
        // with no diagnostic of their own, so that the tree of the text before is kept.
        add_skip(table, skip_begin(failure, item), text.size());
        last = Pending{failure, item, {}, 0, text.size(), kMostWidenings};
        any = true;
        past_limit = true;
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
        if (further && !past_limit) out.repairs.push_back(std::move(repair));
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
