// The report of the fast paths' checking mode.
#include "framework/fast_path.hpp"

#include <cstdio>
#include <cstdlib>

namespace ostrel::parser {

void fast_path_differs(const char* rule, const Span& s, const char* what) {
  std::fprintf(stderr, "ostrel: the fast path of rule %s at offset %llu %s\n", rule,
               static_cast<unsigned long long>(s.offset), what);
  std::abort();
}

}  // namespace ostrel::parser
