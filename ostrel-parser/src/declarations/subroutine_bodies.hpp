// The rest of a function or task body after its header, which the four body forms share.
#pragma once

#include <utility>

#include "framework/parser.hpp"

namespace ostrel::parser {

// { item } { statement } end [ : name ], built into the body record R after the parts of its header. The
// items stand before the first statement only. The record is large, and each stage of building it takes a
// copy in its frame: the rest of the body is parsed and built apart from the rule's own frame.
template <class R, class Item, class Stmt, class Name, class... Head>
[[gnu::noinline]] PResult<R> subroutine_body_rest(Span s, PResult<Item> (*item)(Span),
                                                  PResult<Stmt> (*stmt)(Span), const char* end,
                                                  PResult<Name> (*name)(Span), Head... head) {
  OSTREL_MANY(items, item);
  OSTREL_MANY(stmts, stmt);
  OSTREL_TRY(end_keyword, keyword(s, end));
  OSTREL_OPT(label, colon_label(name));
  return ok(
      s, R(std::move(head)..., std::move(items), std::move(stmts), std::move(end_keyword), std::move(label)));
}

}  // namespace ostrel::parser
