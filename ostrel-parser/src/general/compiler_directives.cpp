// The compiler-directive grammar: source descriptions, the directive dispatch and every directive form.
#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

constexpr CharSet kWordStart("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_");
constexpr CharSet kWordRest("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$");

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

// The length of the run of plain text that t starts with: everything up to a backtick, a comment
// start or the end of t. A string is taken whole, so nothing inside it starts a comment or directive.
size_t plain_text_length(std::string_view t) {
  size_t i = 0;
  while ((i = t.find_first_of("`/\"", i)) != std::string_view::npos) {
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

// The length of the group that t starts with ("(", "[" or "{") up to its own closer; groups nest
// and strings inside are skipped whole. 0 when the group is not closed.
size_t group_length(std::string_view t) {
  std::string closers;
  size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '"') {
      bool closed;
      const size_t n = quoted_length(t.substr(i), closed);
      if (!closed) return 0;
      i += n;
      continue;
    }
    if (c == '(') closers.push_back(')');
    if (c == '[') closers.push_back(']');
    if (c == '{') closers.push_back('}');
    if (c == closers.back()) {
      closers.pop_back();
      if (closers.empty()) return i + 1;
    }
    ++i;
  }
  return 0;
}

// The length of an argument text (a default text or an actual argument): up to a "," or ")" outside
// any group or string, or up to a group or string that is not closed.
size_t argument_length(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && t[i] != ',' && t[i] != ')') {
    size_t n = 1;
    if (t[i] == '(' || t[i] == '[' || t[i] == '{') {
      n = group_length(t.substr(i));
    } else if (t[i] == '"') {
      bool closed;
      n = quoted_length(t.substr(i), closed);
      if (!closed) n = 0;
    }
    if (n == 0) break;
    i += n;
  }
  return i;
}

// The length of a macro body: up to the first line feed that no backslash continues.
size_t macro_text_length(std::string_view t) {
  size_t lf = 0;
  while ((lf = t.find('\n', lf)) != std::string_view::npos) {
    if (lf == 0 || t[lf - 1] != '\\') return lf;
    ++lf;
  }
  return t.size();
}

// The bytes up to the end of the line, the line feed not included.
Span up_to_line_end(const Span& s) {
  const size_t lf = s.rest.find('\n');
  return s.taken(lf == std::string_view::npos ? s.rest.size() : lf);
}

// ---- Token helpers ------------------------------------------------------------------------------

PResult<Symbol> backtick(Span s) { return symbol(s, "`"); }

// A directive made of the backtick and its word only.
template <class D>
PResult<D> word_directive(Span s, std::string_view word) {
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, word));
  return ok(s, D(std::move(tick), std::move(kw)));
}

// ---- Macro definitions and uses -----------------------------------------------------------------

// "(" list_of_formal_arguments ")": the ")" is bare text, since what follows it is the body.
PResult<Paren<ListOfFormalArguments>> formal_list(Span s) {
  OSTREL_TRY(open, symbol(s, "("));
  OSTREL_TRY(args, list_of_formal_arguments(s));
  OSTREL_TRY(close, exact_text(s, ")"));
  return ok(s, Paren<ListOfFormalArguments>{std::move(open), std::move(args),
                                            Symbol(close.locate(1), Vec<WhiteSpace>())});
}

PResult<Tuple<Symbol, DefaultText>> default_part(Span s) {
  return sequence(s, [](Span s) { return symbol(s, "="); }, &default_text);
}

PResult<Paren<ListOfActualArguments>> actual_list(Span s) { return paren(s, &list_of_actual_arguments); }

// ---- Conditional groups -------------------------------------------------------------------------

// True when a backtick and `word` stand here with nothing between them, the word not running on
// into a name: `elsewhere does not end a group.
bool at_directive_word(const Span& s, std::string_view word) {
  const std::string_view t = s.rest;
  if (t.size() <= word.size() || t[0] != '`' || t.substr(1, word.size()) != word) return false;
  return t.size() == word.size() + 1 || !is_identifier_char(static_cast<unsigned char>(t[word.size() + 1]));
}

