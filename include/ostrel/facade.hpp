// The library's entry function `kestle` and its result, `SyntaxTree`, with the tree's text form.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/errors.hpp>
#include <ostrel/node.hpp>
#include <ostrel/preprocess.hpp>
#include <ostrel/preprocessed_text.hpp>

namespace ostrel {

class TreeSources;

// A parsed file: the root node (always a SourceText) and the preprocessed text every Locate of the
// tree points into.
class SyntaxTree {
 public:
  SyntaxTree(AnyNode root, PreprocessedText text);
  SyntaxTree(const SyntaxTree&) = default;
  SyntaxTree(SyntaxTree&&) noexcept = default;
  SyntaxTree& operator=(const SyntaxTree&) = default;
  SyntaxTree& operator=(SyntaxTree&&) noexcept = default;
  // Freeing a tree recurses over its depth, which a parse on the large stack can take far beyond what
  // the calling thread's stack holds: the root is let go on the large stack too.
  ~SyntaxTree();

  const AnyNode& root() const noexcept { return root_; }
  const PreprocessedText& text() const noexcept { return text_; }
  // The token text of a Locate of this tree.
  std::string_view str(const Locate& loc) const noexcept { return loc.str(text_.text()); }

  // Every token outside white space on a line of its own, indented by one blank per enclosing node.
  std::string text_form() const;

  // What the source-text functions (source_text.hpp) make of the tree once and keep, shared by its
  // copies; nullptr in a tree moved from.
  TreeSources* sources() const noexcept { return sources_.get(); }

 private:
  AnyNode root_;
  PreprocessedText text_;
  std::shared_ptr<TreeSources> sources_;
};

// Writes the text form; the stream's failure state tells whether the write succeeded.
std::ostream& operator<<(std::ostream& out, const SyntaxTree& tree);

struct Parsed {
  SyntaxTree tree;
  Defines defines;  // the macro table as the file (with its includes) left it
  // With recovery: every error of the file, preprocessor and grammar, in source order; empty otherwise.
  std::vector<Error> diagnostics;
};

// Preprocesses the file at `path` (starting from `defines`, searching `include_paths` in order) and
// parses the result. A grammar failure is Parse with the source file and byte position of the
// innermost error, mapped back through the origin map; `defines` itself is never changed. The work runs
// on a thread of its own with a stack of kParseStackBytes (run_on_large_stack), so the nesting depth that
// parses does not depend on the calling thread's stack; the calling thread's keyword versions apply
// inside and are left as the file left them, as if it had run on the calling thread.
Expected<Parsed> kestle(const std::filesystem::path& path, const Defines& defines,
                        const std::vector<std::filesystem::path>& include_paths);
// The same with `options`. With `recover`, only a main file that cannot be read and memory running out
// fail the call; every other error is a diagnostic of the Parsed.
Expected<Parsed> kestle(const std::filesystem::path& path, const Defines& defines,
                        const std::vector<std::filesystem::path>& include_paths, const Options& options);

// The same for `text` in place of a file's content: `path` names it in positions and origins, and
// need not exist.
Expected<Parsed> kestle_str(std::string_view text, const std::filesystem::path& path, const Defines& defines,
                            const std::vector<std::filesystem::path>& include_paths);
Expected<Parsed> kestle_str(std::string_view text, const std::filesystem::path& path, const Defines& defines,
                            const std::vector<std::filesystem::path>& include_paths, const Options& options);

// The second half of kestle, on the calling thread (whose stack bounds the depth that parses): parses
// the preprocessed text and maps a failure back to its source; the Parsed takes the text's macro table.
Expected<Parsed> parse_preprocessed(Preprocessed pre);
// The same with `options`: with `recover`, a text whose strict parse fails is parsed again with repairs
// (skipped text, missing tokens) until it gives a tree; each repair is a Parse diagnostic after the
// preprocessor's, at most `error_limit` in all (0: no limit), after which the rest of the text is skipped.
// Text without errors gives the strict parse's tree.
Expected<Parsed> parse_preprocessed(Preprocessed pre, const Options& options);

}  // namespace ostrel
