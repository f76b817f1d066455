// The macro table as preprocessing works on it, and the table that the files of a batch share.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <ostrel/preprocess.hpp>

namespace ostrel {

// A macro table that many files start from: a large part that stays as it is (`root`) and the few
// changes made over it since (`added`, `removed`). Once made it never changes, so that threads share it;
// a file that changes no macro hands on the very table it started from.
struct SharedMacros {
  std::shared_ptr<const Defines> root;      // never null
  Defines added;                            // entries that replace root's or come beside them
  std::unordered_set<std::string> removed;  // root's names undefined since, none of them in added
};
using SharedMacrosPtr = std::shared_ptr<const SharedMacros>;

// The table `defines` as one to share (a copy of it).
SharedMacrosPtr share_macros(const Defines& defines);
// The shared table as a value (a copy of it).
Defines macros_of(const SharedMacros& shared);

// What preprocessing gives, its table shared: `pre.defines` stays empty.
struct SharedPreprocessed {
  Preprocessed pre;
  SharedMacrosPtr defines;
};
// preprocess, from a shared table and giving one: the table is copied only in part, and only where the
// file changes it.
Expected<SharedPreprocessed> preprocess_shared(const std::filesystem::path& path,
                                               const SharedMacrosPtr& start,
                                               const std::vector<std::filesystem::path>& include_paths,
                                               const Options& options);

namespace engine {

// What a table's entry gives to a lookup: a null pointer for a name defined without a definition.
inline const Define* entry_of(const std::optional<Define>& def) { return def ? &*def : nullptr; }

// The table that one preprocessing call works on: what it started from, borrowed from the caller or
// shared, and the changes made over it. A copy copies the changes only; a move, which every macro use
// makes twice or more on the way into its expansion and back, moves one pointer.
class MacroTable {
 public:
  MacroTable() = default;
  // Over `borrowed`, which the caller keeps, unchanged, while the table or a copy of it lives.
  explicit MacroTable(const Defines& borrowed);
  explicit MacroTable(SharedMacrosPtr start);
  MacroTable(const MacroTable& other) : s_(other.s_ ? std::make_unique<State>(*other.s_) : nullptr) {}
  MacroTable& operator=(const MacroTable& other) {
    s_ = other.s_ ? std::make_unique<State>(*other.s_) : nullptr;
    return *this;
  }
  MacroTable(MacroTable&&) noexcept = default;
  MacroTable& operator=(MacroTable&&) noexcept = default;
  ~MacroTable() = default;

  // The entry of `name`: nothing where the name is not defined, a null pointer where it is defined
  // without a definition. It stays valid until the table changes.
  std::optional<const Define*> find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name).has_value(); }

  void define(std::string name, std::optional<Define> def);
  void undefine(std::string_view name);
  void clear();

  // The whole table as a value.
  Defines flatten() &&;
  // The table to share: the one it started from where nothing changed; the changes over the same root
  // while they are few beside it, else a new root with everything.
  SharedMacrosPtr share() &&;

 private:
  struct State {
    const Defines* root = nullptr;  // null: empty
    std::shared_ptr<const Defines> root_owner;
    // Kept for the table's whole life, so that what find gave from its changes stays valid after own().
    SharedMacrosPtr start;
    bool owned = false;  // the changes are added and removed, not the start's
    Defines added;
    std::unordered_set<std::string> removed;

    const Defines& added_now() const { return start && !owned ? start->added : added; }
    const std::unordered_set<std::string>& removed_now() const {
      return start && !owned ? start->removed : removed;
    }
  };
  // The state to change, made where there is none, with the changes of the start made its own.
  State& own();

  std::unique_ptr<State> s_;  // null: empty, nothing under it
};

}  // namespace engine
}  // namespace ostrel