// One source description of an ifdef, ifndef or elsif group, unless the group's end stands here.
PResult<SourceDescription> branch_item(Span s) {
  if (at_directive_word(s, "elsif") || at_directive_word(s, "else") || at_directive_word(s, "endif")) {
    return fail(s, EntryKind::Unwanted);
  }
  return source_description(s);
}

// One source description of an else group, which only an endif ends.
PResult<SourceDescription> else_item(Span s) {
  if (at_directive_word(s, "endif")) return fail(s, EntryKind::Unwanted);
  return source_description(s);
}

template <class G>
PResult<G> group_of_lines(Span s, PResult<SourceDescription> (*item)(Span)) {
  Failure f;
  Vec<SourceDescription> items;  if (!many_part(s, items, item, f)) return f;
  return ok(s, G(std::move(items)));
}

using ElsifBranch = Tuple<Symbol, Keyword, TextMacroIdentifier, ElsifGroupOfLines>;
using ElseBranch = Tuple<Symbol, Keyword, ElseGroupOfLines>;

// ` elsif text_macro_identifier group_of_lines
PResult<ElsifBranch> elsif_branch(Span s) {
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, "elsif"));
  OSTREL_TRY(id, text_macro_identifier(s));
  OSTREL_TRY(lines, elsif_group_of_lines(s));
  return ok(s, ElsifBranch{std::move(tick), std::move(kw), std::move(id), std::move(lines)});
}

// ` else group_of_lines
PResult<ElseBranch> else_branch(Span s) {
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, "else"));
  OSTREL_TRY(lines, else_group_of_lines(s));
  return ok(s, ElseBranch{std::move(tick), std::move(kw), std::move(lines)});
}

// The ifdef and ifndef directives differ in their word and their first group only.
template <class D, class G>
PResult<D> conditional(Span s, std::string_view word, PResult<G> (*first_group)(Span)) {
  Failure f;
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, word));
  OSTREL_TRY(id, text_macro_identifier(s));
  OSTREL_TRY(lines, first_group(s));
  Vec<ElsifBranch> elsifs;  if (!many_part(s, elsifs, &elsif_branch, f)) return f;
  Opt<ElseBranch> other;    if (!opt_part(s, other, &else_branch, f)) return f;
  OSTREL_TRY(end_tick, backtick(s));
  OSTREL_TRY(endif, keyword(s, "endif"));
  return ok(s, D(std::move(tick), std::move(kw), std::move(id), std::move(lines), std::move(elsifs),
                 std::move(other), std::move(end_tick), std::move(endif)));
}

// ---- Include ------------------------------------------------------------------------------------

// ` include and the file name read by `name`, as case Tag of the include union.
template <class Tag, class Name>
PResult<IncludeCompilerDirective> include_form(Span s, PResult<Name> (*name)(Span)) {
  using Form = typename Tag::type;
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, "include"));
  OSTREL_TRY(file, name(s));
  return ok(s, IncludeCompilerDirective(Tag{}, Form(std::move(tick), std::move(kw), std::move(file))));
}

