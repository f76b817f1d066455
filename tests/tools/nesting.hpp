// Nested inputs for the tests of depth and scaling: an opening text repeated, a core, the closing text
// repeated.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::testing {

// `depth` times `open`, then `core`, then `depth` times `close` (an empty `close` leaves the nesting open).
inline std::string nested(std::string_view open, std::string_view core, std::string_view close,
                          size_t depth) {
  std::string out;
  out.reserve(depth * (open.size() + close.size()) + core.size());
  for (size_t i = 0; i < depth; ++i) out += open;
  out += core;
  for (size_t i = 0; i < depth; ++i) out += close;
  return out;
}

// `n` times `item`, with `op` between each two: a chain of a binary operator.
inline std::string chain(std::string_view item, std::string_view op, size_t n) {
  std::string out(item);
  out.reserve(n * (item.size() + op.size()));
  for (size_t i = 1; i < n; ++i) out.append(op).append(item);
  return out;
}

}  // namespace ostrel::testing
