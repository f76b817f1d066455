// Helpers shared by the rules that wrap an identifier in its role.
#pragma once

#include <utility>

#include "framework/parser.hpp"

namespace ostrel::parser {

// The failure of every name form at a reserved word of n bytes at s: the word is refused just after
// it, so that a choice prefers this report to one made at the word's start, and an identifier is noted
// as tried at s.
inline Failure reserved_word_refusal(const Span& s, uint64_t n) {
  note_refusal(s, TriedItem::token(kIdentifierToken));
  return fail(s.after(n, 0), EntryKind::Refused);
}

// The reserved words that may begin an expression: the type words a cast begins with (simple types,
// signing, "string", "const"), "type" of a type reference, the class handles and "local ::" of a
// qualifier, "null", "tagged", and the words of calls ("std", "new", "void", "randomize") where a
// version reserves them.
inline bool may_begin_expression(std::string_view word) noexcept {
  static constexpr std::string_view kWords[] = {
      "bit",   "logic",     "reg",      "byte",   "shortint", "int",    "longint", "integer",  "time",
      "real",  "shortreal", "realtime", "signed", "unsigned", "string", "const",   "type",     "this",
      "super", "local",     "null",     "tagged", "std",      "new",    "void",    "randomize"};
  return is_one_of(word, kWords);
}

// An identifier wrapped as the role record Name (MemberIdentifier, TfIdentifier, ...). `read` is the
// rule that reads the name where it is not identifier (identifier_exact, simple_identifier,
// hierarchical_identifier, ...).
template <class Name, auto read = &identifier>
PResult<Name> identifier_as(Span s) {
  OSTREL_TRY(id, read(s));
  return ok(s, Name(std::move(id)));
}

// The identifier at s where a simple identifier stands there, as identifier reads it, without the memo
// entries of the two rules: for fast paths that build a name's tree directly. Where none stands, the
// failure is simple_identifier's, not identifier's.
PResult<Identifier> simple_identifier_token(Span s);

// Whether a name stands here with "." or "[" after it: where a dotted name may go past its first name.
inline bool name_then_step(Span s) {
  PResult<Identifier> name = identifier(s);
  return name.ok() && (name.rest().rest.starts_with('.') || name.rest().rest.starts_with('['));
}

// What `read` reads where it goes further than the first name of a dotted name ("a.b", "a[1].b").
template <class R, auto read>
PResult<R> past_first_name(Span s) {
  // Where no name stands, the forms after this one report the failure.
  PResult<Identifier> name = identifier(s);
  if (!name.ok()) return fail(s, EntryKind::TextMismatch);
  const Span after = name.rest();  // the same test as name_then_step, with the place kept
  if (!after.rest.starts_with('.') && !after.rest.starts_with('['))
    return fail(after, EntryKind::TextMismatch);
  PResult<R> r = read(s);
  if (r.ok() && r.rest().offset <= after.offset) return fail(after, EntryKind::TextMismatch);
  return r;
}

// A hierarchical name that goes further than its first name, as Name.
template <class Name>
PResult<Name> dotted_past_name(Span s) {
  return past_first_name<Name, &identifier_as<Name, &hierarchical_identifier>>(s);
}

// ps_parameter_identifier in its generate form, only where a step comes before the name ("u.t",
// "u[1].t"): the reading of a dotted name that the type name forms, which take its first name, miss.
PResult<PsParameterIdentifier> dotted_parameter_identifier(Span s);

// ps_parameter_identifier in its generate form with exactly `count` steps before the name.
PResult<PsParameterIdentifier> parameter_identifier_with_steps(Span s, size_t count);

// A hierarchical name and the select after it. A name's step needs a constant index, so where the whole
// name and its select leave a "." unread ("g.y[i].b"), the name ends at an earlier step and the select
// reads the rest as members and indexes: the reading that goes furthest is kept, the whole name on a tie.
PResult<Tuple<HierarchicalIdentifier, Select>> hierarchical_name_select(Span s);
PResult<Tuple<HierarchicalIdentifier, NonrangeSelect>> hierarchical_name_nonrange_select(Span s);

}  // namespace ostrel::parser