// The directive forms in their fixed order, the macro use last: a directive word is read as its
// directive wherever that directive parses, and as a macro name only otherwise.
PResult<CompilerDirective> directive_forms(Span s) {
  using D = CompilerDirective;
  Choice<D> c(s);
  if (c.alt<D::ResetallCompilerDirective>(&resetall_compiler_directive)) return c.done();
  if (c.alt<D::IncludeCompilerDirective>(&include_compiler_directive)) return c.done();
  if (c.alt<D::TextMacroDefinition>(&text_macro_definition)) return c.done();
  if (c.alt<D::UndefineCompilerDirective>(&undefine_compiler_directive)) return c.done();
  if (c.alt<D::UndefineallCompilerDirective>(&undefineall_compiler_directive)) return c.done();
  if (c.alt<D::ConditionalCompilerDirective>(&conditional_compiler_directive)) return c.done();
  if (c.alt<D::TimescaleCompilerDirective>(&timescale_compiler_directive)) return c.done();
  if (c.alt<D::DefaultNettypeCompilerDirective>(&default_nettype_compiler_directive)) return c.done();
  if (c.alt<D::UnconnectedDriveCompilerDirective>(&unconnected_drive_compiler_directive)) return c.done();
  if (c.alt<D::NounconnectedDriveCompilerDirective>(&nounconnected_drive_compiler_directive)) return c.done();
  if (c.alt<D::CelldefineDriveCompilerDirective>(&celldefine_compiler_directive)) return c.done();
  if (c.alt<D::EndcelldefineDriveCompilerDirective>(&endcelldefine_compiler_directive)) return c.done();
  if (c.alt<D::Pragma>(&pragma)) return c.done();
  if (c.alt<D::LineCompilerDirective>(&line_compiler_directive)) return c.done();
  if (c.alt<D::PositionCompilerDirective>(&position_compiler_directive)) return c.done();
  if (c.alt<D::KeywordsDirective>(&keywords_directive)) return c.done();
  if (c.alt<D::EndkeywordsDirective>(&endkeywords_directive)) return c.done();
  if (c.alt<D::TextMacroUsage>(&text_macro_usage)) return c.done();
  return c.fail();
}

}  // namespace

// ---- Small choices with memo keys of their own --------------------------------------------------

// default_nettype_value: "tri" comes after the longer words it begins, though the keyword boundary
// already keeps them apart.
OSTREL_RULE(DefaultNettypeValue, default_nettype_value) {
  OSTREL_TRY(value, first_keyword(s, {"none", "tri0", "tri1", "trior", "trireg", "triand", "tri", "uwire",
                                      "wand", "wire", "wor"}));
  return ok(s, DefaultNettypeValue(std::move(value)));
}

// level ::= 0 | 1 | 2, with no boundary test after the digit.
OSTREL_RULE(Level, level) {
  OSTREL_TRY(digit, first_symbol(s, "0", "1", "2"));
  return ok(s, Level(std::move(digit)));
}

// ---- Pragma -------------------------------------------------------------------------------------

// pragma_name ::= simple_identifier: reserved words are refused here, unlike inside the expressions.
OSTREL_RULE(PragmaName, pragma_name) {
  return map(s, &simple_identifier, [](SimpleIdentifier id) { return PragmaName(std::move(id)); });
}

// An escaped name, else a name that may be a reserved word.
OSTREL_RULE(Identifier, identifier_pragma) {
  Choice<Identifier> c(s);
  if (c.alt<Identifier::EscapedIdentifier>(&escaped_identifier)) return c.done();
  if (c.alt<Identifier::SimpleIdentifier>(&simple_identifier_pragma)) return c.done();
  return c.fail();
}

namespace {

PResult<List<Symbol, PragmaExpression>> pragma_expressions(Span s) {
  return list(s, ",", &pragma_expression);
}

// The pragma on one line: everything after the backtick's line is left alone.
PResult<Pragma> pragma_on_line(Span s) {
  Failure f;
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, "pragma"));
  OSTREL_TRY(name, pragma_name(s));
  Opt<List<Symbol, PragmaExpression>> exprs;  if (!opt_part(s, exprs, &pragma_expressions, f)) return f;
  return ok(s, Pragma(std::move(tick), std::move(kw), std::move(name), std::move(exprs)));
}

}  // namespace

// ---- Source descriptions ------------------------------------------------------------------------

// source_description ::= comment | source_description_not_directive | compiler_directive
OSTREL_RULE(SourceDescription, source_description) {
  Choice<SourceDescription> c(s);
  if (c.alt<SourceDescription::Comment>(&comment)) return c.done();
  if (c.alt_union(&source_description_not_directive)) return c.done();
  if (c.alt<SourceDescription::CompilerDirective>(&compiler_directive)) return c.done();
  return c.fail();
}

