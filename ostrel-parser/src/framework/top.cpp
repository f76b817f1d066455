// The two top rules: the source text of the main grammar and the directive grammar's text.
#include "framework/top.hpp"

#include <algorithm>
#include <functional>

#include "framework/rule.hpp"
#include "framework/tokens.hpp"
#include "rules.hpp"

namespace ostrel::parser {

namespace {

// How a rule refused by its first byte reads in the tried set: the rules of one token read as the
// token's kind, the bases and exponent that only continue a number read as nothing (the "'" or letter
// they begin with is no place for a new item), the others by their name.
std::string rule_item(RuleId id) {
  const std::string_view name = rule_key_text(id);
  if (name.ends_with("identifier")) return std::string(kIdentifierToken);
  if (name == "string_literal") return std::string(kStringToken);
  if (name.ends_with("_base") || name == "exp") return {};
  static constexpr std::string_view kNumberRules[] = {"number",
                                                      "integral_number",
                                                      "decimal_number",
                                                      "binary_number",
                                                      "octal_number",
                                                      "hex_number",
                                                      "real_number",
                                                      "real_number_floating",
                                                      "unsigned_number",
                                                      "unsigned_number_without_ws",
                                                      "fixed_point_number",
                                                      "non_zero_unsigned_number",
                                                      "size"};
  for (std::string_view n : kNumberRules) {
    if (name == n) return std::string(kNumberToken);
  }
  return std::string(name);
}

std::string item_text(const TriedItem& item) {
  switch (item.kind) {
    case TriedItem::Kind::Symbol:
      return "\"" + std::string(item.text, item.len) + "\"";
    case TriedItem::Kind::Keyword:
    case TriedItem::Kind::Token:
      return std::string(item.text, item.len);
    case TriedItem::Kind::Rule:
      return rule_item(item.len);
  }
  return {};
}

}  // namespace

PResult<SourceText> ostrel(Span s) {
  ParserState& st = parser_state();
  st.memo.clear();
  st.furthest.start();
  return source_text(s);
}

PResult<PreprocessorText> pp_parser(Span s) {
  ParserState& st = parser_state();
  st.memo.clear();
  st.furthest.start();
  return preprocessor_text(s);
}

void reset_furthest_refusal() { parser_state().furthest = FurthestFailure(); }

void reset_after_exception() noexcept {
  ParserState& st = parser_state();
  st.memo.clear();
  st.in_directive = 0;
  st.in_cut = 0;
  st.reads = {};
  st.reads_at = nullptr;
  st.furthest.start();
}

std::optional<FurthestRefusal> furthest_refusal(const std::function<void()>& rerun) {
  FurthestFailure& f = parser_state().furthest;
  if (!f.noted()) return std::nullopt;
  f.collect_at(f.offset());
  rerun();
  f.stop();
  FurthestRefusal out{f.offset(), {}};
  for (uint32_t i = 0; i < f.size(); ++i) {
    std::string t = item_text(f[i]);
    if (!t.empty()) out.expected.push_back(std::move(t));
  }
  std::sort(out.expected.begin(), out.expected.end());
  out.expected.erase(std::unique(out.expected.begin(), out.expected.end()), out.expected.end());
  return out;
}

}  // namespace ostrel::parser
