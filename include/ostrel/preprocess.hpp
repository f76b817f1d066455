// The preprocessing engine: the macro table, preprocess and preprocess_str, and macro expansion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <ostrel/errors.hpp>
#include <ostrel/node.hpp>
#include <ostrel/preprocessed_text.hpp>
#include <ostrel/range.hpp>

namespace ostrel {

// A value or the Error that took its place.
template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit by design
  Expected(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const Error& error() const& { return std::get<1>(v_); }
  Error&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

// The body of a macro, exactly as written (line continuations and double backticks included), and
// where it was defined: the file and the body's bytes in it. A body defined by the text of another
// expansion records the outermost macro use in the file instead, so the range always lies in the file.
struct DefineText {
  std::string text;
  std::pair<std::filesystem::path, Range> origin;

  bool operator==(const DefineText&) const = default;
};

// One macro definition: its name, its formal arguments with their default texts, and its body.
struct Define {
  std::string identifier;
  std::vector<std::pair<std::string, std::optional<std::string>>> arguments;
  std::optional<DefineText> text;  // absent for a macro defined without a body

  bool operator==(const Define&) const = default;
};

// The macro table. A name mapped to nothing counts as defined for the conditional directives, but
// cannot be used as a macro.
using Defines = std::unordered_map<std::string, std::optional<Define>>;

// What a caller may ask of preprocessing and parsing beyond the strict form. The default is the strict
// form: comments removed, the first error fails the whole call.
struct Options {
  // Comments of the source (outside macro bodies) stay in the text as white space of the token before.
  bool keep_comments = false;
  // Errors do not stop the work: each becomes a diagnostic, the text and the tree are made of the rest.
  bool recover = false;
  // With `recover`: at most this many diagnostics per file (0: no limit); the work stops at the last.
  size_t error_limit = 20;
};

// What preprocessing gives: the text with its origin map, and the macro table as the text left it.
// With recovery, the errors met on the way, in text order; otherwise always empty.
struct Preprocessed {
  PreprocessedText text;
  Defines defines;
  std::vector<Error> diagnostics;
};

// One macro use expanded: the text, where it stands in the source (the path of the file that used the
// macro and the bytes of the use), and the macro table as the expansion left it.
struct Expansion {
  std::string text;
  std::filesystem::path origin_path;
  Range origin_range;
  Defines defines;
};

// Bounds that keep hostile input from exhausting the stack or memory; each fails with Preprocess, whose
// reason names the bound.
inline constexpr int kMaxExpansionDepth = 256;                  // macro uses nested inside expansions
inline constexpr int kMaxIncludeDepth = 64;                     // files nested inside includes
inline constexpr size_t kMaxExpansionBytes = size_t{64} << 20;  // the text of one expansion
// The text all the expansions of one file (with its includes) may build, counted at each level of
// nesting: a fixed part and a part per byte of source text read.
inline constexpr uint64_t kExpansionBytesPerFile = uint64_t{256} << 20;
inline constexpr uint64_t kExpansionBytesPerSourceByte = 64;
// What each expansion counts beside its text: about the memory of its entry in the text's expansions.
inline constexpr uint64_t kExpansionEntryCost = 64;
// A source file, and the whole preprocessed text: its places (`Locate`) hold lines and lengths in 32 bits.
inline constexpr size_t kMaxTextBytes = UINT32_MAX;

// Reads the file at `path` and preprocesses it (preprocess_str). A file that cannot be opened, or a
// directory, fails with File, which says why; a failed read with Io. `pre_defines` is copied.
Expected<Preprocessed> preprocess(const std::filesystem::path& path, const Defines& pre_defines,
                                  const std::vector<std::filesystem::path>& include_paths);
Expected<Preprocessed> preprocess(const std::filesystem::path& path, const Defines& pre_defines,
                                  const std::vector<std::filesystem::path>& include_paths,
                                  const Options& options);

// Preprocesses `text`, which came from `path`: macro definition and expansion, conditional groups,
// includes (searched in the current directory, then in `include_paths` in order), comments and most
// directives removed, the keyword-version directives kept. The thread's keyword-version stack is the
// same afterwards as before.
Expected<Preprocessed> preprocess_str(std::string_view text, const std::filesystem::path& path,
                                      const Defines& pre_defines,
                                      const std::vector<std::filesystem::path>& include_paths);
Expected<Preprocessed> preprocess_str(std::string_view text, const std::filesystem::path& path,
                                      const Defines& pre_defines,
                                      const std::vector<std::filesystem::path>& include_paths,
                                      const Options& options);

// Expands one macro use of a tree parsed from `text` (which came from `path`) with `defines`: the
// arguments bound and substituted, double backticks and line continuations removed, the result
// preprocessed again.
Expected<Expansion> resolve_text_macro_usage(const TextMacroUsage& usage, std::string_view text,
                                             const std::filesystem::path& path, const Defines& defines,
                                             const std::vector<std::filesystem::path>& include_paths);

// Adds the macro of a command-line definition to `defines`, as a `define at the top of the first file
// would: "NAME" defines NAME without a body, "NAME=VALUE" with the body VALUE. Returns why `spec` is not
// such a definition when it is not (an empty name, a name that is not a simple identifier).
std::optional<std::string> add_command_line_define(Defines& defines, std::string_view spec);

// The text of the first simple or escaped identifier in the subtree of `node` (a tree parsed from
// `text`), without the white space after it; nothing when there is none.
std::optional<std::string> identifier(RefNode node, std::string_view text);

// `text` cut into maximal runs of other characters and of word characters (ASCII letters, digits,
// "_"), alternating and starting with a run of other characters, which may be empty. Joined, the
// pieces give the text back.
std::vector<std::string> split_text(std::string_view text);

}  // namespace ostrel
