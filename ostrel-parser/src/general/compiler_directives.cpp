// The compiler-directive grammar: source descriptions, the directive dispatch and every directive form.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/fast_path.hpp"
#include "framework/parser.hpp"
#include "general/directive_scans.hpp"
#include "general/identifiers.hpp"

namespace ostrel::parser {

namespace {

constexpr CharSet kWordStart("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_");
constexpr CharSet kWordRest("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$");
// The bytes that an actual argument's text stops at: its ends, and the starts of what it takes whole.
constexpr CharSet kArgumentSpecial(",)/([{\"");
// The bytes that a group's scan stops at: the starts of what it takes whole, and the brackets.
constexpr CharSet kGroupSpecial("/\"([{)]}");

// ---- Character scans ----------------------------------------------------------------------------

// The length of the double-quoted string that t starts with: backslash escapes, up to the closing
// quote. A string never closed ends before the line feed that ends its line (or at the end of t);
// `closed` tells which.
size_t quoted_length(std::string_view t, bool& closed) {
  size_t i = 1;
  while (i < t.size() && t[i] != '"' && t[i] != '\n') i += t[i] == '\\' && i + 1 < t.size() ? 2 : 1;
  closed = i < t.size() && t[i] == '"';
  return closed ? i + 1 : i;
}

// True when one of the eight bytes of v is c.
constexpr bool has_byte(uint64_t v, char c) {
  constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  const uint64_t x = v ^ (kOnes * static_cast<unsigned char>(c));
  return ((x - kOnes) & ~x & kHighs) != 0;
}

// The openers that the last scan left open, at the end of the text it read: the group of each is not
// closed either, read on its own, for it reads the same bytes with the same nesting above it. Nested
// macro uses whose lists are never closed ask for the group of each opener in turn; answered from the
// first scan, that costs one pass over the text instead of one per opener. Good for one generation
// of the memo table, which changes with each new text.
struct UnclosedGroups {
  uint64_t generation = 0;
  const char* end = nullptr;
  std::vector<const char*> openers;  // in text order
};
thread_local UnclosedGroups tls_unclosed;

// The length of the group that t starts with ("(", "[" or "{") up to its own closer; groups nest,
// and strings and comments inside are skipped whole. 0 when the group is not closed.
size_t group_length(std::string_view t) {
  UnclosedGroups& known = tls_unclosed;
  const uint64_t generation = parser_state().memo.generation();
  if (known.generation == generation && known.end == t.data() + t.size() &&
      std::binary_search(known.openers.begin(), known.openers.end(), t.data())) {
    return 0;
  }
  // The offsets of the groups open; most nest a few deep, so the first ones need no allocation.
  constexpr size_t kInline = 16;
  size_t first_opened[kInline];
  std::vector<size_t> more_opened;
  size_t depth = 0;
  const auto opened_at = [&](size_t k) { return k < kInline ? first_opened[k] : more_opened[k - kInline]; };
  const auto unclosed = [&]() -> size_t {
    known.generation = generation;
    known.end = t.data() + t.size();
    known.openers.clear();
    for (size_t k = 0; k < depth; ++k) known.openers.push_back(t.data() + opened_at(k));
    return 0;
  };
  size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (!kGroupSpecial.has(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '/') {
      const size_t n = comment_length(t.substr(i));
      if (n == std::string_view::npos) return unclosed();
      if (n > 0) {
        i += n;
        continue;
      }
    }
    if (c == '"') {
      bool closed;
      const size_t n = quoted_length(t.substr(i), closed);
      if (!closed) return unclosed();
      i += n;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      if (depth < kInline) {
        first_opened[depth] = i;
      } else {
        more_opened.push_back(i);
      }
      ++depth;
    } else if (depth > 0) {
      const char opener = t[opened_at(depth - 1)];
      if (c == (opener == '(' ? ')' : opener == '[' ? ']' : '}')) {
        --depth;
        if (depth >= kInline) more_opened.pop_back();
        if (depth == 0) return i + 1;
      }
    }
    ++i;
  }
  return unclosed();
}

// The length of a macro body: up to the first line feed that no backslash continues, or a carriage
// return that ends a line alone (which nothing continues).
size_t macro_text_length(std::string_view t) {
  size_t lf = 0;
  while ((lf = t.find('\n', lf)) != std::string_view::npos) {
    if (lf == 0 || t[lf - 1] != '\\') break;
    ++lf;
  }
  const std::string_view body = t.substr(0, lf);  // the search stays inside the body
  for (size_t cr = body.find('\r'); cr != std::string_view::npos; cr = body.find('\r', cr + 1)) {
    if (cr + 1 == t.size() || t[cr + 1] != '\n') return cr;
  }
  return body.size();
}

// The bytes up to the end of the line, the line end not included.
Span up_to_line_end(const Span& s) {
  const std::string_view line = s.rest.substr(0, s.rest.find('\n'));
  for (size_t cr = line.find('\r'); cr != std::string_view::npos; cr = line.find('\r', cr + 1)) {
    if (cr + 1 == s.rest.size() || s.rest[cr + 1] != '\n') return s.taken(cr);
  }
  return s.taken(line.size());
}

// ---- First-byte sets ----------------------------------------------------------------------------

// Every byte but those of `chars`; the end of the text is not admitted.
constexpr FirstSet all_bytes_but(std::string_view chars) {
  FirstSet f;
  for (int c = 0; c < 256; ++c) {
    if (chars.find(static_cast<char>(c)) == std::string_view::npos) {
      f = f | FirstSet::range(static_cast<char>(c), static_cast<char>(c));
    }
  }
  return f;
}

// Every directive starts with its backtick.
constexpr FirstSet kFirstDirective("`");
// A pragma value: "(", a number, a string or a name.
constexpr FirstSet kFirstPragmaValue = kFirstIdentifier | kFirstNumber | FirstSet("(\"");

// ---- Shapes -------------------------------------------------------------------------------------

// ` word: a directive made of its backtick and its word only.
template <class D>
PResult<D> word_directive(Span s, std::string_view word) {
  OSTREL_TRY(tick, symbol(s, "`"));
  OSTREL_TRY(kw, keyword(s, word));
  return ok(s, D(std::move(tick), std::move(kw)));
}

// ` word part: a directive made of its backtick, its word and one part.
template <class D, class F>
PResult<D> word_directive(Span s, std::string_view word, F&& part) {
  OSTREL_TRY(tick, symbol(s, "`"));
  OSTREL_TRY(kw, keyword(s, word));
  OSTREL_TRY(p, part(s));
  return ok(s, D(std::move(tick), std::move(kw), std::move(p)));
}

// ---- Macro definitions --------------------------------------------------------------------------

// "(" list_of_formal_arguments ")": the ")" is bare text, since what follows it is the body.
PResult<Paren<ListOfFormalArguments>> formal_list(Span s) {
  OSTREL_TRY(open, symbol(s, "("));
  OSTREL_TRY(args, list_of_formal_arguments(s));
  OSTREL_TRY(close, exact_text(s, ")"));
  return ok(s, Paren<ListOfFormalArguments>{std::move(open), std::move(args),
                                            Symbol(close.locate(1), Vec<WhiteSpace>())});
}

// ---- Conditional groups -------------------------------------------------------------------------

// True when a backtick and `word` stand here with nothing between them, the word not running on
// into a name: `elsewhere does not end a group.
bool at_directive_word(const Span& s, std::string_view word) {
  const std::string_view t = s.rest;
  if (t.size() <= word.size() || t[0] != '`' || t.substr(1, word.size()) != word) return false;
  return t.size() == word.size() + 1 || !is_identifier_char(static_cast<unsigned char>(t[word.size() + 1]));
}

// One source description of an ifdef, ifndef or elsif group, unless the group's end stands here.
PResult<SourceDescription> branch_item(const Span& s) {
  if (at_directive_word(s, "elsif") || at_directive_word(s, "else") || at_directive_word(s, "endif")) {
    return fail(s, EntryKind::Unwanted);
  }
  return source_description(s);
}

// One source description of an else group, which only an endif ends.
PResult<SourceDescription> else_item(const Span& s) {
  if (at_directive_word(s, "endif")) return fail(s, EntryKind::Unwanted);
  return source_description(s);
}

// The group of lines G: the items up to the group's end.
template <class G>
PResult<G> group_of_lines(Span s, PResult<SourceDescription> (*item)(const Span&)) {
  OSTREL_MANY(items, item);
  return ok(s, G(std::move(items)));
}

using ElsifBranch = Tuple<Symbol, Keyword, TextMacroIdentifier, ElsifGroupOfLines>;
using ElseBranch = Tuple<Symbol, Keyword, ElseGroupOfLines>;

// ` elsif text_macro_identifier elsif_group_of_lines
PResult<ElsifBranch> elsif_branch(Span s) {
  OSTREL_TRY(tick, symbol(s, "`"));
  OSTREL_TRY(kw, keyword(s, "elsif"));
  OSTREL_TRY(id, text_macro_identifier(s));
  OSTREL_TRY(lines, elsif_group_of_lines(s));
  return ok(s, ElsifBranch{std::move(tick), std::move(kw), std::move(id), std::move(lines)});
}

// ` else else_group_of_lines
PResult<ElseBranch> else_branch(Span s) {
  OSTREL_TRY(tick, symbol(s, "`"));
  OSTREL_TRY(kw, keyword(s, "else"));
  OSTREL_TRY(lines, else_group_of_lines(s));
  return ok(s, ElseBranch{std::move(tick), std::move(kw), std::move(lines)});
}

// The ifdef and ifndef directives differ in their word and their first group only.
template <class D, class G>
PResult<D> conditional(Span s, std::string_view word, PResult<G> (*first_group)(const Span&)) {
  OSTREL_TRY(tick, symbol(s, "`"));
  OSTREL_TRY(kw, keyword(s, word));
  OSTREL_TRY(id, text_macro_identifier(s));
  OSTREL_TRY(lines, first_group(s));
  OSTREL_MANY(elsifs, &elsif_branch);
  OSTREL_OPT(other, &else_branch);
  OSTREL_TRY(end_tick, symbol(s, "`"));
  OSTREL_TRY(endif, keyword(s, "endif"));
  return ok(s, D(std::move(tick), std::move(kw), std::move(id), std::move(lines), std::move(elsifs),
                 std::move(other), std::move(end_tick), std::move(endif)));
}

// ---- Dispatch -----------------------------------------------------------------------------------

// The directive forms in their fixed order, the macro use last: a directive word is read as its
// directive wherever that directive parses, and as a macro name only otherwise.
PResult<CompilerDirective> directive_forms(Span s) {
  using U = CompilerDirective;
  Choice<U> c(s);
  if (c.alt<U::ResetallCompilerDirective>(&resetall_compiler_directive)) return c.done();
  if (c.alt<U::IncludeCompilerDirective>(&include_compiler_directive)) return c.done();
  if (c.alt<U::TextMacroDefinition>(&text_macro_definition)) return c.done();
  if (c.alt<U::UndefineCompilerDirective>(&undefine_compiler_directive)) return c.done();
  if (c.alt<U::UndefineallCompilerDirective>(&undefineall_compiler_directive)) return c.done();
  if (c.alt<U::ConditionalCompilerDirective>(&conditional_compiler_directive)) return c.done();
  if (c.alt<U::TimescaleCompilerDirective>(&timescale_compiler_directive)) return c.done();
  if (c.alt<U::DefaultNettypeCompilerDirective>(&default_nettype_compiler_directive)) return c.done();
  if (c.alt<U::UnconnectedDriveCompilerDirective>(&unconnected_drive_compiler_directive)) return c.done();
  if (c.alt<U::NounconnectedDriveCompilerDirective>(&nounconnected_drive_compiler_directive)) return c.done();
  if (c.alt<U::CelldefineDriveCompilerDirective>(&celldefine_compiler_directive)) return c.done();
  if (c.alt<U::EndcelldefineDriveCompilerDirective>(&endcelldefine_compiler_directive)) return c.done();
  if (c.alt<U::Pragma>(&pragma)) return c.done();
  if (c.alt<U::LineCompilerDirective>(&line_compiler_directive)) return c.done();
  if (c.alt<U::PositionCompilerDirective>(&position_compiler_directive)) return c.done();
  if (c.alt<U::KeywordsDirective>(&keywords_directive)) return c.done();
  if (c.alt<U::EndkeywordsDirective>(&endkeywords_directive)) return c.done();
  if (c.alt<U::TextMacroUsage>(&text_macro_usage)) return c.done();
  return c.fail();
}

// The forms by the word that touches the backtick. Every form but the macro use reads the backtick
// and then its own word as a keyword, so where a word touches the backtick no form but the one of that
// word can match, and a word that is no directive word leaves the macro use alone. Each form refused
// in between notes its keyword right after the backtick; that refusal is noted here too. A form of
// its word that fails, and a backtick without a word touching it, leave the choice to the generic body.
PResult<CompilerDirective> directive_forms_by_word(Span s) {
  using U = CompilerDirective;
  const std::string_view t = s.rest;
  if (t.size() < 2 || !kWordStart.has(static_cast<unsigned char>(t[1]))) return directive_forms(s);
  size_t e = 2;
  while (e < t.size() && is_identifier_char(static_cast<unsigned char>(t[e]))) ++e;
  const std::string_view word = t.substr(1, e - 1);
  if (word != "resetall") note_refusal(s.after(1, 0), TriedItem::keyword("resetall"));
  Choice<U> c(s);
  bool decided = false;
  if (word == "define") {
    decided = c.alt<U::TextMacroDefinition>(&text_macro_definition);
  } else if (word == "ifdef" || word == "ifndef") {
    decided = c.alt<U::ConditionalCompilerDirective>(&conditional_compiler_directive);
  } else if (word == "include") {
    decided = c.alt<U::IncludeCompilerDirective>(&include_compiler_directive);
  } else if (word == "undef") {
    decided = c.alt<U::UndefineCompilerDirective>(&undefine_compiler_directive);
  } else if (word == "timescale") {
    decided = c.alt<U::TimescaleCompilerDirective>(&timescale_compiler_directive);
  } else if (directive_word(word)) {
    return directive_forms(s);
  } else {
    decided = c.alt<U::TextMacroUsage>(&text_macro_usage);
  }
  if (decided) return c.done();
  return directive_forms(s);
}

// ---- Line ---------------------------------------------------------------------------------------

// ` text_macro_identifier: a macro use without arguments, its name taking the white space after it.
PResult<TextMacroUsage> macro_use_with_white_space(Span s) {
  OSTREL_TRY(tick, symbol(s, "`"));
  OSTREL_TRY(id, text_macro_identifier(s));
  return ok(s, TextMacroUsage(std::move(tick), std::move(id), Opt<Paren<ListOfActualArguments>>()));
}

// The number of a line directive given by `__LINE__ or by a macro.
PResult<CompilerDirective> line_number_macro(Span s) {
  using U = CompilerDirective;
  Choice<U> c(s);
  if (c.alt<U::PositionCompilerDirective>(&position_compiler_directive)) return c.done();
  if (c.alt<U::TextMacroUsage>(&macro_use_with_white_space)) return c.done();
  return c.fail();
}

// ---- Pragma -------------------------------------------------------------------------------------

// The pragma on one line: everything after the backtick's line is left alone.
PResult<Pragma> pragma_on_line(Span s) {
  OSTREL_TRY(tick, symbol(s, "`"));
  OSTREL_TRY(kw, keyword(s, "pragma"));
  OSTREL_TRY(name, pragma_name(s));
  OSTREL_OPT(exprs, comma_list(&pragma_expression));
  return ok(s, Pragma(std::move(tick), std::move(kw), std::move(name), std::move(exprs), Vec<WhiteSpace>()));
}

// The bytes of blanks and tabs that t starts with.
size_t blanks_length(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  return i;
}

// The length of `word` and the blanks before it where t starts with them, the word not running on into
// a name; 0 where it does not.
size_t blanks_and_word(std::string_view t, std::string_view word) {
  const size_t b = blanks_length(t);
  if (t.substr(b, word.size()) != word) return 0;
  const size_t e = b + word.size();
  if (e < t.size() && is_identifier_char(static_cast<unsigned char>(t[e]))) return 0;
  return e;
}

// The offset in t of the first line that starts, after blanks, with "`pragma protect" and, where `last`
// is given, that word as its first expression: the line that ends encoded data; t.size() where no line
// does. t starts with the line feed that ends the pragma line before the data.
size_t encoded_data_end(std::string_view t, std::string_view last) {
  constexpr std::string_view kPragma = "`pragma";
  constexpr std::string_view kProtect = "protect";
  for (size_t lf = t.find('\n'); lf != std::string_view::npos; lf = t.find('\n', lf + 1)) {
    const std::string_view line = t.substr(lf + 1);
    const size_t tick = blanks_length(line);
    size_t at = blanks_and_word(line.substr(tick), kPragma);
    if (at != kPragma.size()) continue;  // no blank may stand between the backtick and its word
    at += tick;
    const size_t n = blanks_and_word(line.substr(at), kProtect);
    if (n <= kProtect.size()) continue;
    at += n;
    if (last.empty() || blanks_and_word(line.substr(at), last) > last.size()) return lf + 1 + tick;
  }
  return t.size();
}

// The word of the pragma keyword that `e` is, empty where it is another form.
std::string_view keyword_of(const PragmaExpression& e, std::string_view text, uint64_t base) {
  const PragmaKeyword* k = e.get_if<PragmaExpression::PragmaKeyword>();
  if (!k) return {};
  return text.substr(k->id.loc.offset - base, k->id.loc.len);
}

// The end of the encoded data that follows a protect pragma, as an offset into `text` (which starts at
// `base`; `after` is where the pragma's line ends), or nothing where the pragma says no data follows.
std::optional<uint64_t> encoded_data(const Pragma& p, std::string_view text, uint64_t base, uint64_t after) {
  if (text.substr(p.name.id.loc.offset - base, p.name.id.loc.len) != "protect" || !p.exprs)
    return std::nullopt;
  bool begin = false, block = false;
  const auto look = [&](const PragmaExpression& e) {
    const std::string_view w = keyword_of(e, text, base);
    begin = begin || w == "begin_protected";
    block = block || w == "key_block" || w == "data_block" || w == "digest_block";
  };
  look(p.exprs->first);
  for (const auto& t : p.exprs->rest) look(t._1);
  if (!begin && !block) return std::nullopt;
  const std::string_view rest = text.substr(after - base);
  return after + encoded_data_end(rest, begin ? "end_protected" : "");
}

}  // namespace

// ---- Scans shared with the preprocessor -----------------------------------------------------

bool directive_word(std::string_view word) {
  static constexpr std::string_view kWords[] = {"resetall",
                                                "include",
                                                "define",
                                                "undef",
                                                "undefineall",
                                                "ifdef",
                                                "ifndef",
                                                "timescale",
                                                "default_nettype",
                                                "unconnected_drive",
                                                "nounconnected_drive",
                                                "celldefine",
                                                "endcelldefine",
                                                "pragma",
                                                "line",
                                                "__FILE__",
                                                "__LINE__",
                                                "begin_keywords",
                                                "end_keywords"};
  return is_one_of(word, kWords);
}

bool reserved_directive_name(std::string_view word) {
  if (!is_keyword(word)) return false;
  return directive_word(word) || word == "else" || word == "elsif" || word == "endif";
}

size_t comment_length(std::string_view t) {
  if (t.size() < 2 || t[0] != '/') return 0;
  if (t[1] == '/') {
    const size_t lf = t.find('\n', 2);
    return lf == std::string_view::npos ? t.size() : lf;
  }
  if (t[1] != '*') return 0;
  const size_t close = t.find("*/", 2);
  return close == std::string_view::npos ? std::string_view::npos : close + 2;
}

size_t plain_text_length(std::string_view t) {
  // A loop of its own: find_first_of tests each byte against the set by a library call. Eight bytes
  // at a time are passed over while none of them is special.
  auto next_special = [&t](size_t i) {
    for (; i + 8 <= t.size(); i += 8) {
      uint64_t v;
      std::memcpy(&v, t.data() + i, 8);
      if (has_byte(v, '`') || has_byte(v, '/') || has_byte(v, '"')) break;
    }
    for (; i < t.size(); ++i) {
      const char c = t[i];
      if (c == '`' || c == '/' || c == '"') return i;
    }
    return std::string_view::npos;
  };
  size_t i = 0;
  while ((i = next_special(i)) != std::string_view::npos) {
    if (t[i] == '`') return i;
    if (t[i] == '/') {
      if (i + 1 < t.size() && (t[i + 1] == '/' || t[i + 1] == '*')) return i;
      ++i;
    } else {
      bool closed;
      i += quoted_length(t.substr(i), closed);
    }
  }
  return t.size();
}

size_t argument_length(std::string_view t) {
  size_t i = 0;
  for (;;) {
    // The bytes that are neither an end nor the start of a comment, group or string, passed over in a run.
    while (i < t.size() && !kArgumentSpecial.has(static_cast<unsigned char>(t[i]))) ++i;
    if (i == t.size() || t[i] == ',' || t[i] == ')') break;
    // A comment is white space: no "," or ")" inside it ends the text, no "(" inside it opens a group.
    size_t n = t[i] == '/' ? comment_length(t.substr(i)) : 0;
    if (n == std::string_view::npos) break;  // a block comment not closed ends the text before it
    if (n == 0 && (t[i] == '(' || t[i] == '[' || t[i] == '{')) {
      n = group_length(t.substr(i));
      if (n == 0) break;
    } else if (n == 0 && t[i] == '"') {
      bool closed;
      n = quoted_length(t.substr(i), closed);
      if (!closed) break;
    } else if (n == 0) {
      n = 1;
    }
    i += n;
  }
  return i;
}

// ---- Source descriptions ------------------------------------------------------------------------

// source_description ::= comment | source_description_not_directive | compiler_directive
OSTREL_RULE(SourceDescription, source_description, all_bytes_but("")) {
  using U = SourceDescription;
  Choice<U> c(s);
  if (c.alt<U::Comment>(&comment)) return c.done();
  if (c.alt_union(&source_description_not_directive)) return c.done();
  if (c.alt<U::CompilerDirective>(&compiler_directive)) return c.done();
  return c.fail();
}

// One run of plain text: up to a backtick, a comment or the end of the text.
OSTREL_CASE_RULE(SourceDescription, SourceDescriptionNotDirective, source_description_not_directive,
                 all_bytes_but("`")) {
  const size_t n = plain_text_length(s.rest);
  if (n == 0) return fail(s, EntryKind::RunOutsideSet);
  return ok(s.after(n), SourceDescriptionNotDirective(s.locate(n)));
}

// compiler_directive: the directive depth is raised around the forms, so that no token inside a
// directive takes another directive as its white space; it is lowered after a failure as after a success.
OSTREL_RULE(CompilerDirective, compiler_directive, kFirstDirective) {
  raise_directive();
  PResult<CompilerDirective> r =
      with_fast_path<CompilerDirective>("compiler_directive", s, &directive_forms_by_word, &directive_forms);
  lower_directive();
  return r;
}

// ---- Simple directives --------------------------------------------------------------------------

// resetall_compiler_directive ::= ` resetall
OSTREL_RULE(ResetallCompilerDirective, resetall_compiler_directive, kFirstDirective) {
  return word_directive<ResetallCompilerDirective>(s, "resetall");
}

// undefineall_compiler_directive ::= ` undefineall
OSTREL_RULE(UndefineallCompilerDirective, undefineall_compiler_directive, kFirstDirective) {
  return word_directive<UndefineallCompilerDirective>(s, "undefineall");
}

// nounconnected_drive_compiler_directive ::= ` nounconnected_drive
OSTREL_RULE(NounconnectedDriveCompilerDirective, nounconnected_drive_compiler_directive, kFirstDirective) {
  return word_directive<NounconnectedDriveCompilerDirective>(s, "nounconnected_drive");
}

// celldefine_compiler_directive ::= ` celldefine
OSTREL_RULE(CelldefineDriveCompilerDirective, celldefine_compiler_directive, kFirstDirective) {
  return word_directive<CelldefineDriveCompilerDirective>(s, "celldefine");
}

// endcelldefine_compiler_directive ::= ` endcelldefine
OSTREL_RULE(EndcelldefineDriveCompilerDirective, endcelldefine_compiler_directive, kFirstDirective) {
  return word_directive<EndcelldefineDriveCompilerDirective>(s, "endcelldefine");
}

// timescale_compiler_directive ::= ` timescale time_literal / time_literal
OSTREL_RULE(TimescaleCompilerDirective, timescale_compiler_directive, kFirstDirective) {
  OSTREL_TRY(tick, symbol(s, "`"));
  OSTREL_TRY(kw, keyword(s, "timescale"));
  OSTREL_TRY(unit, time_literal(s));
  OSTREL_TRY(slash, symbol(s, "/"));
  OSTREL_TRY(precision, time_literal(s));
  return ok(s, TimescaleCompilerDirective(std::move(tick), std::move(kw), std::move(unit), std::move(slash),
                                          std::move(precision)));
}

// unconnected_drive_compiler_directive ::= ` unconnected_drive ( pull0 | pull1 )
OSTREL_RULE(UnconnectedDriveCompilerDirective, unconnected_drive_compiler_directive, kFirstDirective) {
  return word_directive<UnconnectedDriveCompilerDirective>(s, "unconnected_drive", [](Span s) {
    return first_keyword(s, {"pull0", "pull1"});
  });
}

// default_nettype_compiler_directive ::= ` default_nettype default_nettype_value
OSTREL_RULE(DefaultNettypeCompilerDirective, default_nettype_compiler_directive, kFirstDirective) {
  return word_directive<DefaultNettypeCompilerDirective>(s, "default_nettype", &default_nettype_value);
}

// default_nettype_value ::= wire | tri | tri0 | tri1 | wand | triand | wor | trior | trireg | uwire | none
// "tri" comes after the longer words it begins, though the keyword boundary already keeps them apart.
OSTREL_RULE(DefaultNettypeValue, default_nettype_value, FirstSet("ntuw")) {
  OSTREL_TRY(value, first_keyword(s, {"none", "tri0", "tri1", "trior", "trireg", "triand", "tri", "uwire",
                                      "wand", "wire", "wor"}));
  return ok(s, DefaultNettypeValue(std::move(value)));
}

// line_compiler_directive ::= ` line number " filename " level
// The number may be given by `__LINE__ or by a macro use without arguments, whose name then holds the
// white space before the file name.
OSTREL_RULE(LineCompilerDirective, line_compiler_directive, kFirstDirective) {
  OSTREL_TRY(tick, symbol(s, "`"));
  OSTREL_TRY(kw, keyword(s, "line"));
  OSTREL_OPT(num, &number);
  Opt<CompilerDirective> by_macro;
  if (!num) {
    OSTREL_TRY(d, line_number_macro(s));
    by_macro = std::move(d);
  }
  OSTREL_TRY(file, string_literal(s));
  OSTREL_TRY(lvl, level(s));
  return ok(s, LineCompilerDirective(std::move(tick), std::move(kw), std::move(num), std::move(by_macro),
                                     std::move(file), std::move(lvl)));
}

// level ::= 0 | 1 | 2, with no boundary test after the digit.
OSTREL_RULE(Level, level, FirstSet("012")) {
  OSTREL_TRY(digit, first_symbol(s, "0", "1", "2"));
  return ok(s, Level(std::move(digit)));
}

// position_compiler_directive ::= ` __FILE__ | ` __LINE__
OSTREL_RULE(PositionCompilerDirective, position_compiler_directive, kFirstDirective) {
  OSTREL_TRY(tick, symbol(s, "`"));
  OSTREL_TRY(word, first_keyword(s, {"__FILE__", "__LINE__"}));
  return ok(s, PositionCompilerDirective(std::move(tick), std::move(word)));
}

// ---- Keyword versions ---------------------------------------------------------------------------

// keywords_directive ::= ` begin_keywords " version_specifier "
// The version is pushed only once the whole directive has matched; a memo hit pushes nothing.
OSTREL_RULE(KeywordsDirective, keywords_directive, kFirstDirective) {
  OSTREL_TRY(tick, symbol(s, "`"));
  OSTREL_TRY(kw, keyword(s, "begin_keywords"));
  OSTREL_TRY(open, symbol(s, "\""));
  const std::string_view text = s.rest;
  OSTREL_TRY(version, version_specifier(s));
  OSTREL_TRY(close, symbol(s, "\""));
  push_version(text.substr(0, version.version.loc.len));
  return ok(s, KeywordsDirective(std::move(tick), std::move(kw), std::move(open), std::move(version),
                                 std::move(close)));
}

// version_specifier ::= 1800-2017 | 1800-2012 | 1800-2009 | 1800-2005 | 1364-2005 | 1364-2001
//                     | 1364-2001-noconfig | 1364-1995
// The longer "1364-2001-noconfig" comes before "1364-2001", which the hyphen would let match its start.
OSTREL_RULE(VersionSpecifier, version_specifier, FirstSet("1")) {
  OSTREL_TRY(version, first_keyword(s, {"1800-2017", "1800-2012", "1800-2009", "1800-2005", "1364-2005",
                                        "1364-2001-noconfig", "1364-2001", "1364-1995"}));
  return ok(s, VersionSpecifier(std::move(version)));
}

// endkeywords_directive ::= ` end_keywords
OSTREL_RULE(EndkeywordsDirective, endkeywords_directive, kFirstDirective) {
  OSTREL_TRY(directive, word_directive<EndkeywordsDirective>(s, "end_keywords"));
  pop_version();
  return ok(s, std::move(directive));
}

// ---- Include ------------------------------------------------------------------------------------

// include_compiler_directive ::= ` include " filename " | ` include < filename > | ` include text_macro_usage
OSTREL_RULE(IncludeCompilerDirective, include_compiler_directive, kFirstDirective) {
  using U = IncludeCompilerDirective;
  Choice<U> c(s);
  if (c.alt_union(&include_compiler_directive_double_quote)) return c.done();
  if (c.alt_union(&include_compiler_directive_angle_bracket)) return c.done();
  if (c.alt_union(&include_compiler_directive_text_macro_usage)) return c.done();
  return c.fail();
}

// ` include " filename "
OSTREL_CASE_RULE(IncludeCompilerDirective, IncludeCompilerDirectiveDoubleQuote,
                 include_compiler_directive_double_quote, kFirstDirective) {
  return word_directive<IncludeCompilerDirectiveDoubleQuote>(s, "include", &string_literal);
}

// ` include < filename >
OSTREL_CASE_RULE(IncludeCompilerDirective, IncludeCompilerDirectiveAngleBracket,
                 include_compiler_directive_angle_bracket, kFirstDirective) {
  return word_directive<IncludeCompilerDirectiveAngleBracket>(s, "include", &angle_bracket_literal);
}

// ` include text_macro_usage
OSTREL_CASE_RULE(IncludeCompilerDirective, IncludeCompilerDirectiveTextMacroUsage,
                 include_compiler_directive_text_macro_usage, kFirstDirective) {
  return word_directive<IncludeCompilerDirectiveTextMacroUsage>(s, "include", &text_macro_usage);
}

// "<", a name of at least one character up to the first ">", and ">" as one token.
OSTREL_RULE(AngleBracketLiteral, angle_bracket_literal, FirstSet("<")) {
  if (!s.rest.starts_with('<')) return fail(s, EntryKind::TextMismatch);
  const size_t close = s.rest.find('>', 1);
  if (close == 1) return fail(s.after(1, 0), EntryKind::RunOutsideSet);
  if (close == std::string_view::npos) return fail(s.after(s.rest.size()), EntryKind::TextMismatch);
  return token_record<AngleBracketLiteral>(s.after(close + 1), s.locate(close + 1));
}

// ---- Macro definition and removal ---------------------------------------------------------------

// text_macro_definition ::= ` define text_macro_name macro_text
// The body is optional: a name directly followed by the line end defines a macro without one.
OSTREL_RULE(TextMacroDefinition, text_macro_definition, kFirstDirective) {
  OSTREL_TRY(tick, symbol(s, "`"));
  OSTREL_TRY(kw, keyword(s, "define"));
  OSTREL_TRY(name, text_macro_name(s));
  OSTREL_OPT(body, &macro_text);
  return ok(s, TextMacroDefinition(std::move(tick), std::move(kw), std::move(name), std::move(body)));
}

// text_macro_name ::= text_macro_identifier [ ( list_of_formal_arguments ) ]
// The "(" counts only where it touches the name; otherwise it starts the body.
OSTREL_RULE(TextMacroName, text_macro_name, kFirstIdentifier) {
  OSTREL_TRY(id, text_macro_identifier_exact(s));
  OSTREL_OPT(formals, &formal_list);
  return ok(s, TextMacroName(std::move(id), std::move(formals)));
}

// list_of_formal_arguments ::= formal_argument { , formal_argument }
OSTREL_RULE(ListOfFormalArguments, list_of_formal_arguments, kFirstSimpleIdentifier) {
  OSTREL_TRY(args, list(s, ",", &formal_argument));
  return ok(s, ListOfFormalArguments(std::move(args)));
}

// formal_argument ::= simple_identifier [ = default_text ]
// A reserved word is a formal's name too, as it is a macro's.
OSTREL_RULE(FormalArgument, formal_argument, kFirstSimpleIdentifier) {
  OSTREL_TRY(name, simple_identifier_macro(s));
  OSTREL_OPT(dflt, equals_value(&default_text));
  return ok(s, FormalArgument(std::move(name), std::move(dflt)));
}

// Up to a "," or ")" outside brackets, strings and comments; an empty default is the empty text.
OSTREL_RULE(DefaultText, default_text) {
  const size_t n = argument_length(s.rest);
  return ok(s.after(n), DefaultText(s.locate(n)));
}

// The rest of the line, continued over line feeds that a backslash precedes, comments included.
OSTREL_RULE(MacroText, macro_text, all_bytes_but("\n")) {
  const size_t n = macro_text_length(s.rest);
  if (n == 0) return fail(s, EntryKind::RunOutsideSet);
  return ok(s.after(n), MacroText(s.locate(n)));
}

namespace {

// The text of a simple name of a macro or formal: reserved words are names of macros too (the macro
// names are a name space of their own), but for those that name a directive.
PResult<Locate> macro_word_text(Span s) {
  if (s.rest.empty() || !kWordStart.has(static_cast<unsigned char>(s.rest[0]))) {
    note_refusal(s, TriedItem::token(kIdentifierToken));
    return fail(s, EntryKind::RunOfSet);
  }
  size_t len = 1;
  while (len < s.rest.size() && kWordRest.has(static_cast<unsigned char>(s.rest[len]))) ++len;
  if (reserved_directive_name(s.rest.substr(0, len))) return reserved_word_refusal(s, len);
  return ok(s.after(len, 0), s.locate(len));
}

}  // namespace

// A simple identifier as a macro or formal name, with the white space after it.
OSTREL_RULE(SimpleIdentifier, simple_identifier_macro, kFirstSimpleIdentifier) {
  OSTREL_TRY(loc, macro_word_text(s));
  return token_record<SimpleIdentifier>(s, loc);
}

// The same without the white space after it.
OSTREL_RULE(SimpleIdentifier, simple_identifier_macro_exact, kFirstSimpleIdentifier) {
  OSTREL_TRY(loc, macro_word_text(s));
  return ok(s, SimpleIdentifier(loc, Vec<WhiteSpace>()));
}

// identifier as a macro name: an escaped name, else a simple one that may be a reserved word.
OSTREL_RULE(Identifier, identifier_macro, kFirstIdentifier) {
  using U = Identifier;
  Choice<U> c(s);
  if (c.alt<U::EscapedIdentifier>(&escaped_identifier)) return c.done();
  if (c.alt<U::SimpleIdentifier>(&simple_identifier_macro)) return c.done();
  return c.fail();
}

// The same without the white space after the name.
OSTREL_RULE(Identifier, identifier_macro_exact, kFirstIdentifier) {
  using U = Identifier;
  Choice<U> c(s);
  if (c.alt<U::EscapedIdentifier>(&escaped_identifier_exact)) return c.done();
  if (c.alt<U::SimpleIdentifier>(&simple_identifier_macro_exact)) return c.done();
  return c.fail();
}

// text_macro_identifier ::= identifier
OSTREL_RULE(TextMacroIdentifier, text_macro_identifier, kFirstIdentifier) {
  return identifier_as<TextMacroIdentifier, &identifier_macro>(s);
}

namespace {

// The name of a macro without the white space after it, where a name character stands. That starts no
// escaped name, whose refusal of the missing backslash at s is noted as the generic body notes it, so
// the simple form decides: the run of name characters, refused only as a reserved word that names a
// directive, which is left to the generic body.
PResult<TextMacroIdentifier> macro_name_exact(Span s) {
  const std::string_view t = s.rest;
  size_t e = 1;
  while (e < t.size() && kWordRest.has(static_cast<unsigned char>(t[e]))) ++e;
  if (reserved_directive_name(t.substr(0, e))) {
    return identifier_as<TextMacroIdentifier, &identifier_macro_exact>(s);
  }
  note_refusal(s, TriedItem::token(kIdentifierToken));
  return ok(s.after(e, 0), TextMacroIdentifier(Identifier(Identifier::SimpleIdentifier{},
                                                          SimpleIdentifier(s.locate(e), Vec<WhiteSpace>()))));
}

}  // namespace

// The same without the white space after the name.
OSTREL_RULE(TextMacroIdentifier, text_macro_identifier_exact, kFirstIdentifier) {
  constexpr auto generic = &identifier_as<TextMacroIdentifier, &identifier_macro_exact>;
  if (s.rest.empty() || !kWordStart.has(static_cast<unsigned char>(s.rest[0]))) return generic(s);
  return with_fast_path<TextMacroIdentifier>("text_macro_identifier_exact", s, &macro_name_exact, generic);
}

// undefine_compiler_directive ::= ` undef text_macro_identifier
OSTREL_RULE(UndefineCompilerDirective, undefine_compiler_directive, kFirstDirective) {
  return word_directive<UndefineCompilerDirective>(s, "undef", &text_macro_identifier);
}

// ---- Macro usage --------------------------------------------------------------------------------

namespace {

// The name of a use: a reserved word is a macro's name only where it touches the backtick, so that a
// stray backtick does not take the reserved word after it.
PResult<TextMacroIdentifier> use_name_exact(Span s, bool touching) {
  if (touching) return text_macro_identifier_exact(s);
  return identifier_as<TextMacroIdentifier, &identifier_exact>(s);
}

PResult<TextMacroIdentifier> use_name(Span s, bool touching) {
  if (touching) return text_macro_identifier(s);
  return identifier_as<TextMacroIdentifier>(s);
}

// The grammar of text_macro_usage ::= ` text_macro_identifier [ ( list_of_actual_arguments ) ]
// White space and comments may stand before the "(", and the name then holds them; a use without
// arguments ends right after the name. Whether a macro takes the list is for the preprocessor to say.
PResult<TextMacroUsage> macro_usage_generic(Span s) {
  const uint64_t tick_at = s.offset;
  OSTREL_TRY(tick, symbol(s, "`"));
  const Span at_name = s;
  const bool touching = s.offset == tick_at + 1;
  OSTREL_TRY(id, use_name_exact(s, touching));
  OSTREL_OPT(args, in_paren(&list_of_actual_arguments));
  if (!args && !s.rest.empty() && (is_blank(s.rest[0]) || s.rest.starts_with("/"))) {
    Span t = at_name;
    auto spaced = use_name(t, touching);
    if (spaced.ok() && spaced.rest().rest.starts_with('(')) {
      t = spaced.rest();
      auto list = in_paren(&list_of_actual_arguments)(t);
      if (list.ok()) {
        return ok(list.rest(), TextMacroUsage(std::move(tick), spaced.take_node(), list.take_node()));
      }
    }
  }
  return ok(s, TextMacroUsage(std::move(tick), std::move(id), std::move(args)));
}

// A use whose name touches its backtick, with an argument list touching the name or with neither white
// space nor "/" after the name. The argument list is read as list_of_actual_arguments reads it (each
// actual_argument is the argument_length run, which never fails; the separators and the parentheses are
// the same symbols, refusing and taking white space alike), without its two memoised rules. With no "("
// after the name the optional list's "(" is refused there, as the generic body notes it; a blank or "/"
// after the name leaves the use to the generic body, which looks for a list after white space, and so does
// a list without its ")".
PResult<TextMacroUsage> macro_usage_touching(Span s) {
  const Span at = s;
  OSTREL_TRY(tick, symbol(s, "`"));
  OSTREL_TRY(id, text_macro_identifier_exact(s));
  if (s.rest.empty() || s.rest[0] != '(') {
    note_refusal(s, TriedItem::symbol("("));
    if (!s.rest.empty() && (is_blank(s.rest[0]) || s.rest[0] == '/')) return macro_usage_generic(at);
    return ok(s, TextMacroUsage(std::move(tick), std::move(id), Opt<Paren<ListOfActualArguments>>()));
  }
  PResult<Symbol> open = symbol(s, "(");
  if (!open.ok()) return open.take_failure();  // white space at the depth limit
  Span cur = open.rest();
  const auto actual = [&cur] {
    const size_t n = argument_length(cur.rest);
    ActualArgument a(cur.locate(n));
    cur = cur.after(n);
    return a;
  };
  ActualArgument first = actual();
  Vec<Tuple<Symbol, ActualArgument>> rest;
  for (;;) {
    PResult<Symbol> comma = symbol(cur, ",");
    if (!comma.ok()) {
      if (!comma.recoverable()) return comma.take_failure();
      break;
    }
    cur = comma.rest();
    Symbol sep = comma.take_node();
    rest.push_back(Tuple<Symbol, ActualArgument>{std::move(sep), actual()});
  }
  PResult<Symbol> close = symbol(cur, ")");
  if (!close.ok()) {
    if (!close.recoverable()) return close.take_failure();
    return macro_usage_generic(at);
  }
  Paren<ListOfActualArguments> args{
      open.take_node(),
      ListOfActualArguments(List<Symbol, ActualArgument>{std::move(first), std::move(rest)}),
      close.take_node()};
  return ok(close.rest(), TextMacroUsage(std::move(tick), std::move(id), std::move(args)));
}

}  // namespace

// text_macro_usage ::= ` text_macro_identifier [ ( list_of_actual_arguments ) ]
OSTREL_RULE(TextMacroUsage, text_macro_usage, kFirstDirective) {
  if (s.rest.size() < 2 || !kWordStart.has(static_cast<unsigned char>(s.rest[1])))
    return macro_usage_generic(s);
  return with_fast_path<TextMacroUsage>("text_macro_usage", s, &macro_usage_touching, &macro_usage_generic);
}

// list_of_actual_arguments ::= actual_argument { , actual_argument }
OSTREL_RULE(ListOfActualArguments, list_of_actual_arguments) {
  OSTREL_TRY(args, list(s, ",", &actual_argument));
  return ok(s, ListOfActualArguments(std::move(args)));
}

// Up to a "," or ")" outside brackets and strings; an empty argument is an empty text.
OSTREL_RULE(ActualArgument, actual_argument) {
  const size_t n = argument_length(s.rest);
  return ok(s.after(n), ActualArgument(s.locate(n)));
}

// ---- Conditional compilation --------------------------------------------------------------------

// conditional_compiler_directive ::= ifdef_directive | ifndef_directive
OSTREL_RULE(ConditionalCompilerDirective, conditional_compiler_directive, kFirstDirective) {
  using U = ConditionalCompilerDirective;
  Choice<U> c(s);
  if (c.alt<U::IfdefDirective>(&ifdef_directive)) return c.done();
  if (c.alt<U::IfndefDirective>(&ifndef_directive)) return c.done();
  return c.fail();
}

// ifdef_directive ::= ` ifdef text_macro_identifier ifdef_group_of_lines
//   { ` elsif text_macro_identifier elsif_group_of_lines } [ ` else else_group_of_lines ] ` endif
OSTREL_RULE(IfdefDirective, ifdef_directive, kFirstDirective) {
  return conditional<IfdefDirective>(s, "ifdef", &ifdef_group_of_lines);
}

// ifndef_directive: the same with ` ifndef.
OSTREL_RULE(IfndefDirective, ifndef_directive, kFirstDirective) {
  return conditional<IfndefDirective>(s, "ifndef", &ifndef_group_of_lines);
}

// ifdef_group_of_lines ::= { source_description }, and the same for the ifndef, elsif and else groups;
// each ends where its group's next directive word stands.
OSTREL_RULE(IfdefGroupOfLines, ifdef_group_of_lines) {
  return group_of_lines<IfdefGroupOfLines>(s, &branch_item);
}

OSTREL_RULE(IfndefGroupOfLines, ifndef_group_of_lines) {
  return group_of_lines<IfndefGroupOfLines>(s, &branch_item);
}

OSTREL_RULE(ElsifGroupOfLines, elsif_group_of_lines) {
  return group_of_lines<ElsifGroupOfLines>(s, &branch_item);
}

OSTREL_RULE(ElseGroupOfLines, else_group_of_lines) { return group_of_lines<ElseGroupOfLines>(s, &else_item); }

// ---- Pragma -------------------------------------------------------------------------------------

// pragma ::= ` pragma pragma_name [ pragma_expression { , pragma_expression } ]
// A pragma ends with its line: it is parsed on the text up to the line feed, so that no token of the
// next line is taken as its name or an expression, and the line feed stays outside it.
// A protect pragma that says encoded data follows takes that data too, as white space of its own.
OSTREL_RULE(Pragma, pragma, kFirstDirective) {
  CutTextScope cut;
  auto r = pragma_on_line(up_to_line_end(s));
  if (!r.ok()) return r.take_failure();
  const uint64_t after = r.rest().offset;
  Pragma p = r.take_node();
  const std::optional<uint64_t> end = encoded_data(p, s.rest, s.offset, after);
  if (!end || *end == after) return ok(s.after(after - s.offset), std::move(p));
  const Span data = s.after(after - s.offset, 0);  // the pragma's line holds no line feed
  p.encoded.push_back(WhiteSpace(WhiteSpace::Space{}, data.locate(*end - after)));
  return ok(s.after(*end - s.offset), std::move(p));
}

// pragma_name ::= simple_identifier: reserved words are refused here, unlike inside the expressions.
OSTREL_RULE(PragmaName, pragma_name, kFirstSimpleIdentifier) {
  return identifier_as<PragmaName, &simple_identifier>(s);
}

// pragma_expression ::= pragma_keyword | pragma_keyword = pragma_value | pragma_value
// The assignment is tried first, so that a keyword with "=" and a value after it is one expression.
OSTREL_RULE(PragmaExpression, pragma_expression, kFirstPragmaValue) {
  using U = PragmaExpression;
  Choice<U> c(s);
  if (c.alt_union(&pragma_expression_assignment)) return c.done();
  if (c.alt<U::PragmaKeyword>(&pragma_keyword)) return c.done();
  if (c.alt<U::PragmaValue>(&pragma_value)) return c.done();
  return c.fail();
}

// pragma_keyword = pragma_value
OSTREL_CASE_RULE(PragmaExpression, PragmaExpressionAssignment, pragma_expression_assignment,
                 kFirstSimpleIdentifier) {
  OSTREL_TRY(key, pragma_keyword(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(value, pragma_value(s));
  return ok(s, PragmaExpressionAssignment(std::move(key), std::move(eq), std::move(value)));
}

// pragma_value ::= ( pragma_expression { , pragma_expression } ) | number | string | identifier
OSTREL_RULE(PragmaValue, pragma_value, kFirstPragmaValue) {
  using U = PragmaValue;
  Choice<U> c(s);
  if (c.alt_union(&pragma_value_paren)) return c.done();
  if (c.alt<U::Number>(&number)) return c.done();
  if (c.alt<U::StringLiteral>(&string_literal)) return c.done();
  if (c.alt<U::Identifier>(&identifier_pragma)) return c.done();
  return c.fail();
}

// ( pragma_expression { , pragma_expression } )
OSTREL_CASE_RULE(PragmaValue, PragmaValueParen, pragma_value_paren, FirstSet("(")) {
  OSTREL_TRY(exprs, paren(s, comma_list(&pragma_expression)));
  return ok(s, PragmaValueParen(std::move(exprs)));
}

// The identifier of a pragma value: an escaped name, else a name that may be a reserved word.
OSTREL_RULE(Identifier, identifier_pragma, kFirstIdentifier) {
  using U = Identifier;
  Choice<U> c(s);
  if (c.alt<U::EscapedIdentifier>(&escaped_identifier)) return c.done();
  if (c.alt<U::SimpleIdentifier>(&simple_identifier_pragma)) return c.done();
  return c.fail();
}

// pragma_keyword ::= simple_identifier, reserved words included.
OSTREL_RULE(PragmaKeyword, pragma_keyword, kFirstSimpleIdentifier) {
  return identifier_as<PragmaKeyword, &simple_identifier_pragma>(s);
}

// A simple identifier without the reserved-word test.
OSTREL_RULE(SimpleIdentifier, simple_identifier_pragma, kFirstSimpleIdentifier) {
  OSTREL_TRY(head, run_of(s, kWordStart));
  if (auto tail = run_of(s, kWordRest); tail.ok()) s = tail.rest();
  return token_record<SimpleIdentifier>(s, head.locate(s.offset - head.offset));
}

}  // namespace ostrel::parser