// One run of plain text, returned in its source-description case.
OSTREL_RULE(SourceDescription, source_description_not_directive) {
  const size_t n = plain_text_length(s.rest);
  if (n == 0) return fail(s, EntryKind::RunOutsideSet);
  return ok(s.after(n), SourceDescription(SourceDescription::SourceDescriptionNotDirective{},
                                          SourceDescriptionNotDirective(s.locate(n))));
}

// ---- Dispatch -----------------------------------------------------------------------------------

// compiler_directive: the directive depth is raised around the forms, so that no token inside a
// directive takes another directive as its white space; it is lowered after a failure as after a success.
OSTREL_RULE(CompilerDirective, compiler_directive) {
  raise_directive();
  PResult<CompilerDirective> r = directive_forms(s);
  lower_directive();
  return r;
}

// ---- Simple directives --------------------------------------------------------------------------

// resetall_compiler_directive ::= ` resetall
OSTREL_RULE(ResetallCompilerDirective, resetall_compiler_directive) {
  return word_directive<ResetallCompilerDirective>(s, "resetall");
}

// undefineall_compiler_directive ::= ` undefineall
OSTREL_RULE(UndefineallCompilerDirective, undefineall_compiler_directive) {
  return word_directive<UndefineallCompilerDirective>(s, "undefineall");
}

// nounconnected_drive_compiler_directive ::= ` nounconnected_drive
OSTREL_RULE(NounconnectedDriveCompilerDirective, nounconnected_drive_compiler_directive) {
  return word_directive<NounconnectedDriveCompilerDirective>(s, "nounconnected_drive");
}

// celldefine_compiler_directive ::= ` celldefine
OSTREL_RULE(CelldefineDriveCompilerDirective, celldefine_compiler_directive) {
  return word_directive<CelldefineDriveCompilerDirective>(s, "celldefine");
}

// endcelldefine_compiler_directive ::= ` endcelldefine
OSTREL_RULE(EndcelldefineDriveCompilerDirective, endcelldefine_compiler_directive) {
  return word_directive<EndcelldefineDriveCompilerDirective>(s, "endcelldefine");
}

// timescale_compiler_directive ::= ` timescale time_literal / time_literal
OSTREL_RULE(TimescaleCompilerDirective, timescale_compiler_directive) {
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, "timescale"));
  OSTREL_TRY(unit, time_literal(s));
  OSTREL_TRY(slash, symbol(s, "/"));
  OSTREL_TRY(precision, time_literal(s));
  return ok(s, TimescaleCompilerDirective(std::move(tick), std::move(kw), std::move(unit), std::move(slash),
                                          std::move(precision)));
}

// unconnected_drive_compiler_directive ::= ` unconnected_drive ( pull0 | pull1 )
OSTREL_RULE(UnconnectedDriveCompilerDirective, unconnected_drive_compiler_directive) {
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, "unconnected_drive"));
  OSTREL_TRY(pull, first_keyword(s, {"pull0", "pull1"}));
  return ok(s, UnconnectedDriveCompilerDirective(std::move(tick), std::move(kw), std::move(pull)));
}

// default_nettype_compiler_directive ::= ` default_nettype default_nettype_value
OSTREL_RULE(DefaultNettypeCompilerDirective, default_nettype_compiler_directive) {
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, "default_nettype"));
  OSTREL_TRY(value, default_nettype_value(s));
  return ok(s, DefaultNettypeCompilerDirective(std::move(tick), std::move(kw), std::move(value)));
}

// line_compiler_directive ::= ` line number " filename " level
OSTREL_RULE(LineCompilerDirective, line_compiler_directive) {
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, "line"));
  OSTREL_TRY(num, number(s));
  OSTREL_TRY(file, string_literal(s));
  OSTREL_TRY(lvl, level(s));
  return ok(s, LineCompilerDirective(std::move(tick), std::move(kw), std::move(num), std::move(file),
                                     std::move(lvl)));
}

