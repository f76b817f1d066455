// The scheme of the data type or implicit type, which every context that may leave its type out shares.
#pragma once

#include <cstddef>
#include <string_view>

#include "framework/parser.hpp"
#include "framework/tokens.hpp"

namespace ostrel::parser {

// The case of the keyword union U that kw, the reserved word `word`, is, where `words` are the words of
// U's cases in order; word is one of them.
template <class U, class... Tags, size_t N>
U keyword_case(std::string_view word, Keyword kw, CaseList<Tags...>, const std::string_view (&words)[N]) {
  static_assert(N == sizeof...(Tags));
  Opt<U> out;
  size_t i = 0;
  auto take = [&](auto tag) {
    if (!out && word == words[i]) out.emplace(tag, std::move(kw));
    ++i;
  };
  (take(Tags{}), ...);
  return std::move(*out);
}

// The words of net_type, in the order of NetType's cases.
inline constexpr std::string_view kNetTypeWords[] = {
    "supply0", "supply1", "tri", "triand", "trior", "trireg", "tri0", "tri1", "uwire", "wire", "wand", "wor"};

// Whether w is a net type word, which begins a net declaration and no other declaration or item. Each
// begins with "s", "t", "u" or "w": most other words are told by their first letter.
inline bool is_net_type_word(std::string_view w) noexcept {
  if (w.size() < 3 || (w[0] != 's' && w[0] != 't' && w[0] != 'u' && w[0] != 'w')) return false;
  return is_one_of(w, kNetTypeWords);
}

// The type of a context that may leave it out: the typed form, as case Typed of U, where `after` (what
// the context needs next: a name, an assignment) follows it; otherwise the implicit type, possibly
// empty, as U's ImplicitDataType case where `after` follows that. `after` is looked at, not consumed.
// There is no symbol table, so this is what tells a type name from the declared name. Each context is a
// rule of its own over this body, with its own memo key: data_type_or_implicit_<context>.
template <class U, class Typed, class T, class G>
PResult<U> type_or_implicit_form(Span s, T typed, G after) {
  Choice<U> c(s);
  if (c.template alt<Typed>(followed_by(typed, after))) return c.done();
  if (c.template alt<typename U::ImplicitDataType>(followed_by(&implicit_data_type, after))) return c.done();
  return c.fail();
}

}  // namespace ostrel::parser
