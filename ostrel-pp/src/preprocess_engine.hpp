// Internals shared by the engine's walk and macro expansion: the nesting context and the nested calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/preprocess.hpp>

#include "macro_table.hpp"

namespace ostrel::engine {

// The place of a macro use in a source file.
struct UseSite {
  uint64_t begin;
  uint64_t end;
  uint32_t line;
  std::string_view name;  // the macro's name, a view into the text the use stands in
};

// The text the expansions of one preprocessing call may build: the bytes of every text an expansion
// makes or passes on to the expansion around it, counted at each level, and kExpansionEntryCost for each
// expansion. Bounded by a fixed part and a part per byte of source read, so that the work stays
// proportional to the input whatever the macros do.
class ExpansionBudget {
 public:
  // Adds the allowance of a source text of `bytes` bytes.
  void add_source(uint64_t bytes) {
    source_ += bytes;
    limit_ += kExpansionBytesPerSourceByte * bytes;
  }
  // The bytes of source text read.
  uint64_t source() const { return source_; }
  // Counts `bytes` more; false once the total passes the limit.
  bool spend(uint64_t bytes) {
    spent_ += bytes;
    return spent_ <= limit_;
  }
  uint64_t limit() const { return limit_; }

 private:
  uint64_t limit_ = kExpansionBytesPerFile;
  uint64_t spent_ = 0;
  uint64_t source_ = 0;
};

// An expansion in progress, with the ones around it: for the names of a failure's expansions and to tell
// a macro that uses itself at the depth limit.
struct ExpansionFrame {
  std::string_view name;
  std::shared_ptr<const std::filesystem::path> definition_path;  // null for a macro without a body
  uint64_t definition_offset = 0;
  const ExpansionFrame* outer = nullptr;
};

// An included file being read, with the ones around it: to tell a file that includes itself at the
// depth limit.
struct IncludeFrame {
  const std::filesystem::path* file;
  const IncludeFrame* outer = nullptr;
  // With recovery: the include as a failure inside the file names it, to wrap the file's diagnostics in.
  const ErrorKind::Include* at = nullptr;
};

// What a recovering call keeps of the errors it goes past; shared by every nested call.
struct Recovery {
  enum class End : uint8_t { kNo, kFault, kLimit };
  std::vector<Error>* diagnostics;
  size_t limit;  // the most diagnostics kept, 0 for no limit
  // Set once an error ends the work: a bound on the work (kFault, whose error is kept) or one error
  // past the limit (kLimit, whose error is not). The error then goes up to the call as in the strict
  // form, which returns the text made so far.
  End end = End::kNo;
  // The bytes the directive grammar has parsed again after failures: at most kReparseBytesPerFile and
  // kReparseBytesPerSourceByte for each byte of source read, so that the work stays linear in the input
  // without a limit too. Past it, the text after a failure goes with it.
  uint64_t reparsed = 0;
};
inline constexpr uint64_t kReparseBytesPerFile = uint64_t{1} << 20;
inline constexpr uint64_t kReparseBytesPerSourceByte = 32;

class DesignNesting;
struct Expanded;

// A reading of a source file being walked: its number in the text it goes into, and how far its bytes
// are accounted for (copied into the text or recorded as dropped).
struct FileCursor {
  uint32_t source = 0;
  uint64_t at = 0;
};

// What one preprocessing call knows of the calls around it.
struct Context {
  Context(const std::vector<std::filesystem::path>& paths, ExpansionBudget& b, const Options& o)
      : include_paths(&paths), budget(&b), options(&o) {}