// position_compiler_directive ::= ` __FILE__ | ` __LINE__
OSTREL_RULE(PositionCompilerDirective, position_compiler_directive) {
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(word, first_keyword(s, {"__FILE__", "__LINE__"}));
  return ok(s, PositionCompilerDirective(std::move(tick), std::move(word)));
}

// ---- Keyword versions ---------------------------------------------------------------------------

// keywords_directive ::= ` begin_keywords " version_specifier "
// The version is pushed only once the whole directive has matched; a memo hit pushes nothing.
OSTREL_RULE(KeywordsDirective, keywords_directive) {
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, "begin_keywords"));
  OSTREL_TRY(open, symbol(s, "\""));
  const std::string_view text = s.rest;
  OSTREL_TRY(version, version_specifier(s));
  OSTREL_TRY(close, symbol(s, "\""));
  push_version(text.substr(0, version.version.loc.len));
  return ok(s, KeywordsDirective(std::move(tick), std::move(kw), std::move(open), std::move(version),
                                 std::move(close)));
}

// The longer "1364-2001-noconfig" comes before "1364-2001", which the hyphen would let match its start.
OSTREL_RULE(VersionSpecifier, version_specifier) {
  OSTREL_TRY(version, first_keyword(s, {"1800-2017", "1800-2012", "1800-2009", "1800-2005", "1364-2005",
                                          "1364-2001-noconfig", "1364-2001", "1364-1995"}));
  return ok(s, VersionSpecifier(std::move(version)));
}

// endkeywords_directive ::= ` end_keywords
OSTREL_RULE(EndkeywordsDirective, endkeywords_directive) {
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, "end_keywords"));
  pop_version();
  return ok(s, EndkeywordsDirective(std::move(tick), std::move(kw)));
}

// ---- Include ------------------------------------------------------------------------------------

// include_compiler_directive ::= ` include " filename " | ` include < filename > | ` include text_macro_usage
OSTREL_RULE(IncludeCompilerDirective, include_compiler_directive) {
  Choice<IncludeCompilerDirective> c(s);
  if (c.alt_union(&include_compiler_directive_double_quote)) return c.done();
  if (c.alt_union(&include_compiler_directive_angle_bracket)) return c.done();
  if (c.alt_union(&include_compiler_directive_text_macro_usage)) return c.done();
  return c.fail();
}

OSTREL_RULE(IncludeCompilerDirective, include_compiler_directive_double_quote) {
  return include_form<IncludeCompilerDirective::IncludeCompilerDirectiveDoubleQuote>(s, &string_literal);
}

OSTREL_RULE(IncludeCompilerDirective, include_compiler_directive_angle_bracket) {
  using Case = IncludeCompilerDirective::IncludeCompilerDirectiveAngleBracket;
  return include_form<Case>(s, &angle_bracket_literal);
}

OSTREL_RULE(IncludeCompilerDirective, include_compiler_directive_text_macro_usage) {
  return include_form<IncludeCompilerDirective::IncludeCompilerDirectiveTextMacroUsage>(s, &text_macro_usage);
}

// "<", a name of at least one character up to the first ">", and ">" as one token.
OSTREL_RULE(AngleBracketLiteral, angle_bracket_literal) {
  if (!s.rest.starts_with('<')) return fail(s, EntryKind::TextMismatch);
  const size_t close = s.rest.find('>', 1);
  if (close == 1) return fail(s.after(1, 0), EntryKind::RunOutsideSet);
  if (close == std::string_view::npos) return fail(s.after(s.rest.size()), EntryKind::TextMismatch);
  const Locate loc = s.locate(close + 1);
  s = s.after(close + 1);
  Failure f;
  Vec<WhiteSpace> ws;  if (!take_white_space(s, ws, f)) return f;
  return ok(s, AngleBracketLiteral(loc, std::move(ws)));
}

