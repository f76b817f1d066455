// Error and ErrorKind: the library's failure value, its nine kinds and their display and debug texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel {

// The path between double quotes; a double quote, a single quote and a backslash get a backslash before
// them, tab, carriage return and line feed are written \t, \r and \n, other characters that are not
// printable \u{hex}, and bytes that do not form UTF-8 \xHH.
std::string quoted_path(const std::filesystem::path& path);

// A byte position in a source file.
struct SourcePosition {
  std::filesystem::path path;
  uint64_t offset = 0;

  bool operator==(const SourcePosition&) const = default;
};

// "None", or "Some((" with the quoted path, ", ", the offset in decimal and "))".
std::string debug_string(const std::optional<SourcePosition>& position);

// What went wrong, with the values needed to report it. The alternatives keep their order: the
// variant's index is the kind's number.
class ErrorKind {
 public:
  struct Io {
    bool operator==(const Io&) const = default;
  };
  // A file that could not be read, and why, as far as the reason is one a user acts on.
  struct File {
    enum class Why : uint8_t { Other, NotFound, Directory, PermissionDenied };
    std::filesystem::path path;
    Why why = Why::Other;
    bool operator==(const File&) const = default;
  };
  // An included file failed; the Error it wraps says how. Where the directive stands is kept for the
  // report: the file holding it and its line.
  struct Include {
    std::filesystem::path file;  // the file read, or the name as written when it was found nowhere
    std::filesystem::path from;  // the file holding the directive
    uint32_t line = 0;           // the directive's line in `from`
    bool found = true;           // false when no directory held the name
    std::vector<std::filesystem::path> searched;  // the include directories searched, in order
    bool operator==(const Include&) const = default;
  };
  // A macro expansion that a parse failure lies in: the macro's name and where its body is defined.
  struct Expansion {
    std::string name;
    SourcePosition definition;
    bool operator==(const Expansion&) const = default;
  };
  // An include around a position: the file holding the directive and its line.
  struct IncludedFrom {
    std::filesystem::path file;
    uint32_t line = 0;
    bool operator==(const IncludedFrom&) const = default;
  };
  struct Parse {
    Parse() = default;
    Parse(std::optional<SourcePosition> at) : position(std::move(at)) {}  // NOLINT: a position is a Parse

    std::optional<SourcePosition> position;  // absent when the failure cannot be placed in a source file
    // What the grammar tried and refused at the position, as printed (symbols quoted), sorted; empty
    // when the grammar gives no such set (the depth limit, a byte that is not UTF-8).
    std::vector<std::string> expected;
    bool too_deep = false;  // the nesting depth limit stopped the parse at the position
    // The byte at the position begins no UTF-8 character, outside the comments and string literals that
    // may hold such bytes.
    bool not_utf8 = false;
    // The macro expansions the position lies in, the innermost first; the position is the outermost
    // macro use.
    std::vector<Expansion> expansions;
    // The includes the position's file lies in, the innermost first.
    std::vector<IncludedFrom> included_from;
    bool operator==(const Parse&) const = default;
  };
  // Where a failure of the preprocessor lies and why. The position is in a source file: inside an
  // expansion, the outermost macro use in the file, the expansions then named innermost first. The
  // reason is a sentence for the user; empty where a caller made the kind without one.
  struct Detail {
    std::optional<SourcePosition> position;
    std::vector<Expansion> expansions;
    std::string reason;
    bool operator==(const Detail&) const = default;
  };
  // A limit of the preprocessor (text size, nesting, expansion), a directive or comment that cannot be
  // read, a use of a directive's name where the directive cannot stand.
  struct Preprocess {
    Detail detail = {};
    bool operator==(const Preprocess&) const = default;
  };
  // A use of a macro that leaves a formal without a value: `name` is the formal.
  struct DefineArgNotFound {
    std::string name;
    Detail detail = {};
    bool operator==(const DefineArgNotFound&) const = default;
  };
  // A use of a name that the table holds without a definition.
  struct DefineTextNotFound {
    std::string name;
    Detail detail = {};
    bool operator==(const DefineTextNotFound&) const = default;
  };
  // A use of a macro that is not defined.
  struct DefineNotFound {
    std::string name;
    Detail detail = {};
    bool operator==(const DefineNotFound&) const = default;
  };
  // Memory ran out while the file named was preprocessed or parsed; the run's other files go on.
  // `reason`, when not empty, says what could not be had (the address space of the parse stack).
  struct OutOfMemory {
    std::filesystem::path path;
    std::string reason = {};
    bool operator==(const OutOfMemory&) const = default;
  };

