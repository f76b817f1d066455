// Byte-level looks at the text of a statement that let the fast paths of statements pick their form.
#pragma once

#include <cstddef>
#include <string_view>

#include "framework/fast_path.hpp"
#include "framework/keywords.hpp"
#include "framework/tokens.hpp"
#include "general/identifiers.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser::shapes {

using parser::is_word_start;

// The length of the simple identifier (or reserved word) that t starts with, 0 where it starts with
// none.
constexpr size_t word_length(std::string_view t) noexcept {
  if (t.empty() || !is_word_start(t[0])) return 0;
  size_t n = 1;
  while (n < t.size() && is_identifier_char(static_cast<unsigned char>(t[n]))) ++n;
  return n;
}

// The byte after position n of t and the blanks there, 0 at the end of the text.
constexpr char byte_after_blanks(std::string_view t, size_t n) noexcept {
  while (n < t.size() && is_blank(t[n])) ++n;
  return n < t.size() ? t[n] : '\0';
}

// Whether t starts with a plain name, no reserved word, after which (past blanks) no scope, cast,
// parameter list or comment comes: the byte there is none of ":" "'" "#" "/" and the text goes on.
// Read from there, no form of a name takes a package or class scope, a class handle or a pattern's
// type.
inline bool starts_with_plain_name(std::string_view t) noexcept {
  const size_t n = word_length(t);
  if (n == 0 || is_keyword(t.substr(0, n))) return false;
  const char next = byte_after_blanks(t, n);
  return next != '\0' && next != ':' && next != '\'' && next != '#' && next != '/';
}

// The length of the system task or function name ("$" and a name, neither "$unit" nor "$root", which
// may start a scope or a dotted name) that t starts with, 0 where it starts with none.
constexpr size_t system_name_length(std::string_view t) noexcept {
  if (t.size() < 2 || t[0] != '$' || !is_identifier_char(static_cast<unsigned char>(t[1]))) return 0;
  size_t n = 2;
  while (n < t.size() && is_identifier_char(static_cast<unsigned char>(t[n]))) ++n;
  const std::string_view word = t.substr(0, n);
  return word == "$unit" || word == "$root" ? 0 : n;
}

// Whether t starts with the class handle "this" or "super" and (past blanks) the "." after it: the
// scope of a name form, which no type, no other scope and no other form of a statement starts with.
inline bool starts_with_class_handle(std::string_view t) noexcept {
  const size_t n = word_length(t);
  const std::string_view word = t.substr(0, n);
  return (word == "this" || word == "super") && byte_after_blanks(t, n) == '.';
}

// Whether t starts with a dotted name, a name (or "this" or "super") and one or more "." and names,
// each past blanks, that "(" follows (no "(*"): a call of a method, or of a task through a dotted name.
inline bool starts_with_dotted_call(std::string_view t) noexcept {
  size_t n = word_length(t);
  if (n == 0) return false;
  size_t steps = 0;
  for (;;) {
    while (n < t.size() && is_blank(t[n])) ++n;
    if (n == t.size() || t[n] != '.') break;
    for (++n; n < t.size() && is_blank(t[n]); ++n) {
    }
    const size_t w = word_length(t.substr(n));
    if (w == 0) return false;
    n += w;
    ++steps;
  }
  return steps != 0 && n < t.size() && t[n] == '(' && byte_after_blanks(t, n + 1) != '*';
}

// Whether an lvalue read is the name form after a class handle, which starts_with_class_handle gives.
template <class R>
bool handle_lvalue(const R& lvalue) {
  if (!lvalue.ok()) return false;
  const auto* named = lvalue.node().template get_if<VariableLvalue::VariableLvalueIdentifier>();
  return named && named->scope && named->scope->template get_if<ImplicitClassHandleOrPackageScope::Handle>();
}

// Whether an lvalue read is the name form without a scope, which a plain name gives.
template <class R>
bool plain_lvalue(const R& lvalue) {
  if (!lvalue.ok()) return false;
  const auto* named = lvalue.node().template get_if<VariableLvalue::VariableLvalueIdentifier>();
  return named && !named->scope;
}

// Whether the right side of a plain "=" (rhs, just past it) may start a delay or event control, a
// "new" or a class scope before "new": "#", "@", "repeat", "new", "$unit", an escaped name, a comment, or
// a name that "::" or "#" follows.
inline bool may_start_control_or_new(std::string_view rhs) noexcept {
  rhs.remove_prefix(after_blanks(rhs, 0));
  if (rhs.empty()) return true;
  const char c = rhs[0];
  if (c == '#' || c == '@' || c == '\\' || c == '/' || rhs.starts_with("$unit")) return true;
  const size_t n = word_length(rhs);
  if (n == 0) return false;
  const std::string_view word = rhs.substr(0, n);
  if (word == "repeat" || word == "new") return true;
  const char next = byte_after_blanks(rhs, n);
  return next == ':' || next == '#' || next == '/';
}

// Whether rhs (just past an "=") starts, after blanks, with the word "new" and then "(" or ";": a
// constructor call's shape.
inline bool starts_with_new_call(std::string_view rhs) noexcept {
  rhs.remove_prefix(after_blanks(rhs, 0));
  if (word_length(rhs) != 3 || !rhs.starts_with("new")) return false;
  const char next = byte_after_blanks(rhs, 3);
  return next == '(' || next == ';';
}

// Whether t (just past an lvalue) starts with an assignment operator other than a plain "=": "+=" and
// the rest, which assignment_operator reads.
inline bool starts_with_compound_assignment(std::string_view t) noexcept {
  static constexpr std::string_view kOperators[] = {
      "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<<=", ">>>=", "<<=", ">>="};
  for (const std::string_view op : kOperators) {
    if (t.starts_with(op)) return true;
  }
  return false;
}

// Whether a reserved word closes a list of statements or case items, or stands where an optional
// statement may come before it ("else" of an action block). None begins a statement, a statement's
// label or attribute, a case item or a null statement.
inline bool closes_statements(std::string_view word) noexcept {
  static constexpr std::string_view kClosing[] = {"end",  "endcase",  "endfunction", "endtask",
                                                  "join", "join_any", "join_none",   "else"};
  return is_one_of(word, kClosing);
}

// The result of a rule of statements or case items: generic(s), but where a closing word stands
// (closes_statements) the failure that every form of the rule meets there, refusing that word as its
// first token, without trying them one by one. The furthest of those failures is a name's: a reserved
// word is refused just after it.
template <class T, class G>
PResult<T> refused_at_closing_word(const char* rule, Span s, G&& generic) {
  // Each closing word starts with "e" or "j"; the word is looked up as reserved only when it is one.
  if (s.rest.empty() || (s.rest[0] != 'e' && s.rest[0] != 'j')) return generic(s);
  const std::string_view word = s.rest.substr(0, word_length(s.rest));
  if (!closes_statements(word) || !is_keyword(word)) return generic(s);
  return with_fast_path<T>(
      rule, s, [n = word.size()](Span at) -> PResult<T> { return reserved_word_refusal(at, n); }, generic);
}

}  // namespace ostrel::parser::shapes