// ---- Macro definition and removal ---------------------------------------------------------------

// text_macro_definition ::= ` define text_macro_name macro_text
// The body is optional: a name directly followed by the line end defines a macro without one.
OSTREL_RULE(TextMacroDefinition, text_macro_definition) {
  Failure f;
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, "define"));
  OSTREL_TRY(name, text_macro_name(s));
  Opt<MacroText> body;  if (!opt_part(s, body, &macro_text, f)) return f;
  return ok(s, TextMacroDefinition(std::move(tick), std::move(kw), std::move(name), std::move(body)));
}

// text_macro_name ::= text_macro_identifier [ ( list_of_formal_arguments ) ]
// The "(" counts only where it touches the name; otherwise it starts the body.
OSTREL_RULE(TextMacroName, text_macro_name) {
  Failure f;
  OSTREL_TRY(id, text_macro_identifier_exact(s));
  Opt<Paren<ListOfFormalArguments>> formals;  if (!opt_part(s, formals, &formal_list, f)) return f;
  return ok(s, TextMacroName(std::move(id), std::move(formals)));
}

// list_of_formal_arguments ::= formal_argument { , formal_argument }
OSTREL_RULE(ListOfFormalArguments, list_of_formal_arguments) {
  OSTREL_TRY(args, list(s, ",", &formal_argument));
  return ok(s, ListOfFormalArguments(std::move(args)));
}

// formal_argument ::= simple_identifier [ = default_text ]
OSTREL_RULE(FormalArgument, formal_argument) {
  Failure f;
  OSTREL_TRY(name, simple_identifier(s));
  Opt<Tuple<Symbol, DefaultText>> dflt;  if (!opt_part(s, dflt, &default_part, f)) return f;
  return ok(s, FormalArgument(std::move(name), std::move(dflt)));
}

// At least one character, up to a "," or ")" outside brackets and strings.
OSTREL_RULE(DefaultText, default_text) {
  const size_t n = argument_length(s.rest);
  if (n == 0) return fail(s, EntryKind::RunOutsideSet);
  return ok(s.after(n), DefaultText(s.locate(n)));
}

// The rest of the line, continued over line feeds that a backslash precedes, comments included.
OSTREL_RULE(MacroText, macro_text) {
  const size_t n = macro_text_length(s.rest);
  if (n == 0) return fail(s, EntryKind::RunOutsideSet);
  return ok(s.after(n), MacroText(s.locate(n)));
}

// text_macro_identifier ::= identifier
OSTREL_RULE(TextMacroIdentifier, text_macro_identifier) {
  return map(s, &identifier, [](Identifier id) { return TextMacroIdentifier(std::move(id)); });
}

// The same without the white space after the name.
OSTREL_RULE(TextMacroIdentifier, text_macro_identifier_exact) {
  return map(s, &identifier_exact, [](Identifier id) { return TextMacroIdentifier(std::move(id)); });
}

// undefine_compiler_directive ::= ` undef text_macro_identifier
OSTREL_RULE(UndefineCompilerDirective, undefine_compiler_directive) {
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(kw, keyword(s, "undef"));
  OSTREL_TRY(id, text_macro_identifier(s));
  return ok(s, UndefineCompilerDirective(std::move(tick), std::move(kw), std::move(id)));
}

// ---- Macro usage --------------------------------------------------------------------------------

