// Finding a grammar rule by name.
#include <unordered_map>

#include "framework/rule_table.hpp"

namespace ostrel::parser {

// Builds a hash index over rule_table() on the first call, then answers each lookup from it.
const RuleEntry* find_rule(std::string_view name) {
  static const auto* index = [] {
    auto* m = new std::unordered_map<std::string_view, const RuleEntry*>;
    // The index holds entry addresses, so the table must not reallocate afterwards; for duplicate
    // names, emplace keeps the first.
    for (const RuleEntry& e : rule_table()) m->emplace(e.name, &e);
    return m;
  }();
  auto it = index->find(name);
  return it == index->end() ? nullptr : it->second;
}

}  // namespace ostrel::parser
