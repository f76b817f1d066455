// The text form of a tree.
#include <ostrel/nodes.hpp>
#include <ostrel/tree_text.hpp>

namespace ostrel {

namespace {

// The line of a piece of skipped text: its bytes quoted, with the quote, the backslash and the control
// characters escaped, so that it stays one line.
std::string skipped_line(std::string_view skipped) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "(skipped \"";
  for (const char c : skipped) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7f) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  out += "\")";
  return out;
}

// Calls line(depth, token) for each line of the text form, in order. A symbol or keyword of no length,
// which error recovery inserted, is "(missing)"; text that recovery skipped is shown where it stands in
// the white space, one level below the token before it.
template <class Line>
void for_each_line(RefNode root, std::string_view text, const Line& line) {
  size_t depth = 0;
  size_t in_white_space = 0;
  NodeKind entered = NodeKind::Locate;  // the kind of the node entered last: a Locate's parent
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
    if (kind == NodeKind::Skipped) [[unlikely]] {
      line(depth, skipped_line(e->node.get_if<Skipped>()->loc.str(text)));
    } else if (kind == NodeKind::Locate && in_white_space == 0) {
      const Locate& loc = *e->node.get_if<Locate>();
      const bool missing = loc.len == 0 && (entered == NodeKind::Symbol || entered == NodeKind::Keyword);
      line(depth, missing ? std::string_view("(missing)") : loc.str(text));
    }
    entered = kind;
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
