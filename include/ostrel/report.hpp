// What the program kestle prints about a file that failed, and the parts it is made of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <ostrel/errors.hpp>

namespace ostrel {

// The length of the well-formed UTF-8 character at the start of `s`, or 0 when there is none.
size_t utf8_char_length(std::string_view s);

// Text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

// The columns of a long source line that the location block shows around the caret.
inline constexpr uint64_t kCaretWindow = 100;

// The four lines that show where position p of a file lies: the path with line and column, the
// offending line (of a line longer than kCaretWindow, that many columns around p, "..." marking each
// side cut) and a caret under p. A line ends at a line feed, a carriage return or both. Nothing when p
// lies beyond the end of the text.
std::string location_block(std::string_view path, std::string_view text, uint64_t p);

// Gives a file's text, for the places of a failure; empty when it cannot be read.
using ReadFile = std::function<std::string(const std::filesystem::path&)>;

// The text of the file at `path` as it is on disk, or empty when it cannot be read: the ReadFile of
// kestle and the JSON documents.
std::string read_source_file(const std::filesystem::path& path);

// A file's text and where each of its lines begins, so that the line, column and line of any position
// are found by bisection: the places of many errors in one file cost a read of it, not one each.
class SourceLines {
 public:
  explicit SourceLines(std::string text);
  const std::string& text() const noexcept { return text_; }
  // As line_of and column_of give them.
  uint64_t line_of(uint64_t p) const noexcept;
  uint64_t column_of(uint64_t p) const noexcept;
  // Where the line holding p begins, past a byte-order mark at the start of the text.
  uint64_t line_begin(uint64_t p) const noexcept;

 private:
  std::string text_;
  std::vector<uint64_t> starts_;  // the offset after each line end, in order
};

// The files that the reports of one file's errors read: each read once through `read`, when first asked
// for, and kept with its lines while the cache lives.
class SourceCache {
 public:
  explicit SourceCache(ReadFile read) : read_(std::move(read)) {}
  const SourceLines& lines(const std::filesystem::path& path);

 private:
  ReadFile read_;
  std::unordered_map<std::string, SourceLines> files_;
};

// What a failure says, the same for the text form and the JSON: where it lies, why, and the macro
// expansions and includes around that place.
struct FailureReport {
  struct Macro {
    std::string name;
    std::filesystem::path file;  // where its body is defined
    uint64_t line = 0;
  };
  std::filesystem::path file;      // the file the failure lies in, or the file named
  std::optional<uint64_t> offset;  // its byte in `file`, when it has a position there
  uint64_t line = 0;               // from 1, with the offset or for a failed include directive; else 0
  uint64_t column = 0;             // from 1, in bytes, with the offset; else 0
  std::string message;
  std::vector<std::string> expected;                   // of a parse failure: what was tried at the place
  std::vector<Macro> expansions;                       // the innermost first
  std::vector<ErrorKind::IncludedFrom> included_from;  // the innermost first
};

// The report of `error`, the failure of the file named `file`.
FailureReport failure_report(const std::filesystem::path& file, const Error& error, const ReadFile& read);
// The same, reading the files through `sources`.
FailureReport failure_report(const std::filesystem::path& file, const Error& error, SourceCache& sources);

// The links of a long include chain that the text form prints: those nearest the failure and those
// where the chain began.
inline constexpr size_t kIncludeLinksInnermost = 3;
inline constexpr size_t kIncludeLinksOutermost = 1;

// What kestle prints for a file that failed: "parse failed: " and the quoted name, then, for a failure
// with a place, "FILE:LINE:COL: message", the location block, one "in expansion of macro NAME defined at
// FILE:LINE" line per expansion and one " included from FILE:LINE" line per include (an include
// directive that failed: " FILE:LINE: message" and the includes around it); a failure without a place
// gives its message in parentheses after the name. Of a chain of more includes than
// kIncludeLinksInnermost + kIncludeLinksOutermost + 1, the innermost and the outermost links are printed,
// with " ... N more includes" between them (the report keeps the whole chain).
std::string failure_text(const std::filesystem::path& file, const Error& error, const ReadFile& read);
// What kestle prints for a file with `errors` (diagnostics of a recovering parse, in order): the first as
// failure_text gives it, each other one as the lines after failure_text's first (its message alone where
// it has no place), then the count line.
// Each file is read once, however many errors lie in it.
std::string failures_text(const std::filesystem::path& file, const std::vector<Error>& errors,
                          const ReadFile& read);
// "1 error", "3 errors", with a line feed.
std::string error_count_line(size_t count);

// The lines that say why an included file failed, for an Error of kind Include: the innermost failure
// (an include file found nowhere, with the name as written and the directories searched; the location
// block of a parse failure; the file and the display text of any other error), then one
// "included from FILE:LINE" line per level, innermost first. `read` gives a file's text, for the
// location block. Nothing for an Error of another kind.
std::string include_failure(const Error& error, const ReadFile& read);
// The line of position p of a text, counted from 1; a line feed, a carriage return, or the two together
// end a line.
uint64_t line_of(std::string_view text, uint64_t p);

// The column of position p of a text, counted in bytes from 1; a byte-order mark at the start is no
// column.
uint64_t column_of(std::string_view text, uint64_t p);

// "expected " and the items joined with ", " and a last " or "; past eight items, the first eight and
// " or N more".
std::string expected_message(const std::vector<std::string>& items);

// What a parse failure says about its position: the tried set, that the nesting went too deep, or that
// the byte there is not UTF-8.
std::string parse_message(const ErrorKind::Parse& parse);

// The path, line and column of p as the location block counts them, ": " and the message, as one line;
// nothing when p lies beyond the end of the text.
std::string message_line(std::string_view path, std::string_view text, uint64_t p, std::string_view message);

}  // namespace ostrel
