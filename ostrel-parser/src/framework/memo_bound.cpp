// The memo bound this build gives every table: alone in its file, so that a tool linked with another
// object defining memo_bound() parses with another bound and the same grammar objects.
#include <cstdint>

// The build's bound, or a tool's own (OSTREL_TOOL_MEMO_BOUND).
#if defined(OSTREL_TOOL_MEMO_BOUND)
#define OSTREL_BOUND_ OSTREL_TOOL_MEMO_BOUND
#elif defined(OSTREL_MEMO_BOUND)
#define OSTREL_BOUND_ OSTREL_MEMO_BOUND
#else
#define OSTREL_BOUND_ 4096
#endif

static_assert(OSTREL_BOUND_ >= 1 && OSTREL_BOUND_ <= (1 << 20) && (OSTREL_BOUND_ & (OSTREL_BOUND_ - 1)) == 0,
              "the memo bound must be a power of two from 1 to 2^20");

namespace ostrel::parser {

uint32_t memo_bound() noexcept { return OSTREL_BOUND_; }

}  // namespace ostrel::parser
