// Range: the checked constructor and the overlap ordering.
#include <cstdio>
#include <cstdlib>

#include <ostrel/range.hpp>

namespace ostrel {

Range::Range(uint64_t begin, uint64_t end) : begin_(begin), end_(end) {
  // A broken invariant of the caller, not an input error: stop, in every build type.
  if (begin > end) {
    std::fputs("assertion failed: begin <= end\n", stderr);
    std::abort();
  }
}

std::weak_ordering Range::cmp(const Range& a, const Range& b) noexcept {
  const bool overlap = a.begin_ > b.begin_ ? a.begin_ < b.end_ : b.begin_ < a.end_;
  if (overlap || a.begin_ == b.begin_) return std::weak_ordering::equivalent;
  return a.begin_ < b.begin_ ? std::weak_ordering::less : std::weak_ordering::greater;
}

}  // namespace ostrel
