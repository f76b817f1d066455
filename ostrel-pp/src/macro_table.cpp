#include "macro_table.hpp"

#include <algorithm>
#include <utility>

namespace ostrel {

namespace {

// A shared table keeps its changes apart from its root while they number at most this, or a sixteenth of
// the root: a file copies at most that many entries to change the table, and the root, copied when the
// changes grow past it, is copied once for that many changes.
constexpr size_t kFewChanges = 32;

// A copy of a whole table, its entries' copies inlined into the loop that makes its nodes (left to the
// compiler, they were called out of line: 50 instructions more for each macro copied).
[[gnu::flatten]] Defines copy_of(const Defines& defines) { return defines; }

}  // namespace

SharedMacrosPtr share_macros(const Defines& defines) {
  return std::make_shared<const SharedMacros>(
      SharedMacros{std::make_shared<const Defines>(copy_of(defines)), {}, {}});
}

Defines macros_of(const SharedMacros& shared) {
  Defines out = copy_of(*shared.root);
  for (const std::string& name : shared.removed) out.erase(name);
  for (const auto& [name, def] : shared.added) out.insert_or_assign(name, def);
  return out;
}

namespace engine {

MacroTable::MacroTable(const Defines& borrowed) {
  if (borrowed.empty()) return;
  s_ = std::make_unique<State>();
  s_->root = &borrowed;
}

MacroTable::MacroTable(SharedMacrosPtr start) : s_(std::make_unique<State>()) {
  s_->root = start->root.get();
  s_->root_owner = start->root;
  s_->start = std::move(start);
}

std::optional<const Define*> MacroTable::find(std::string_view name) const {
  if (!s_) return std::nullopt;
  const std::string key(name);
  if (const Defines& a = s_->added_now(); !a.empty()) {
    if (const auto found = a.find(key); found != a.end()) return entry_of(found->second);
  }
  if (const auto& r = s_->removed_now(); !r.empty() && r.contains(key)) return std::nullopt;
  if (const Defines* root = s_->root) {
    if (const auto found = root->find(key); found != root->end()) {
      return entry_of(found->second);
    }
  }
  return std::nullopt;
}

MacroTable::State& MacroTable::own() {
  if (!s_) s_ = std::make_unique<State>();
  State& s = *s_;
  if (s.start && !s.owned) {
    s.added = s.start->added;
    s.removed = s.start->removed;
  }
  s.owned = true;
  return s;
}

void MacroTable::define(std::string name, std::optional<Define> def) {
  State& s = own();
  if (!s.removed.empty()) s.removed.erase(name);
  s.added.insert_or_assign(std::move(name), std::move(def));
}

void MacroTable::undefine(std::string_view name) {
  if (!s_) return;
  State& s = own();
  std::string key(name);
  s.added.erase(key);
  if (s.root && s.root->contains(key)) s.removed.insert(std::move(key));
}

void MacroTable::clear() {
  if (!s_) return;
  State& s = *s_;
  s.root = nullptr;
  s.root_owner.reset();
  s.owned = true;
  s.added.clear();
  s.removed.clear();
}

Defines MacroTable::flatten() && {
  if (!s_) return {};
  State& s = *s_;
  if (s.start && !s.owned) return macros_of(*s.start);
  // Nothing under the changes (as for the first file of a run): they are the whole table.
  if (!s.root || s.root->empty()) return std::move(s.added);
  Defines out = copy_of(*s.root);
  for (const std::string& name : s.removed) out.erase(name);
  while (!s.added.empty()) {
    auto node = s.added.extract(s.added.begin());
    out.insert_or_assign(std::move(node.key()), std::move(node.mapped()));
  }
  return out;
}

SharedMacrosPtr MacroTable::share() && {
  if (s_ && s_->start && !s_->owned) return s_->start;
  if (s_ && s_->root_owner &&
      s_->added.size() + s_->removed.size() <= std::max(kFewChanges, s_->root->size() / 16)) {
    return std::make_shared<const SharedMacros>(
        SharedMacros{std::move(s_->root_owner), std::move(s_->added), std::move(s_->removed)});
  }
  return std::make_shared<const SharedMacros>(
      SharedMacros{std::make_shared<const Defines>(std::move(*this).flatten()), {}, {}});
}

}  // namespace engine
}  // namespace ostrel
