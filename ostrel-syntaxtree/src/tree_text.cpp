// The text form of a tree.
#include <ostrel/nodes.hpp>
#include <ostrel/tree_text.hpp>

namespace ostrel {

namespace {

// Calls line(depth, token) for each line of the text form, in order.
template <class Line>
void for_each_line(RefNode root, std::string_view text, const Line& line) {
  size_t depth = 0;
  size_t in_white_space = 0;
  EventIter it(root);
  while (auto e = it.next()) {
    const NodeKind kind = e->node.kind();
    if (kind == NodeKind::WhiteSpace) {
      in_white_space += e->kind == NodeEvent::Enter ? 1 : -1;
      continue;
    }
    if (e->kind == NodeEvent::Leave) {
      --depth;
      continue;
    }
    if (kind == NodeKind::Locate && in_white_space == 0) line(depth, e->node.get_if<Locate>()->str(text));
    ++depth;
  }
}

void append_line(std::string& out, size_t depth, std::string_view token) {
  out.append(depth, ' ');
  out.append(token);
  out.push_back('\n');
}

}  // namespace

std::string tree_text(RefNode root, std::string_view text) {
  std::string out;
  for_each_line(root, text, [&](size_t depth, std::string_view token) { append_line(out, depth, token); });
  return out;
}

void write_tree_text(std::ostream& out, RefNode root, std::string_view text) {
  constexpr size_t kChunk = size_t{1} << 16;
  std::string buf;
  buf.reserve(kChunk);
  const auto flush = [&] {
    out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
    buf.clear();
  };
  // A line goes into the buffer whole: it is no longer than the depth and the token, which the tree holds.
  for_each_line(root, text, [&](size_t depth, std::string_view token) {
    append_line(buf, depth, token);
    if (buf.size() >= kChunk) flush();
  });
  flush();
}

}  // namespace ostrel
