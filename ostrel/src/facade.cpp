// The library's entry function: preprocess, parse, and map a failure back to its source.
#include <functional>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <ostrel/facade.hpp>
#include <ostrel/nodes.hpp>
#include <ostrel/report.hpp>
#include <ostrel/tree_text.hpp>

#include "framework/keywords.hpp"
#include "framework/memo.hpp"
#include "framework/top.hpp"
#include "large_stack.hpp"

namespace ostrel {

SyntaxTree::~SyntaxTree() {
  if (!root_.holds_value()) return;
  try {
    run_on_large_stack([this] { root_.reset(); });
  } catch (const ParseStackUnavailable&) {
    // No stack as large as the parse had: the tree goes on this one, as deep as the parse let it be.
    root_.reset();
  }
}

std::string SyntaxTree::text_form() const { return tree_text(root_.ref(), text_.text()); }

std::ostream& operator<<(std::ostream& out, const SyntaxTree& tree) {
  write_tree_text(out, tree.root().ref(), tree.text().text());
  return out;
}

namespace {

// The source file and offset of byte `offset` of the text; the end of the text maps to the byte after
// the last one's origin, so that a failure at the end points at the end of the file.
std::optional<SourcePosition> source_position(const PreprocessedText& text, uint64_t offset) {
  if (auto at = text.origin(offset)) return SourcePosition{at->path, at->offset};
  if (offset == text.text().size() && offset > 0) {
    if (auto last = text.origin(offset - 1)) return SourcePosition{last->path, last->offset + 1};
  }
  return std::nullopt;
}

// The Parse kind of a failed parse: placed at the furthest token refusal, where the text stops matching,
// with what was tried there. The depth limit keeps its own place, where the stack ran out.
// `rerun` runs the failed parse again, for the set of what was tried.
ErrorKind::Parse parse_failure(const parser::Failure& failure, const PreprocessedText& text,
                               const std::function<void()>& rerun) {
  ErrorKind::Parse parse;
  if (failure.status == parser::Status::Incomplete) return parse;
  std::optional<uint64_t> offset;
  if (!failure.report.empty() && failure.report.front().kind == parser::EntryKind::TooDeep) {
    offset = failure.report.front().span.offset;
    parse.too_deep = true;
  } else if (std::optional<parser::FurthestRefusal> furthest = parser::furthest_refusal(rerun)) {
    offset = furthest->offset;
    parse.expected = std::move(furthest->expected);
  } else if (!failure.report.empty()) {
    offset = failure.report.front().span.offset;
  }
  if (!offset) return parse;
  if (const std::string_view at = text.text().substr(std::min<uint64_t>(*offset, text.text().size()));
      !parse.too_deep && !at.empty() && utf8_char_length(at) == 0) {
    // No token takes such a byte: that, not what was tried there, is what is wrong.
    parse.not_utf8 = true;
    parse.expected.clear();
  }
  parse.position = source_position(text, *offset);
  if (!parse.position) return parse;
  for (const ExpansionEntry* e : text.expansions_at(*offset)) {
    parse.expansions.push_back(
        ErrorKind::Expansion{e->name, SourcePosition{*e->definition_path, e->definition_offset}});
  }
  // The end of the text is placed after its last byte, in that byte's file.
  const uint64_t at = *offset == text.text().size() ? *offset - 1 : *offset;
  for (const IncludeEntry* e : text.includes_at(at)) {
    parse.included_from.push_back(ErrorKind::IncludedFrom{e->from, e->line});
  }
  return parse;
}

}  // namespace

Expected<Parsed> parse_preprocessed(Preprocessed p) {
  // Places in the tree hold lengths and lines in 32 bits.
  if (p.text.text().size() > kMaxTextBytes) {
    return Error(ErrorKind::Preprocess{ErrorKind::Detail{
        std::nullopt,
        {},
        "the text is longer than the limit of " + std::to_string(kMaxTextBytes) + " bytes"}});
  }
  const parser::Span start = parser::Span::of(p.text.text());
  // The keyword versions the parse starts from, for running it again; the ones it leaves stay.
  const std::vector<int> versions = parser::parser_state().versions;
  parser::PResult<SourceText> r = parser::ostrel(start);
  if (r.ok()) {
    return Parsed{SyntaxTree(AnyNode(r.take_node()), std::move(p.text)), std::move(p.defines),
                  std::move(p.diagnostics)};
  }
  const auto rerun = [&] {
    std::vector<int> left = std::exchange(parser::parser_state().versions, versions);
    (void)parser::ostrel(start);
    parser::parser_state().versions = std::move(left);
  };
  return Error(ErrorKind(parse_failure(r.failure(), p.text, rerun)));
}

namespace {

// Parses what preprocessing gave, or passes its failure on.
Expected<Parsed> parse_or_fail(Expected<Preprocessed> pre) {
  if (!pre) return std::move(pre).error();
  return parse_preprocessed(std::move(pre.value()));
}

// Runs `work`, which preprocesses or parses the file at `path`; memory running out there fails that
// file alone. What the work held is freed as the exception unwinds; the parser's state is reset for the
// thread's next parse.
template <class Work>
Expected<Parsed> out_of_memory_as_error(const std::filesystem::path& path, Work&& work) {
  std::vector<int> versions = parser::version_stack();
  try {
    return work();
  } catch (const std::bad_alloc&) {
    parser::reset_after_exception();
    parser::version_stack() = std::move(versions);
    return Error(ErrorKind::OutOfMemory{path});
  }
}

// Runs `work` for the file at `path` on the parse stack; where that stack cannot be had, the file fails
// with OutOfMemory saying so, and nothing runs.
template <class Work>
Expected<Parsed> on_parse_stack(const std::filesystem::path& path, Work&& work) {
  std::optional<Expected<Parsed>> result;
  try {
    run_on_large_stack([&] { result.emplace(out_of_memory_as_error(path, work)); });
  } catch (const ParseStackUnavailable& e) {
    return Error(ErrorKind::OutOfMemory{path, e.what()});
  }
  return std::move(*result);
}

}  // namespace

Expected<Parsed> kestle(const std::filesystem::path& path, const Defines& defines,
                        const std::vector<std::filesystem::path>& include_paths) {
  return kestle(path, defines, include_paths, Options{});
}

Expected<Parsed> kestle(const std::filesystem::path& path, const Defines& defines,
                        const std::vector<std::filesystem::path>& include_paths, const Options& options) {
  // Deep input parses as far as the large stack allows, whatever stack the calling thread has.
  return on_parse_stack(path,
                        [&] { return parse_or_fail(preprocess(path, defines, include_paths, options)); });
}

Expected<Parsed> kestle_str(std::string_view text, const std::filesystem::path& path, const Defines& defines,
                            const std::vector<std::filesystem::path>& include_paths) {
  return kestle_str(text, path, defines, include_paths, Options{});
}

Expected<Parsed> kestle_str(std::string_view text, const std::filesystem::path& path, const Defines& defines,
                            const std::vector<std::filesystem::path>& include_paths, const Options& options) {
  return on_parse_stack(
      path, [&] { return parse_or_fail(preprocess_str(text, path, defines, include_paths, options)); });
}

}  // namespace ostrel
