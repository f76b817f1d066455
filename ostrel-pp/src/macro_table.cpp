#include "macro_table.hpp"

#include <algorithm>
#include <utility>

namespace ostrel {

namespace {

// A shared table keeps its changes apart from its root while they number at most this, or a sixteenth of
// the root: a file copies at most that many entries to change the table, and the root, copied when the
// changes grow past it, is copied once for that many changes.
constexpr size_t kFewChanges = 32;

}  // namespace

SharedMacrosPtr share_macros(const Defines& defines) {
  return std::make_shared<const SharedMacros>(SharedMacros{std::make_shared<const Defines>(defines), {}, {}});
}

Defines macros_of(const SharedMacros& shared) {
  Defines out(*shared.root);
  for (const std::string& name : shared.removed) out.erase(name);
  for (const auto& [name, def] : shared.added) out.insert_or_assign(name, def);
  return out;
}

namespace engine {

MacroTable::MacroTable(SharedMacrosPtr start)
    : root_(start->root.get()), root_owner_(start->root), start_(std::move(start)) {}

std::optional<const Define*> MacroTable::find(std::string_view name) const {
  const std::string key(name);
  if (const Defines& a = added(); !a.empty()) {
    if (const auto found = a.find(key); found != a.end()) return found->second ? &*found->second : nullptr;
  }
  if (const auto& r = removed(); !r.empty() && r.contains(key)) return std::nullopt;
  if (root_) {
    if (const auto found = root_->find(key); found != root_->end()) {
      return found->second ? &*found->second : nullptr;
    }
  }
  return std::nullopt;
}

void MacroTable::own() {
  if (start_ && !owned_) {
    added_ = start_->added;
    removed_ = start_->removed;
  }
  owned_ = true;
}

void MacroTable::define(std::string name, std::optional<Define> def) {
  own();
  if (!removed_.empty()) removed_.erase(name);
  added_.insert_or_assign(std::move(name), std::move(def));
}

void MacroTable::undefine(std::string_view name) {
  own();
  std::string key(name);
  added_.erase(key);
  if (root_ && root_->contains(key)) removed_.insert(std::move(key));
}

void MacroTable::clear() {
  root_ = nullptr;
  root_owner_.reset();
  owned_ = true;
  added_.clear();
  removed_.clear();
}

Defines MacroTable::flatten() && {
  if (start_ && !owned_) return macros_of(*start_);
  // Nothing under the changes (as for the first file of a run): they are the whole table.
  if (!root_ || root_->empty()) return std::move(added_);
  Defines out(*root_);
  for (const std::string& name : removed_) out.erase(name);
  while (!added_.empty()) {
    auto node = added_.extract(added_.begin());
    out.insert_or_assign(std::move(node.key()), std::move(node.mapped()));
  }
  return out;
}

SharedMacrosPtr MacroTable::share() && {
  if (start_ && !owned_) return start_;
  const size_t changes = added_.size() + removed_.size();
  if (root_owner_ && changes <= std::max(kFewChanges, root_->size() / 16)) {
    return std::make_shared<const SharedMacros>(
        SharedMacros{std::move(root_owner_), std::move(added_), std::move(removed_)});
  }
  return std::make_shared<const SharedMacros>(
      SharedMacros{std::make_shared<const Defines>(std::move(*this).flatten()), {}, {}});
}

}  // namespace engine
}  // namespace ostrel
