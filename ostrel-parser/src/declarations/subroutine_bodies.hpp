// The rest of a function or task body after its header, which the four body forms share.
#pragma once

#include <string_view>
#include <utility>

#include "behavioral_statements/statement_shapes.hpp"
#include "framework/parser.hpp"
#include "source_text/leading_keyword.hpp"

namespace ostrel::parser {

// Whether the body's end word stands at s, told by its first bytes before the keyword lookup (inlined:
// the first test is all that most items pay).
[[gnu::always_inline]] inline bool at_end_word(const Span& s, std::string_view end) {
  return s.rest.starts_with(end) && leading_keyword(s) == end;
}

// Zero or more of a body's items or statements, as many_part reads them. With stop_at_end (a fast path)
// none is tried where the body's end word stands (at_end_word): that word is reserved and begins no item nor
// statement, so each would fail there, refusing it.
template <class T, class F>
bool body_part(Span& s, Vec<T>& out, F fn, std::string_view end, bool stop_at_end, Failure& f) {
  return many_part(
      s, out,
      [&](Span at) -> decltype(fn(at)) {
        if (stop_at_end && at_end_word(at, end)) {
          note_refusal(at, TriedItem::token(kIdentifierToken));
          return fail(at, EntryKind::Refused);
        }
        return fn(at);
      },
      f);
}

// tf_port_list as a fast path reads it: "()" and the ports of a list without the calls of the rules.
PResult<TfPortList> tf_port_list_in_place(const Span& s);

// The subroutine name at s, read by read, where it is a plain name (shapes::starts_with_plain_name) that
// "(" or ";" follows, with the one refusal that the qualifier before it, absent there, notes: the "." of
// the interface form just after the name (interface_identifier_or_class_scope). Elsewhere a recoverable
// failure, after which the caller reads the qualifier and the name by their rules.
template <class Name>
PResult<Name> plain_subroutine_name(Span s, PResult<Name> (*read)(const Span&)) {
  if (!shapes::starts_with_plain_name(s.rest)) return fail(s, EntryKind::Refused);
  PResult<Name> name = read(s);
  if (!name.ok()) return name;
  const std::string_view after = name.rest().rest;
  if (!after.starts_with('(') && !after.starts_with(';')) return fail(s, EntryKind::Refused);
  note_refusal(name.rest(), TriedItem::symbol("."));
  return name;
}

// Whether t begins with a plain name that "=" follows, blanks between, and no second "=": the assignment
// statement "x = ...". No block item declaration begins so: after a type name a variable name comes,
// and a declaration with an implicit type needs "var" or a lifetime before the name.
inline bool begins_plain_assignment(std::string_view t) noexcept {
  const size_t n = shapes::word_length(t);
  if (n == 0) return false;
  size_t i = n;
  while (i < t.size() && is_blank(t[i])) ++i;
  return i + 1 < t.size() && t[i] == '=' && t[i + 1] != '=' && !is_keyword(t.substr(0, n));
}

// { item } { statement } end [ : name ], built into the body record R after the parts of its header. The
// items stand before the first statement only. The record is large, and each stage of building it takes a
// copy in its frame: the rest of the body is parsed and built apart from the rule's own frame. With
// stop_at_end, neither list tries its part at the end word (body_part), and where that word follows the
// header at once both lists are left empty with the one refusal each would note there; where a plain
// assignment follows the header (begins_plain_assignment), the items are left empty, the first failing
// within the text that the statement then reads.
template <class R, class Item, class Stmt, class Name, class... Head>
[[gnu::noinline]] PResult<R> subroutine_body_rest(Span s, PResult<Item> (*item)(const Span&),
                                                  PResult<Stmt> (*stmt)(const Span&), const char* end,
                                                  PResult<Name> (*name)(const Span&), bool stop_at_end,
                                                  Head... head) {
  Vec<Item> items;
  Vec<Stmt> stmts;
  if (stop_at_end && at_end_word(s, end)) {
    note_refusal(s, TriedItem::token(kIdentifierToken));
  } else {
    if (!stop_at_end || !begins_plain_assignment(s.rest)) {
      if (Failure f; !body_part(s, items, recovery_point(item), end, stop_at_end, f)) return f;
    }
    if (Failure f; !body_part(s, stmts, recovery_point(stmt), end, stop_at_end, f)) return f;
  }
  OSTREL_TRY(end_keyword, keyword(s, end));
  OSTREL_OPT(label, colon_label(name));
  return ok(
      s, R(std::move(head)..., std::move(items), std::move(stmts), std::move(end_keyword), std::move(label)));
}

}  // namespace ostrel::parser
