// Tests of the rule table: every memo key is held by one rule, and the keys that differ from names.
#include "framework/rule_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "framework/parser.hpp"

namespace ostrel::parser {
namespace {

// The interned memo keys, walked by id until the first id that names none.
std::set<std::string> interned_keys() {
  std::set<std::string> out;
  for (RuleId id = 0;; ++id) {
    std::string_view key = rule_key_text(id);
    if (key.empty()) return out;
    EXPECT_TRUE(out.insert(std::string(key)).second) << "key interned twice: " << key;
  }
}

TEST(RuleTable, EveryMemoKeyBelongsToOneRule) {
  std::map<std::string_view, std::string_view> rule_of_key;
  for (const RuleEntry& e : rule_table()) {
    if (e.key.empty()) continue;
    auto [it, inserted] = rule_of_key.emplace(e.key, e.name);
    EXPECT_TRUE(inserted) << "memo key \"" << e.key << "\" of " << e.name << " and " << it->second;
  }
  // A rule interns its key when it first runs: run every rule once, then every built rule's key must
  // be among the interned ones. Two rules that shared a key text would share one memo id.
  const std::string empty;
  for (const RuleEntry& e : rule_table()) {
    parser_state().memo.clear();
    (void)e.parse(Span::of(empty));
  }
  parser_state().memo.clear();
  const std::set<std::string> interned = interned_keys();
  for (const RuleEntry& e : rule_table()) {
    if (e.key.empty()) continue;
    EXPECT_TRUE(interned.count(std::string(e.key))) << e.name << " did not intern \"" << e.key << "\"";
  }
}

TEST(RuleTable, KeysThatDifferFromTheRuleName) {
  const std::vector<std::pair<std::string_view, std::string_view>> keys = {
      {"const_", "r#const"},
      {"static_", "r#static"},
      {"rand_", "rand"},
      {"default_", "default"},
      {"new_", "new"},
      {"genvar_initialization", "generate_initialization"},
      {"class_type_class_scope", "class_type_class_scope"},
  };
  for (const auto& [name, key] : keys) {
    const RuleEntry* e = find_rule(name);
    ASSERT_TRUE(e) << name;
    EXPECT_EQ(e->key, key) << name;
  }
  size_t data_type_or_implicit_contexts = 0;
  for (const RuleEntry& e : rule_table()) {
    if (!e.name.starts_with("data_type_or_implicit_")) continue;
    ++data_type_or_implicit_contexts;
    EXPECT_EQ(e.key, e.name);
  }
  EXPECT_GT(data_type_or_implicit_contexts, 0u);
}

}  // namespace
}  // namespace ostrel::parser
