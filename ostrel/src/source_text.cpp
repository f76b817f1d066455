// Rebuilding the source files of a parse from its text and dropped pieces, and the source around tokens.
#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include <ostrel/nodes.hpp>
#include <ostrel/source_text.hpp>

#include "tree_sources.hpp"

namespace ostrel {

// `source` indexes the array sized at construction and isn't checked, so it must be below that
// size. Each source has its own once flag, so threads asking for different sources don't wait for
// each other. A failed rebuild is remembered too: later calls return nullptr without trying again.
const std::string* TreeSources::file(const SyntaxTree& tree, size_t source) {
  File& f = files_[source];
  std::call_once(f.once, [&] {
    f.text = tree.text().rebuild(source);
    rebuilds_.fetch_add(1, std::memory_order_relaxed);
  });
  return f.text ? &*f.text : nullptr;
}

const std::vector<Locate>& TreeSources::tokens(const SyntaxTree& tree) {
  // The qualified name is needed: inside the class, plain `tokens` finds this member and not the
  // free function.
  std::call_once(tokens_once_, [&] { tokens_ = ostrel::tokens(tree); });
  return tokens_;
}

namespace {

// The text of source reading `source` of the tree: kept with the tree, made once (a tree moved from has
// nowhere to keep it and makes it each time).
struct RebuiltFile {
  std::optional<std::string> own;
  // Points into the tree's store or at `own`; null when the source could not be rebuilt.
  const std::string* text = nullptr;
};

RebuiltFile rebuilt(const SyntaxTree& tree, size_t source) {
  RebuiltFile out;
  if (TreeSources* kept = tree.sources()) {
    out.text = kept->file(tree, source);
  } else if ((out.own = tree.text().rebuild(source))) {
    out.text = &*out.own;
  }
  return out;
}

}  // namespace

std::vector<SourceFile> source_files(const SyntaxTree& tree) {
  const PreprocessedText& text = tree.text();
  std::vector<SourceFile> files;
  std::set<std::string> seen;
  for (size_t k = 0; k < text.source_count(); ++k) {
    // A file read several times is listed once, at its first reading. The path counts as seen
    // before the rebuild, so a failed first reading isn't made up for by a later one.
    if (!seen.insert(text.source_path(k).native()).second) continue;
    // Rebuilt directly and not through the tree's store, because the string is moved out to the
    // caller.
    if (std::optional<std::string> t = text.rebuild(k)) files.push_back({text.source_path(k), std::move(*t)});
  }
  return files;
}

std::optional<std::string> source_file_text(const SyntaxTree& tree, const std::filesystem::path& path) {
  const PreprocessedText& text = tree.text();
  for (size_t k = 0; k < text.source_count(); ++k) {
    // Paths are compared as spelled, without normalizing: `a.sv` and `./a.sv` differ. The first
    // match decides the result.
    if (text.source_path(k).native() != path.native()) continue;
    const RebuiltFile file = rebuilt(tree, k);
    if (!file.text) return std::nullopt;
    return *file.text;
  }
  return std::nullopt;
}

std::optional<TokenSource> token_source(const SyntaxTree& tree, const Locate& token) {
  const PreprocessedText& text = tree.text();
  if (token.len == 0) return std::nullopt;
  // Text copied straight from a source has a real range there: a token of length 5 copied from
  // offset 80 gives 80 to 85.
  if (const auto at = text.copied_from(token.offset)) {
    return TokenSource{text.source_path(at->first), at->second, at->second + token.len, true};
  }
  const std::optional<Origin> o = text.origin(token.offset);
  if (!o) return std::nullopt;
  // An expansion's pieces all start at its use.
  const std::vector<OriginEntry>& entries = text.origins();
  const auto it =
      std::lower_bound(entries.begin(), entries.end(), Range(token.offset, uint64_t{token.offset} + 1),
                       [](const OriginEntry& e, const Range& r) { return e.range < r; });
  // Text that was not copied gets an empty range, begin and end both at the use, and the flag
  // false.
  const uint64_t use = it != entries.end() ? it->source_range.begin() : o->offset;
  return TokenSource{o->path, use, use, false};
}

std::optional<std::string> source_between(const SyntaxTree& tree, const Locate& first, const Locate& second) {
  const PreprocessedText& text = tree.text();
  if (first.len == 0 || second.len == 0) return std::nullopt;
  // Looks up the last byte of `first`, not its start, so the gap is measured from where the token
  // ends in the source.
  const auto a = text.copied_from(first.offset + first.len - 1);
  const auto b = text.copied_from(second.offset);
  if (!a || !b || a->first != b->first || b->second <= a->second) return std::nullopt;
  const RebuiltFile file = rebuilt(tree, a->first);
  if (!file.text) return std::nullopt;
  // With `first` ending on byte 14 and `second` starting at 18, this takes 3 bytes from 15.
  // Adjacent tokens give an empty string, not nullopt.
  return file.text->substr(a->second + 1, b->second - a->second - 1);
}

std::optional<std::string> source_after(const SyntaxTree& tree, const Locate& token) {
  const PreprocessedText& text = tree.text();
  if (token.len == 0) return std::nullopt;
  const auto a = text.copied_from(token.offset + token.len - 1);
  if (!a) return std::nullopt;
  const RebuiltFile file = rebuilt(tree, a->first);
  if (!file.text) return std::nullopt;
  const std::string_view content = *file.text;
  std::optional<std::vector<Locate>> own;
  // `own` keeps the list alive when the tree has no store; the reference binds to either list
  // without copying it. Such a tree is walked again on each call.
  const std::vector<Locate>& all = tree.sources() ? tree.sources()->tokens(tree) : own.emplace(tokens(tree));
  // The tokens in text order: those after `token` begin past its offset.
  const auto after = std::upper_bound(all.begin(), all.end(), token.offset,
                                      [](uint64_t o, const Locate& t) { return o < t.offset; });
  for (auto it = after; it != all.end(); ++it) {
    const Locate& t = *it;
    // An empty token has no byte of its own to look up.
    if (t.len == 0) continue;
    const auto b = text.copied_from(t.offset);
    // Tokens from another source, or not copied from one, are passed over, so a macro use or
    // include directive in between stays in the returned text.
    if (b && b->first == a->first && b->second > a->second) {
      return std::string(content.substr(a->second + 1, b->second - a->second - 1));
    }
  }
  return std::string(content.substr(a->second + 1));
}

std::vector<Locate> tokens(const SyntaxTree& tree) {
  std::vector<Locate> out;
  // An explicit stack keeps deep trees off the call stack.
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
    // Pushed in reverse so that the first child is popped first, which gives the text order
    // `source_after` relies on for its binary search.
    todo.insert(todo.end(), children.rbegin(), children.rend());
  }
  return out;
}

}  // namespace ostrel