  const std::vector<std::filesystem::path>* include_paths;
  ExpansionBudget* budget;                    // shared by every nested call
  const Options* options;                     // what the caller asked for, the same for every nested call
  Recovery* recovery = nullptr;               // set when the caller asked for recovery
  const ExpansionFrame* expansion = nullptr;  // the innermost expansion around this text
  const IncludeFrame* included = nullptr;     // the innermost include around this text
  int include_depth = 0;                      // includes around this text
  int expansion_depth = 0;                    // macro expansions around this text
  // Set while the text is the text of an expansion: the outermost use in the file, which stands for
  // every position of the expansion in errors and origins.
  std::optional<UseSite> use;
  // The text of the file this text is, or whose expansion it is part of: for the places in messages.
  std::string_view file_text;
  bool in_string = false;  // the text is that of a `" string: expansions get no blank after them
  // The text is the `" string's own, not that of an expansion inside it: the string literal `__FILE__
  // gives there is escaped, as those of the expansions are.
  bool string_own = false;
  // Set while the text is a file's (or part of one) that goes into the text of the file around it:
  // its pieces are appended there at once rather than merged in afterwards.
  PreprocessedText* into = nullptr;
  // Set for the text of an expansion: the expansion's own entry, which the walk takes as the first of
  // its expansions (so that the nested ones are not moved once more behind it).
  std::optional<ExpansionEntry>* lead = nullptr;
  // How deep the text given so far stands in design elements, which a `resetall may not stand in; set
  // for a whole file's preprocessing.
  DesignNesting* design = nullptr;
  // Set for a part of a file walked apart from the file's own walk (the text after a macro name): the
  // reading it continues. A file's own walk makes its reading.
  FileCursor* cursor = nullptr;
  // Set for the text of an expansion inside the text of another: the walk appends its text and its
  // entries (by offsets into that text) there at once, rather than giving them back to be copied in,
  // and works on the table of the walk around it in place. Only the walk of that text takes it: a
  // nested call's context is made without it.
  Expanded* sink = nullptr;
};

// The outcome of one text. A file's text keeps its origins (in the context's `into` when it has one,
// text then staying empty); an expansion's only its plain text, since its caller maps the whole
// expansion to the use.
struct Walked {
  // A file's text (empty where it went into the context's `into`); none for an expansion's, which has
  // only its plain text.
  std::unique_ptr<PreprocessedText> text;
  std::string plain;
  MacroTable defines;
  std::vector<ExpansionEntry> plain_expansions;  // the expansions in plain, by offsets into it
};

// Parses `text` with the directive grammar and walks the tree. `defines` is the table to work on; the
// one it leaves is returned, but for a text with a sink, whose walk changes `defines` in place.
Expected<Walked> run(std::string_view text, const std::filesystem::path& path, MacroTable&& defines,
                     const Context& ctx);

// The same for the text of a source file, which a byte-order mark may begin.
Expected<Walked> run_source(std::string_view text, const std::filesystem::path& path, MacroTable defines,
                            const Context& ctx);

// The same for the bytes [begin, end) of `text`, which start on `line`: positions stay those of `text`.
// `defines` is taken where the walk starts (a failure before leaves it to the caller).
Expected<Walked> run_part(std::string_view text, uint64_t begin, uint64_t end, uint32_t line,
                          const std::filesystem::path& path, MacroTable&& defines, const Context& ctx);

// A buffer for the text of an expansion: one that an earlier expansion gave back, emptied, where one is
// kept, so that each expansion does not allocate and grow its text anew; and the giving back of a text
// once it is copied where it goes (a large one is freed rather than kept).
std::string spare_text();
void give_back_text(std::string&& text);
// The same for the list of an expansion's entries.
std::vector<ExpansionEntry> spare_entries();
void give_back_entries(std::vector<ExpansionEntry>&& entries);

// True when `t` holds no backtick and no comment start, not even inside a string: then no directive
// or comment starts anywhere in it, and the directive grammar reads it as one run of plain text.
bool plain_text_only(std::string_view t);

// Reads a file and runs it. A file that cannot be read leaves `defines` as it was.
Expected<Walked> run_file(const std::filesystem::path& path, MacroTable&& defines, const Context& ctx);

struct Expanded {
  std::string text;
  MacroTable defines;
  // This expansion over the whole text, then the ones nested in it, by offsets into text.
  std::vector<ExpansionEntry> expansions;
};

// What the expansion of a macro use reads of it, by views into the text it stands in: from a node of a
// tree parsed from that text, or from a scan of an expansion's text.
struct MacroUse {
  std::string_view name;
  bool has_args = false;                  // an argument list follows the name
  std::vector<std::string_view> actuals;  // the texts of its actual arguments
  uint64_t begin = 0;                     // the backtick
  uint32_t line = 0;                      // the backtick's line
  uint64_t name_end = 0;                  // the end of the name
  uint32_t name_line = 0;                 // the line the name ends on
  uint64_t args_end = 0;                  // the end of the ")" of the list, when there is one
  uint64_t end = 0;                       // the end of the use with the white space it holds

