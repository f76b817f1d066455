// Rebuilding the source files of a parse from its text and dropped pieces, and the source around tokens.
#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include <ostrel/nodes.hpp>
#include <ostrel/source_text.hpp>

namespace ostrel {

std::vector<SourceFile> source_files(const SyntaxTree& tree) {
  const PreprocessedText& text = tree.text();
  std::vector<SourceFile> files;
  std::set<std::string> seen;
  for (size_t k = 0; k < text.source_count(); ++k) {
    if (!seen.insert(text.source_path(k).native()).second) continue;
    if (std::optional<std::string> t = text.rebuild(k)) files.push_back({text.source_path(k), std::move(*t)});
  }
  return files;
}

std::optional<std::string> source_file_text(const SyntaxTree& tree, const std::filesystem::path& path) {
  const PreprocessedText& text = tree.text();
  for (size_t k = 0; k < text.source_count(); ++k) {
    if (text.source_path(k).native() == path.native()) return text.rebuild(k);
  }
  return std::nullopt;
}

std::optional<TokenSource> token_source(const SyntaxTree& tree, const Locate& token) {
  const PreprocessedText& text = tree.text();
  if (token.len == 0) return std::nullopt;
  if (const auto at = text.copied_from(token.offset)) {
    return TokenSource{text.source_path(at->first), at->second, at->second + token.len, true};
  }
  const std::optional<Origin> o = text.origin(token.offset);
  if (!o) return std::nullopt;
  // An expansion's pieces all start at its use.
  const std::vector<OriginEntry>& entries = text.origins();
  const auto it = std::lower_bound(entries.begin(), entries.end(), Range(token.offset, token.offset + 1),
                                   [](const OriginEntry& e, const Range& r) { return e.range < r; });
  const uint64_t use = it != entries.end() ? it->source_range.begin() : o->offset;
  return TokenSource{o->path, use, use, false};
}

std::optional<std::string> source_between(const SyntaxTree& tree, const Locate& first, const Locate& second) {
  const PreprocessedText& text = tree.text();
  if (first.len == 0 || second.len == 0) return std::nullopt;
  const auto a = text.copied_from(first.offset + first.len - 1);
  const auto b = text.copied_from(second.offset);
  if (!a || !b || a->first != b->first || b->second <= a->second) return std::nullopt;
  const std::optional<std::string> file = text.rebuild(a->first);
  if (!file) return std::nullopt;
  return file->substr(a->second + 1, b->second - a->second - 1);
}

std::optional<std::string> source_after(const SyntaxTree& tree, const Locate& token) {
  const PreprocessedText& text = tree.text();
  if (token.len == 0) return std::nullopt;
  const auto a = text.copied_from(token.offset + token.len - 1);
  if (!a) return std::nullopt;
  const std::optional<std::string> file = text.rebuild(a->first);
  if (!file) return std::nullopt;
  const std::string_view content = *file;
  for (const Locate& t : tokens(tree)) {
    if (t.offset <= token.offset || t.len == 0) continue;
    const auto b = text.copied_from(t.offset);
    if (b && b->first == a->first && b->second > a->second) {
      return std::string(content.substr(a->second + 1, b->second - a->second - 1));
    }
  }
  return std::string(content.substr(a->second + 1));
}

std::vector<Locate> tokens(const SyntaxTree& tree) {
  std::vector<Locate> out;
  RefNodes todo{tree.root().ref()};
  RefNodes children;
  while (!todo.empty()) {
    const RefNode n = todo.back();
    todo.pop_back();
    if (n.kind() == NodeKind::WhiteSpace) continue;
    if (const Locate* l = n.get_if<Locate>()) {
      out.push_back(*l);
      continue;
    }
    children.clear();
    n.push_children(children);
    todo.insert(todo.end(), children.rbegin(), children.rend());
  }
  return out;
}

}  // namespace ostrel
