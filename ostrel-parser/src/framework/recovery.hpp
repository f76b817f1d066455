// Error recovery: the repairs a recovering parse reads (skipped text, missing tokens), the recovery
// points of the grammar's lists, and the parse that repairs a failed text until it gives a tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/nodes.hpp>

#include "framework/memo.hpp"
#include "framework/result.hpp"

namespace ostrel::parser {

// The repairs of one recovering parse: byte ranges of the text that the white space after a token
// takes as Skipped, and the tokens that a symbol or keyword reads with no length where they are missing.
// Both sorted by offset.
struct RecoveryTable {
  struct Skip {
    uint64_t begin;
    uint64_t end;
  };
  struct Insert {
    uint64_t offset;
    std::string_view text;
  };
  std::vector<Skip> skips;
  std::vector<Insert> inserts;
};

// The bytes from offset to the end of the skipped range that holds it, 0 where none does.
uint64_t skipped_at(const RecoveryTable& table, uint64_t offset) noexcept;
// Whether a repair inserts the token text t at offset.
bool inserted_at(const RecoveryTable& table, uint64_t offset, std::string_view t) noexcept;
// Whether the token function for t reads, at s, a token that a repair inserts there. Not as the first
// token of a recovery point: an item that would begin with it has no length (an empty statement made of
// an inserted ";" would end its list), and the token belongs to what is open around the item.
bool reads_inserted(const Span& s, std::string_view t) noexcept;

// The part function fn as a recovery point: while it runs, its input is the start of the innermost item
// that a repair skips as a whole (FurthestFailure::item). `in_list` marks the items of a comma-separated
// list, whose skipped text ends after the "," that follows the item.
template <class F>
constexpr auto recovery_point(F fn, bool in_list = false) {
  return [fn, in_list](Span s) {
    FurthestFailure& furthest = parser_state().furthest;
    const FurthestFailure::Item outer = furthest.item();
    furthest.set_item({s.offset, in_list});
    auto r = fn(s);
    furthest.set_item(outer);
    return r;
  };
}
template <class F>
constexpr auto recovery_element(F fn) {
  return recovery_point(fn, true);
}

// One repair of a recovering parse, in the order made: the furthest refusal it answers and what was
// tried there (as FurthestRefusal gives it), or the depth limit met at that offset.
struct Repair {
  uint64_t offset = 0;
  std::vector<std::string> expected;
  bool too_deep = false;
};

struct Recovered {
  PResult<SourceText> result;  // a success, but for memory running out
  std::vector<Repair> repairs;
};

// Parses a whole text whose strict parse failed, repairing it until it parses: after each failure a
// repair near the furthest refusal (a missing closing token inserted there, or the tokens of the
// innermost recovery point around it skipped up to where the enclosing construct can go on), then the
// parse runs again. Each failure further on counts one repair; a repair that does not move the failure
// skips further, and past `error_limit` repairs (0: no limit) or when nothing else helps the rest of the
// text is skipped. `restart` puts the thread's state back to that of the first parse (the keyword
// versions) before each run.
Recovered parse_recovering(Span text, size_t error_limit, const std::function<void()>& restart);

}  // namespace ostrel::parser
