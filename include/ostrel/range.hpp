// Range: a byte range [begin, end) whose ordering makes overlapping ranges equal.
#pragma once

#include <compare>
#include <cstdint>

namespace ostrel {

// A pair of byte offsets, begin not above end. The ordering is meant for sets of disjoint, non-empty
// ranges: there a one-byte probe [p, p + 1) compares equal to the range holding byte p and to no other,
// which is how the origin map finds a piece. It is not transitive in general.
class Range {
 public:
  // Stops the program with "assertion failed: begin <= end" when begin > end.
  Range(uint64_t begin, uint64_t end);

  uint64_t begin() const noexcept { return begin_; }
  uint64_t end() const noexcept { return end_; }

  // Equal when the ranges overlap or begin at the same offset, otherwise ordered by begin.
  static std::weak_ordering cmp(const Range& a, const Range& b) noexcept;

  friend std::weak_ordering operator<=>(const Range& a, const Range& b) noexcept { return cmp(a, b); }
  friend bool operator==(const Range& a, const Range& b) noexcept { return cmp(a, b) == 0; }

 private:
  uint64_t begin_;
  uint64_t end_;
};

}  // namespace ostrel