  // Where the use lies: from its backtick to the end of its name or, `with_args`, of its ")", without
  // the white space that follows.
  UseSite site(bool with_args) const {
    return UseSite{begin, has_args && with_args ? args_end : name_end, line, name};
  }
};

// The use that `usage`, a node of a tree parsed from `text`, stands for; its actuals go into `room`, a
// list an earlier use gave back (emptied here), so that each use does not allocate its own.
MacroUse macro_use(const TextMacroUsage& usage, std::string_view text,
                   std::vector<std::string_view> room = {});

// Appends `literal` as it stands inside a string: its quotation marks and backslashes escaped (\" and
// \\), so that the string holds it rather than ending at its first quotation mark.
void append_escaped(std::string_view literal, std::string& out);

// Expands `use`, which stands in the text that `ctx` belongs to. Without `with_args` the use's argument
// list is not bound: it is text of its own after the use. A use that cannot be expanded (a macro not
// defined or without a text, a formal without a value, the depth limit) leaves `defines` as it was.
// `found`, where the caller has it, is what lookup(defines, use.name) gives. With `into`, the text and
// its entries are appended to those of `into` (the entries by offsets into its text), and the result
// holds nothing: the table is changed in place. Where the expansion fails, `into` may hold part of it.
Expected<Expanded> expand(const MacroUse& use, const std::filesystem::path& path, MacroTable&& defines,
                          const Context& ctx, bool with_args = true,
                          const std::optional<const Define*>* found = nullptr, Expanded* into = nullptr);

// The definition `name` has in `defines`, else the predefined macro's of that name. Nothing where the
// name is not defined; a null pointer where it is defined without a definition.
std::optional<const Define*> lookup(const MacroTable& defines, std::string_view name);

// False when `def`, what lookup gives for a use's name, is a macro defined without formal arguments: a
// "(" after such a use is text.
inline bool takes_arguments(std::optional<const Define*> def) {
  return !def || !*def || !(*def)->arguments.empty();
}

// The place of the name a macro directive or use holds, without the white space after it.
Locate name_locate(const TextMacroIdentifier& id);

// Where the strict form fails with `error`, a recovering call keeps it as a diagnostic (wrapped in the
// includes around `ctx`) and gives nothing, so that the caller goes on; it gives `error` back where there
// is no recovery, where the work has ended, or where the diagnostic would pass the limit (which ends it).
std::optional<Error> recover(const Context& ctx, Error error);
// Marks the work of a recovering call as ended by `error`, a bound on the work, and gives it back.
Error ends_work(const Context& ctx, Error error);

// A failure of the preprocessor at `offset` of the text of `ctx` (its outermost use inside an
// expansion), with the reason and, `with_expansions`, the expansions around it (left out where a limit
// of their nesting or size is the reason: the list would be as long as the limit).
ErrorKind::Detail detail_at(const Context& ctx, const std::filesystem::path& path, uint64_t offset,
                            std::string reason, bool with_expansions = true);
// "FILE:LINE:COL" of byte `offset` of a file's `text`.
std::string place_of(const std::filesystem::path& path, std::string_view text, uint64_t offset);
// The failure of passing the expansion budget, at the outermost use around `ctx`, or `outside` when the
// text is a file's.
Error over_budget(const Context& ctx, const std::filesystem::path& path, const UseSite* outside = nullptr);
// The failure of an expansion's text growing past kMaxExpansionBytes, inside the expansion of `ctx`.
Error too_long_expansion(const Context& ctx, const std::filesystem::path& path);
// The failure of a text longer than kMaxTextBytes: `what` and the path name it.
Error too_long_text(const std::filesystem::path& path, const char* what);
// Why a directive's word after a backtick was read as neither that directive nor a macro use (a stray
// `endif, an `ifdef without `endif, a `line without its numbers); nothing for any other word.
std::optional<std::string> misplaced_directive(std::string_view word);

// Restores this thread's keyword-version stack when it goes out of scope.
class VersionStackGuard {
 public:
  VersionStackGuard();
  ~VersionStackGuard();
  VersionStackGuard(const VersionStackGuard&) = delete;
  VersionStackGuard& operator=(const VersionStackGuard&) = delete;

 private:
  std::vector<int> saved_;
};

}  // namespace ostrel::engine