// text_macro_usage ::= ` text_macro_identifier [ ( list_of_actual_arguments ) ]
// The "(" counts only where it touches the name; a use without arguments ends right after the name.
OSTREL_RULE(TextMacroUsage, text_macro_usage) {
  Failure f;
  OSTREL_TRY(tick, backtick(s));
  OSTREL_TRY(id, text_macro_identifier_exact(s));
  Opt<Paren<ListOfActualArguments>> args;  if (!opt_part(s, args, &actual_list, f)) return f;
  return ok(s, TextMacroUsage(std::move(tick), std::move(id), std::move(args)));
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
OSTREL_RULE(ConditionalCompilerDirective, conditional_compiler_directive) {
  Choice<ConditionalCompilerDirective> c(s);
  if (c.alt<ConditionalCompilerDirective::IfdefDirective>(&ifdef_directive)) return c.done();
  if (c.alt<ConditionalCompilerDirective::IfndefDirective>(&ifndef_directive)) return c.done();
  return c.fail();
}

// ifdef_directive ::= ` ifdef text_macro_identifier ifdef_group_of_lines
//   { ` elsif text_macro_identifier elsif_group_of_lines } [ ` else else_group_of_lines ] ` endif
OSTREL_RULE(IfdefDirective, ifdef_directive) {
  return conditional<IfdefDirective>(s, "ifdef", &ifdef_group_of_lines);
}

// ifndef_directive: the same with ` ifndef.
OSTREL_RULE(IfndefDirective, ifndef_directive) {
  return conditional<IfndefDirective>(s, "ifndef", &ifndef_group_of_lines);
}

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
OSTREL_RULE(Pragma, pragma) {
  CutTextScope cut;
  auto r = pragma_on_line(up_to_line_end(s));
  if (!r.ok()) return r.take_failure();
  return ok(s.after(r.rest().offset - s.offset), r.take_node());
}

// pragma_expression ::= pragma_keyword | pragma_keyword = pragma_value | pragma_value
// The assignment is tried first, so that a keyword with "=" and a value after it is one expression.
OSTREL_RULE(PragmaExpression, pragma_expression) {
  Choice<PragmaExpression> c(s);
  if (c.alt_union(&pragma_expression_assignment)) return c.done();
  if (c.alt<PragmaExpression::PragmaKeyword>(&pragma_keyword)) return c.done();
  if (c.alt<PragmaExpression::PragmaValue>(&pragma_value)) return c.done();
  return c.fail();
}

OSTREL_RULE(PragmaExpression, pragma_expression_assignment) {
  OSTREL_TRY(key, pragma_keyword(s));
  OSTREL_TRY(eq, symbol(s, "="));
  OSTREL_TRY(value, pragma_value(s));
  return ok(s, PragmaExpression(PragmaExpression::PragmaExpressionAssignment{},
                                PragmaExpressionAssignment(std::move(key), std::move(eq), std::move(value))));
}

// pragma_value ::= ( pragma_expression { , pragma_expression } ) | number | string | identifier
OSTREL_RULE(PragmaValue, pragma_value) {
  Choice<PragmaValue> c(s);
  if (c.alt_union(&pragma_value_paren)) return c.done();
  if (c.alt<PragmaValue::Number>(&number)) return c.done();
  if (c.alt<PragmaValue::StringLiteral>(&string_literal)) return c.done();
  if (c.alt<PragmaValue::Identifier>(&identifier_pragma)) return c.done();
  return c.fail();
}

OSTREL_RULE(PragmaValue, pragma_value_paren) {
  OSTREL_TRY(exprs, paren(s, &pragma_expressions));
  return ok(s, PragmaValue(PragmaValue::PragmaValueParen{}, PragmaValueParen(std::move(exprs))));
}

// pragma_keyword ::= simple_identifier, reserved words included.
OSTREL_RULE(PragmaKeyword, pragma_keyword) {
  return map(s, &simple_identifier_pragma, [](SimpleIdentifier id) { return PragmaKeyword(std::move(id)); });
}

// A simple identifier without the reserved-word test.
OSTREL_RULE(SimpleIdentifier, simple_identifier_pragma) {
  OSTREL_TRY(head, run_of(s, kWordStart));
  if (auto tail = run_of(s, kWordRest); tail.ok()) s = tail.rest();
  const Locate loc = head.locate(s.offset - head.offset);
  Failure f;
  Vec<WhiteSpace> ws;  if (!take_white_space(s, ws, f)) return f;
  return ok(s, SimpleIdentifier(loc, std::move(ws)));
}

}  // namespace ostrel::parser
