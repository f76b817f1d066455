// The library's entry function: preprocess, parse, and map a failure back to its source.
#include <algorithm>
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
#include "framework/recovery.hpp"
#include "framework/top.hpp"
#include "large_stack.hpp"
#include "tree_sources.hpp"

namespace ostrel {

SyntaxTree::SyntaxTree(AnyNode root, PreprocessedText text)
    : root_(std::move(root)),
      text_(std::move(text)),
      sources_(std::make_shared<TreeSources>(text_.source_count())) {}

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

// The Parse kind of a failure at `offset` of the text, with what was tried there, or at the depth limit.
ErrorKind::Parse parse_error_at(const PreprocessedText& text, uint64_t offset,
                                std::vector<std::string> expected, bool too_deep) {
  ErrorKind::Parse parse;
  parse.too_deep = too_deep;
  parse.expected = std::move(expected);
  if (const std::string_view at = text.text().substr(std::min<uint64_t>(offset, text.text().size()));
      !parse.too_deep && !at.empty() && utf8_char_length(at) == 0) {
    // No token takes such a byte: that, not what was tried there, is what is wrong.
    parse.not_utf8 = true;
    parse.expected.clear();
  }
  parse.position = source_position(text, offset);
  if (!parse.position) return parse;
  for (const ExpansionEntry* e : text.expansions_at(offset)) {
    parse.expansions.push_back(
        ErrorKind::Expansion{e->name, SourcePosition{*e->definition_path, e->definition_offset}});
  }
  // The end of the text is placed after its last byte, in that byte's file.
  const uint64_t at = offset == text.text().size() ? offset - 1 : offset;
  for (const IncludeEntry* e : text.includes_at(at)) {
    parse.included_from.push_back(ErrorKind::IncludedFrom{e->from, e->line});
  }
  return parse;
}

// The Parse kind of a failed parse: placed at the furthest token refusal, where the text stops matching,
// with what was tried there. The depth limit keeps its own place, where the stack ran out.
// `rerun` runs the failed parse again, for the set of what was tried.
ErrorKind::Parse parse_failure(const parser::Failure& failure, const PreprocessedText& text,
                               const std::function<void()>& rerun) {
  if (failure.status == parser::Status::Incomplete) return ErrorKind::Parse{};
  if (!failure.report.empty() && failure.report.front().kind == parser::EntryKind::TooDeep) {
    return parse_error_at(text, failure.report.front().span.offset, {}, true);
  }
  if (std::optional<parser::FurthestRefusal> furthest = parser::furthest_refusal(rerun)) {
    return parse_error_at(text, furthest->offset, std::move(furthest->expected), false);
  }
  if (!failure.report.empty()) return parse_error_at(text, failure.report.front().span.offset, {}, false);
  return ErrorKind::Parse{};
}

}  // namespace

Expected<Parsed> parse_preprocessed(Preprocessed p) { return parse_preprocessed(std::move(p), Options{}); }

namespace {

// Where the position of a preprocessor diagnostic stands in the text: in a piece copied from its file,
// or where the dropped stretch holding it stood. An include's failure stands where its directive does,
// its innermost cause's place being in another file. Nothing when no place is known.
std::optional<uint64_t> text_place(const PreprocessedText& text, const std::vector<DroppedEntry>& dropped,
                                   const Error& error) {
  const ErrorKind::Detail* detail = error.kind().detail();
  if (!detail || !detail->position) return std::nullopt;
  const SourcePosition& at = *detail->position;
  for (const DroppedEntry& d : dropped) {
    if (d.source_path == at.path && d.source_range.begin() <= at.offset && at.offset < d.source_range.end())
      return d.offset;
  }
  for (const OriginEntry& o : text.origins()) {
    if (o.source_path == at.path && o.source_range.begin() <= at.offset && at.offset < o.source_range.end())
      return o.range.begin() + (at.offset - o.source_range.begin());
  }
  return std::nullopt;
}

}  // namespace

Expected<Parsed> parse_preprocessed(Preprocessed p, const Options& options) {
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
  if (!options.recover) return Error(ErrorKind(parse_failure(r.failure(), p.text, rerun)));
  // The strict parse failed: the recovering one repairs the text until it gives a tree. The keyword
  // versions it leaves are those of its last run.
  const size_t room = options.error_limit == 0 ? 0
                      : p.diagnostics.size() >= options.error_limit
                          ? 1
                          : options.error_limit - p.diagnostics.size();
  parser::Recovered rec =
      parser::parse_recovering(start, room, [&] { parser::parser_state().versions = versions; });
  if (!rec.result.ok()) return Error(ErrorKind(parse_failure(rec.result.failure(), p.text, rerun)));
  // The preprocessor's diagnostics and the grammar's, merged in text order (the preprocessor's first at
  // the same place, since the grammar's follow from them).
  std::vector<std::pair<uint64_t, Error>> placed;
  uint64_t last = 0;
  const std::vector<DroppedEntry> dropped =
      p.diagnostics.empty() ? std::vector<DroppedEntry>{} : p.text.dropped();
  for (Error& e : p.diagnostics) {
    last = std::max(last, text_place(p.text, dropped, e).value_or(last));
    placed.emplace_back(last, std::move(e));
  }
  for (parser::Repair& repair : rec.repairs) {
    placed.emplace_back(
        repair.offset,
        Error(ErrorKind(parse_error_at(p.text, repair.offset, std::move(repair.expected), repair.too_deep))));
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The grammar gets room for one repair when the preprocessor's errors reached the limit, so that a
  // tree is still made: the limit holds for the two together.
  if (options.error_limit != 0 && placed.size() > options.error_limit)
    placed.erase(placed.begin() + std::ptrdiff_t(options.error_limit), placed.end());
  std::vector<Error> diagnostics;
  diagnostics.reserve(placed.size());
  for (auto& [at, e] : placed) diagnostics.push_back(std::move(e));
  return Parsed{SyntaxTree(AnyNode(rec.result.take_node()), std::move(p.text)), std::move(p.defines),
                std::move(diagnostics)};
}

namespace {

// Parses what preprocessing gave, or passes its failure on.
Expected<Parsed> parse_or_fail(Expected<Preprocessed> pre, const Options& options) {
  if (!pre) return std::move(pre).error();
  return parse_preprocessed(std::move(pre.value()), options);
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
  return on_parse_stack(
      path, [&] { return parse_or_fail(preprocess(path, defines, include_paths, options), options); });
}

Expected<Parsed> kestle_str(std::string_view text, const std::filesystem::path& path, const Defines& defines,
                            const std::vector<std::filesystem::path>& include_paths) {
  return kestle_str(text, path, defines, include_paths, Options{});
}

Expected<Parsed> kestle_str(std::string_view text, const std::filesystem::path& path, const Defines& defines,
                            const std::vector<std::filesystem::path>& include_paths, const Options& options) {
  return on_parse_stack(path, [&] {
    return parse_or_fail(preprocess_str(text, path, defines, include_paths, options), options);
  });
}

}  // namespace ostrel
