// The library's entry function: preprocess, parse, and map a failure back to its source.
#include <optional>

#include <ostrel/facade.hpp>
#include <ostrel/nodes.hpp>
#include <ostrel/tree_text.hpp>

#include "framework/top.hpp"
#include "large_stack.hpp"

namespace ostrel {

SyntaxTree::~SyntaxTree() {
  if (root_.holds_value()) run_on_large_stack([this] { root_.reset(); });
}

std::string SyntaxTree::text_form() const { return tree_text(root_.ref(), text_.text()); }

std::ostream& operator<<(std::ostream& out, const SyntaxTree& tree) { return out << tree.text_form(); }

namespace {

// Parses what `pre` preprocessed.
Expected<Parsed> parse_preprocessed(Expected<Preprocessed> pre) {
  if (!pre) return std::move(pre).error();
  Preprocessed& p = pre.value();
  parser::PResult<SourceText> r = parser::ostrel(parser::Span::of(p.text.text()));
  if (r.ok()) {
    return Parsed{SyntaxTree(AnyNode(r.take_node()), std::move(p.text)), std::move(p.defines)};
  }
  ErrorKind::Parse parse;
  if (r.failure().status != parser::Status::Incomplete && !r.failure().report.empty()) {
    if (auto at = p.text.origin(r.failure().report.front().span.offset)) {
      parse.position = SourcePosition{at->path, at->offset};
    }
  }
  return Error(ErrorKind(std::move(parse)));
}

}  // namespace

Expected<Parsed> kestle(const std::filesystem::path& path, const Defines& defines,
                        const std::vector<std::filesystem::path>& include_paths) {
  // Deep input parses as far as the large stack allows, whatever stack the calling thread has.
  std::optional<Expected<Parsed>> result;
  run_on_large_stack([&] { result.emplace(parse_preprocessed(preprocess(path, defines, include_paths))); });
  return std::move(*result);
}

Expected<Parsed> kestle_str(std::string_view text, const std::filesystem::path& path, const Defines& defines,
                            const std::vector<std::filesystem::path>& include_paths) {
  std::optional<Expected<Parsed>> result;
  run_on_large_stack(
      [&] { result.emplace(parse_preprocessed(preprocess_str(text, path, defines, include_paths))); });
  return std::move(*result);
}

}  // namespace ostrel
