// The source files of a parse, byte for byte, and the source text around the tree's tokens.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <ostrel/facade.hpp>
#include <ostrel/locate.hpp>

namespace ostrel {

// One source file of a parse and its text.
struct SourceFile {
  std::filesystem::path path;
  std::string text;
};

// Every source file of the tree: the main file first, then each included file in the order it was first
// read (a file read twice comes once), each made again from the pieces of the preprocessed text copied
// from it and the pieces the preprocessor left out (comments, directives, groups not taken, macro uses as
// written), in source order. A file included from inside a macro expansion has no text of its own there
// (the expansion stands for it) and is not among them.
std::vector<SourceFile> source_files(const SyntaxTree& tree);

// The text of the source file `path` (named as the tree's origins name it), or nothing when no text of
// the tree came from it.
std::optional<std::string> source_file_text(const SyntaxTree& tree, const std::filesystem::path& path);

// Where a token of the tree stands in its source file. For a token copied from a file, `begin` and `end`
// are its bytes there; for one a macro expansion made, `copied` is false and both are the place of the
// outermost use it came from.
struct TokenSource {
  std::filesystem::path path;
  uint64_t begin = 0;
  uint64_t end = 0;
  bool copied = false;
};

// The place of `token`, a Locate of the tree; nothing for a Locate of length 0 or outside the text.
std::optional<TokenSource> token_source(const SyntaxTree& tree, const Locate& token);

// The source text between two tokens copied from one reading of a file, from the end of `first` to the
// beginning of `second`: the white space, comments, directives and macro uses as written between them.
// Nothing when they are not copied from one reading, or `second` does not follow `first` there.
std::optional<std::string> source_between(const SyntaxTree& tree, const Locate& first, const Locate& second);

// The source text between `token` (copied from a file) and the next token of the tree copied from the
// same reading of that file, or the end of the file when no token follows there.
std::optional<std::string> source_after(const SyntaxTree& tree, const Locate& token);

// The tokens of the tree in text order: every Locate outside white space (comments and the directives
// the parser meets stand inside white space).
std::vector<Locate> tokens(const SyntaxTree& tree);

}  // namespace ostrel