  using Value = std::variant<Io, File, Include, Parse, Preprocess, DefineArgNotFound, DefineTextNotFound,
                             DefineNotFound, OutOfMemory>;

  template <class Alternative>
  requires std::is_constructible_v<Value, Alternative&&> ErrorKind(Alternative&& alternative)
      : value_(std::forward<Alternative>(alternative)) {}

  // The kind's number, 0 (Io) to 8 (OutOfMemory).
  size_t index() const noexcept { return value_.index(); }
  template <class Alternative>
  bool is() const noexcept {
    return std::holds_alternative<Alternative>(value_);
  }
  template <class Alternative>
  const Alternative* get_if() const noexcept {
    return std::get_if<Alternative>(&value_);
  }
  const Value& value() const noexcept { return value_; }

  // The detail of a failure of the preprocessor (Preprocess and the three Define kinds), else nothing.
  const Detail* detail() const noexcept;

  bool operator==(const ErrorKind&) const = default;

 private:
  Value value_;
};

// The display text of a kind: "IO error", "File error: " and the quoted path, and so on. A preprocessor
// failure with a reason adds it: "Preprocess error: " and the reason, "Define text not found: NAME (" and
// the reason and ")".
std::string to_string(const ErrorKind& kind);
std::ostream& operator<<(std::ostream& out, const ErrorKind& kind);

// The call stack as raw return addresses, taken when an Error without a cause is made. Symbols are
// looked up only when the text form is asked for, so taking one stays cheap.
class Backtrace {
 public:
  Backtrace() = default;
  static Backtrace capture();

  bool empty() const noexcept { return frames_.empty(); }
  const std::vector<void*>& frames() const noexcept { return frames_; }
  // "Backtrace [", one line per frame, "]".
  std::string to_string() const;

 private:
  std::vector<void*> frames_;
};

// The library's failure value: a kind and either the lower failure it was made from (a system error,
// or the Error of an included file) or, when there is none, the backtrace of where it was made.
class Error {
 public:
  // A kind alone: no cause, the backtrace is taken now.
  Error(ErrorKind kind);
  // A kind wrapping the lower failure it comes from.
  Error(ErrorKind kind, std::error_code cause);
  Error(ErrorKind kind, Error cause);
  // A kind with a backtrace taken earlier.
  Error(ErrorKind kind, Backtrace backtrace);
  // A failed read or other system failure: kind Io, the system error as its cause.
  explicit Error(std::error_code io_error);

  Error(const Error& other);
  Error(Error&&) noexcept = default;
  Error& operator=(const Error& other);
  Error& operator=(Error&&) noexcept = default;
  ~Error() = default;

  const ErrorKind& kind() const noexcept { return inner_.kind; }
  bool has_cause() const noexcept { return !std::holds_alternative<Backtrace>(inner_.cause); }
  // The system error this Error was made from, if that is its cause.
  const std::error_code* system_cause() const noexcept { return std::get_if<std::error_code>(&inner_.cause); }
  // The Error this one wraps (for Include: the included file's), if that is its cause.
  const Error* error_cause() const noexcept;
  // The backtrace taken when this Error was made, or when it has a cause, the cause's; nothing when the
  // chain ends in a system error.
  const Backtrace* backtrace() const noexcept;

 private:
  struct Inner {
    ErrorKind kind;
    std::variant<Backtrace, std::error_code, std::unique_ptr<Error>> cause;
  };
  Inner inner_;
};

// The display text of the kind; the cause is not part of it.
std::string to_string(const Error& error);
std::ostream& operator<<(std::ostream& out, const Error& error);
// "Error { inner: ", the debug form of the cause (or of the backtrace), two line feeds, the display text
// of the kind, " }".
std::string debug_string(const Error& error);

}  // namespace ostrel
