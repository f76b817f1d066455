// Gate and switch types: the type word that begins each family of gate instantiation.
//
// No word of a family is a prefix of another of the same family, and a keyword needs a word boundary,
// so the order of the words decides nothing ("bufif0" is never "buf").
#include <initializer_list>
#include <string_view>

#include "framework/parser.hpp"

namespace ostrel::parser {

namespace {

// The first of the words that matches, as the record R.
template <class R>
PResult<R> type_word(Span s, std::initializer_list<std::string_view> words) {
  OSTREL_TRY(word, first_keyword(s, words));
  return ok(s, R(std::move(word)));
}

}  // namespace

// cmos_switchtype ::= cmos | rcmos
OSTREL_RULE(CmosSwitchtype, cmos_switchtype, FirstSet("cr")) {
  return type_word<CmosSwitchtype>(s, {"cmos", "rcmos"});
}

// enable_gatetype ::= bufif0 | bufif1 | notif0 | notif1
OSTREL_RULE(EnableGatetype, enable_gatetype, FirstSet("bn")) {
  return type_word<EnableGatetype>(s, {"bufif0", "bufif1", "notif0", "notif1"});
}

// mos_switchtype ::= nmos | pmos | rnmos | rpmos
OSTREL_RULE(MosSwitchtype, mos_switchtype, FirstSet("npr")) {
  return type_word<MosSwitchtype>(s, {"nmos", "pmos", "rnmos", "rpmos"});
}

// n_input_gatetype ::= and | nand | or | nor | xor | xnor
OSTREL_RULE(NInputGatetype, n_input_gatetype, FirstSet("anox")) {
  return type_word<NInputGatetype>(s, {"and", "nand", "or", "nor", "xor", "xnor"});
}

// n_output_gatetype ::= buf | not
OSTREL_RULE(NOutputGatetype, n_output_gatetype, FirstSet("bn")) {
  return type_word<NOutputGatetype>(s, {"buf", "not"});
}

// pass_en_switchtype ::= tranif0 | tranif1 | rtranif0 | rtranif1
OSTREL_RULE(PassEnSwitchtype, pass_en_switchtype, FirstSet("tr")) {
  return type_word<PassEnSwitchtype>(s, {"tranif0", "tranif1", "rtranif0", "rtranif1"});
}

// pass_switchtype ::= tran | rtran
OSTREL_RULE(PassSwitchtype, pass_switchtype, FirstSet("tr")) {
  return type_word<PassSwitchtype>(s, {"tran", "rtran"});
}

}  // namespace ostrel::parser
