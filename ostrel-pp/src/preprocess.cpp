// The preprocessing engine: reading source files, the walk over the directive tree, includes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <ostrel/nodes.hpp>
#include <ostrel/preprocess.hpp>

#include "framework/keywords.hpp"
#include "framework/memo.hpp"
#include "framework/tokens.hpp"
#include "framework/top.hpp"
#include "general/directive_scans.hpp"
#include "preprocess_engine.hpp"
#include "rules.hpp"

namespace ostrel {
namespace engine {
namespace {

namespace fs = std::filesystem;

std::error_code errno_code(int e) { return std::error_code(e, std::system_category()); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The whole content of a file, of whatever kind, up to its end (a character device such as the null
// device gives the empty text). Opened without blocking, so that opening a pipe without a writer does
// not wait; reading it then ends at once. A text longer than kMaxTextBytes cannot be preprocessed: a
// regular file that long is refused by its size before anything is read, and of a pipe or a device
// (whose size only its end tells) at most one byte more is read; either sets `too_long` and gives no text.
Expected<std::string> read_source(const fs::path& path, bool& too_long) {
  const auto file_error = [&](int e) {
    using Why = ErrorKind::File::Why;
    const Why why = e == ENOENT || e == ENOTDIR ? Why::NotFound
                    : e == EISDIR               ? Why::Directory
                    : e == EACCES || e == EPERM ? Why::PermissionDenied
                                                : Why::Other;
    return Error(ErrorKind::File{path, why}, errno_code(e));
  };
  // The system would take the name only up to a NUL and open another file than the one named.
  if (path.native().find('\0') != std::string::npos) return file_error(EINVAL);
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return file_error(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return file_error(errno);
  if (S_ISDIR(st.st_mode)) return file_error(EISDIR);
  too_long = S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kMaxTextBytes;
  if (too_long) return std::string();
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

  std::string content;
  if (S_ISREG(st.st_mode) && st.st_size > 0) content.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const size_t room = kMaxTextBytes + 1 - content.size();
    const ssize_t n = ::read(fd.get(), buf, std::min(sizeof buf, room));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error(errno_code(errno));
    }
    content.append(buf, static_cast<size_t>(n));
    if (content.size() > kMaxTextBytes) {
      too_long = true;
      return std::string();
    }
  }
  // Bytes that are not UTF-8 are kept: comments and string literals may hold them, and the parse
  // refuses them elsewhere.
  return content;
}

// A file an include can read: anything that exists but a directory.
bool readable_file(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool directory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The file an include names: the name itself when it is absolute or a file relative to the current
// directory, else the first include directory holding it; nothing when none does, nor for a directory.
std::optional<fs::path> find_include(const fs::path& name, const std::vector<fs::path>& include_paths) {
  if (name.is_absolute()) return directory(name) ? std::nullopt : std::optional<fs::path>(name);
  if (readable_file(name)) return name;
  for (const fs::path& dir : include_paths) {
    fs::path candidate = dir / name;
    if (readable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

// The line of the first leaf under `node`.
uint32_t first_line(RefNode node) {
  Iter it(node);
  while (Opt<RefNode> n = it.next()) {
    if (const Locate* l = n->get_if<Locate>()) return l->line;
  }
  return 0;
}

// The offset of the first leaf under `node`, where its text begins.
uint64_t begin_of(RefNode node) {
  Iter it(node);
  while (Opt<RefNode> n = it.next()) {
    if (const Locate* l = n->get_if<Locate>()) return l->offset;
  }
  return 0;
}

std::string_view trim_blanks(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

std::string_view strip(std::string_view s, char lead, char trail) {
  while (!s.empty() && s.front() == lead) s.remove_prefix(1);
  while (!s.empty() && s.back() == trail) s.remove_suffix(1);
  return s;
}

// The end of the last leaf under `node`: its leaves are adjacent, so this is where its text ends.
uint64_t end_of(RefNode node) {
  uint64_t end = 0;
  Iter it(node);
  while (Opt<RefNode> n = it.next()) {
    if (const Locate* l = n->get_if<Locate>()) end = l->offset + l->len;
  }
  return end;
}

// The place of a piece of white space that is a run of blanks or a comment, read off its node; null for
// the others (a directive, skipped text), whose place takes a walk.
const Locate* piece_locate(const WhiteSpace& w) {
  if (const Locate* l = w.get_if<WhiteSpace::Space>()) return l;
  if (const ostrel::Comment* c = w.get_if<WhiteSpace::Comment>()) return &c->loc;
  return nullptr;
}

// The end of a token record with the white space it holds: end_of without a walk of the node where its
// last piece is a run of blanks or a comment.
template <class Token>
uint64_t token_end(const Token& t) {
  if (t.ws.empty()) return t.loc.offset + t.loc.len;
  const WhiteSpace& last = t.ws.back();
  const Locate* l = piece_locate(last);
  return l ? l->offset + l->len : end_of(RefNode(last));
}

// A path as a string literal: a backslash before each backslash and double quote, and the control
// characters that would end or break the literal escaped.
std::string string_literal(const fs::path& p) {
  std::string out = "\"";
  for (const char c : p.string()) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

// The first conditional directive of `text` that has no partner: an `else, `elsif or `endif outside
// any `ifdef or `ifndef, or else the last `ifdef or `ifndef left open at the end; its offset and why.
// Comments, string literals and definitions (whose bodies may hold directives of their own) are
// passed over. With `left_open`, where the imbalance is one left open, every one left open, in order.
std::optional<std::pair<uint64_t, std::string>> conditional_imbalance(
    std::string_view text, std::vector<std::pair<uint64_t, std::string_view>>* left_open = nullptr) {
  std::vector<std::pair<uint64_t, std::string_view>> open;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      i = std::min(text.find('\n', i), n);
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const size_t close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? n : close + 2;
    } else if (c == '"') {
      for (++i; i < n && text[i] != '"' && text[i] != '\n'; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
    } else if (c == '`') {
      size_t e = i + 1;
      while (e < n && parser::is_identifier_char(static_cast<unsigned char>(text[e]))) ++e;
      const std::string_view word = text.substr(i + 1, e - i - 1);
      if (word == "define") {
        // To the end of its last continued line.
        for (e = text.find('\n', e); e != std::string_view::npos && e > 0 && text[e - 1] == '\\';) {
          e = text.find('\n', e + 1);
        }
        if (e == std::string_view::npos) e = n;
      } else if (word == "ifdef" || word == "ifndef") {
        open.emplace_back(i, word);
      } else if (word == "else" || word == "elsif" || word == "endif") {
        if (open.empty()) return std::pair{uint64_t(i), *misplaced_directive(word)};
        if (word == "endif") open.pop_back();
      }
      i = e;
    } else {
      ++i;
    }
  }
  if (open.empty()) return std::nullopt;
  if (left_open) *left_open = open;
  return std::pair{uint64_t(open.back().first), *misplaced_directive(open.back().second)};
}

// Why the directive grammar refused the text at `p` (where its furthest refusal lies).
std::string unreadable(std::string_view text, uint64_t p) {
  const std::string_view at = text.substr(std::min<uint64_t>(p, text.size()));
  if (at.starts_with("/*")) return "unterminated block comment";
  if (at.starts_with("`")) {
    size_t e = 1;
    while (e < at.size() && parser::is_identifier_char(static_cast<unsigned char>(at[e]))) ++e;
    const std::string_view word = at.substr(1, e - 1);
    if (word.empty() || !parser::is_word_start(word[0]))
      return "a backtick without a directive or macro name";
    if (std::optional<std::string> why = misplaced_directive(word)) return *why;
    return "`" + std::string(word) + " is neither a directive nor a macro use that can stand here";
  }
  return "the preprocessor cannot read the text here";
}

// The first line end among the bytes [from, end) of text (a line feed, or a carriage return without
// one after it: of the two together the line feed counts), or end when there is none. By memchr: the
// walk of a skipped group runs it for every line, for the line feeds the group leaves.
uint64_t next_line_end(std::string_view text, uint64_t from, uint64_t end) {
  if (from >= end) return end;
  const char* base = text.data();
  const void* lf = std::memchr(base + from, '\n', end - from);
  const uint64_t lf_at = lf ? uint64_t(static_cast<const char*>(lf) - base) : end;
  // A carriage return before that line feed ends a line unless a line feed follows it, which can only be
  // that one (or one past end).
  const void* cr = std::memchr(base + from, '\r', lf_at - from);
  if (!cr) return lf_at;
  const uint64_t cr_at = uint64_t(static_cast<const char*>(cr) - base);
  return parser::ends_line_at(text, cr_at) ? cr_at : lf_at;
}

// The end of the line of `text` that `from` lies on, with the lines it continues (a backslash before the
// line end), in text that ends at `end`: where a directive that starts at `from` ends, its line end
// excluded.
uint64_t directive_end(std::string_view text, uint64_t from, uint64_t end) {
  uint64_t e = next_line_end(text, from, end);
  while (e < end) {
    const uint64_t before = e > from && text[e] == '\n' && text[e - 1] == '\r' ? e - 1 : e;
    if (before == from || text[before - 1] != '\\') break;
    e = next_line_end(text, e + 1, end);
  }
  return e;
}

// The bytes of the directive the parse of [begin, end) failed in at `at`: from its backtick (the last one
// on the line before `at`, or `at` where there is none) to the end of its line or lines. A block
// comment that is not closed runs to the end.
Range failed_directive(std::string_view text, uint64_t begin, uint64_t end, uint64_t at) {
  at = std::min(at, end);
  if (text.substr(at, std::min<uint64_t>(2, end - at)) == "/*") return Range(at, end);
  uint64_t from = at;
  for (uint64_t p = at + (at < end && text[at] == '`' ? 1 : 0); p > begin; --p) {
    const char c = text[p - 1];
    if (c == '\n' || c == '\r') break;
    if (c == '`') {
      from = p - 1;
      break;
    }
  }
  return Range(from, directive_end(text, from, end));
}

// Blanks the bytes of `drop` in `text` but its line ends, so the lines stay; false when none changed.
bool blank(std::string& text, Range drop) {
  bool changed = false;
  for (uint64_t p = drop.begin(); p < drop.end(); ++p) {
    char& c = text[p];
    if (c != ' ' && c != '\n' && c != '\r') {
      c = ' ';
      changed = true;
    }
  }
  return changed;
}

}  // namespace

// How deep a text stands in design elements (module ... endmodule and the other six kinds), read word by
// word from where the last reading stopped; it is read only where a `resetall asks, so a text without
// one costs nothing. A word that begins a design element counts where an element can begin: at the
// start, after ";", an attribute, an end word or its label. So "extern module", "virtual interface", a
// generic interface port and "interface class" open nothing.
class DesignNesting {
 public:
  // The text the walk gives, which only grows.
  const PreprocessedText* text = nullptr;

  // The depth at the end of the text, then of `more` after it (more is not kept).
  int depth(std::string_view more) {
    if (text) read(text->text());
    if (more.empty()) return depth_;
    DesignNesting after = *this;
    after.pos_ = 0;
    after.read(more);
    return after.depth_;
  }

 private:
  enum class Last { kBoundary, kEndWord, kEndColon, kOther };

  static bool begins(std::string_view w) {
    static constexpr std::string_view kWords[] = {"module",  "macromodule", "interface", "program",
                                                  "package", "primitive",   "config",    "checker"};
    return parser::is_one_of(w, kWords);
  }
  static bool ends(std::string_view w) {
    static constexpr std::string_view kWords[] = {"endmodule",    "endinterface", "endprogram", "endpackage",
                                                  "endprimitive", "endconfig",    "endchecker"};
    return parser::is_one_of(w, kWords);
  }

  // The word after the white space at p in t, empty where none stands.
  static std::string_view next_word(std::string_view t, size_t p) {
    while (p < t.size() && parser::is_blank(t[p])) ++p;
    size_t e = p;
    while (e < t.size() && parser::is_identifier_char(static_cast<unsigned char>(t[e]))) ++e;
    return t.substr(p, e - p);
  }

  void read(std::string_view t) {
    size_t p = pos_;
    while (p < t.size()) {
      const char c = t[p];
      if (parser::is_blank(c)) {
        ++p;
      } else if (parser::is_word_start(c) || (c >= '0' && c <= '9')) {
        size_t e = p + 1;
        while (e < t.size() && parser::is_identifier_char(static_cast<unsigned char>(t[e]))) ++e;
        word(t.substr(p, e - p), t, e);
        p = e;
      } else if (c == '\\') {
        // An escaped name runs to white space.
        while (p < t.size() && !parser::is_blank(t[p])) ++p;
        last_ = Last::kOther;
      } else if (c == '"') {
        for (++p; p < t.size() && t[p] != '"' && t[p] != '\n'; p += t[p] == '\\' ? 2 : 1) {
        }
        ++p;
        last_ = Last::kOther;
      } else if (c == '`') {
        // A keyword-version directive, the one kind the text holds, stands between items unseen.
        size_t e = p + 1;
        while (e < t.size() && parser::is_identifier_char(static_cast<unsigned char>(t[e]))) ++e;
        if (t.substr(p + 1, e - p - 1) == "begin_keywords") {
          const size_t q = t.find('"', e);
          const size_t close = q == std::string_view::npos ? q : t.find('"', q + 1);
          e = close == std::string_view::npos ? t.size() : close + 1;
        }
        p = e;
      } else {
        if (c == ';' || (c == ')' && p > 0 && t[p - 1] == '*')) {
          last_ = Last::kBoundary;
        } else if (c == ':' && last_ == Last::kEndWord) {
          last_ = Last::kEndColon;
        } else {
          last_ = Last::kOther;
        }
        ++p;
      }
    }
    pos_ = std::max(p, t.size());
  }

  void word(std::string_view w, std::string_view t, size_t end) {
    const bool keyword = parser::is_keyword(w);
    if (keyword && ends(w)) {
      depth_ = std::max(depth_ - 1, 0);
      last_ = Last::kEndWord;
      return;
    }
    const bool at_boundary = last_ == Last::kBoundary || last_ == Last::kEndWord;
    if (keyword && begins(w) && at_boundary && !(w == "interface" && next_word(t, end) == "class")) ++depth_;
    last_ = last_ == Last::kEndColon ? Last::kBoundary : Last::kOther;
  }

  size_t pos_ = 0;
  int depth_ = 0;
  Last last_ = Last::kBoundary;
};

namespace {

// Where a token of a directive ends (`token`) and where the white space it holds ends (`end`).
struct TokenEnds {
  uint64_t token;
  uint64_t end;
};

// One piece of an expansion's text as the walk acts on it: a run of plain text, a macro use, or a block
// comment that holds no line end (white space between the words around it).
struct Scanned {
  uint64_t begin = 0;
  uint64_t end = 0;
  bool is_use = false;
  MacroUse use;
  bool comment = false;
};

// The pieces of one expansion's text. The lists are kept for the texts read after it, each piece with
// the room of its actuals: an expansion allocates nothing for its pieces once a few have been read.
class ScanList {
 public:
  // A piece at the end of the list, its use cleared.
  Scanned& add(uint64_t begin, uint64_t end, bool is_use = false, bool comment = false) {
    if (size_ == items_.size()) items_.emplace_back();
    Scanned& s = items_[size_++];
    s.begin = begin;
    s.end = end;
    s.is_use = is_use;
    s.comment = comment;
    s.use.has_args = false;
    s.use.actuals.clear();
    s.use.args_end = 0;
    s.use.end = 0;
    return s;
  }
  size_t size() const { return size_; }
  Scanned* begin() { return items_.data(); }
  Scanned* end() { return items_.data() + size_; }

  // A list of this thread's that no walk is using, empty, for as long as the lease lives: walks nest
  // (a use inside an expansion is expanded while the pieces around it wait), each taking its own.
  class Lease {
   public:
    Lease() : lists_(pool()) {
      if (lists_.used == lists_.lists.size()) lists_.lists.push_back(std::make_unique<ScanList>());
      list_ = lists_.lists[lists_.used++].get();
      list_->size_ = 0;
    }
    ~Lease() { --lists_.used; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ScanList& operator*() const { return *list_; }

   private:
    struct Pool {
      std::vector<std::unique_ptr<ScanList>> lists;
      size_t used = 0;
    };
    static Pool& pool() {
      thread_local Pool p;
      return p;
    }
    Pool& lists_;
    ScanList* list_;
  };

 private:
  std::vector<Scanned> items_;
  size_t size_ = 0;
};

// The end of the white space a token of a directive holds from `p` on, in text that ends at `end`: blanks,
// one-line comments (up to their line end) and block comments. Nothing when a block comment is not
// closed, which the directive grammar handles in its own way.
std::optional<uint64_t> skip_white_space(std::string_view text, uint64_t p, uint64_t end) {
  while (p < end) {
    const char c = text[p];
    if (parser::is_blank(c)) {
      ++p;
    } else if (c == '/' && p + 1 < end && text[p + 1] == '/') {
      p += parser::line_comment_length(text.substr(p, end - p));
    } else if (c == '/' && p + 1 < end && text[p + 1] == '*') {
      const size_t close = text.substr(0, end).find("*/", p + 2);
      if (close == std::string_view::npos) return std::nullopt;
      p = close + 2;
    } else {
      break;
    }
  }
  return p;
}

// Reads the macro use whose backtick stands at `p` the way the directive grammar reads it, where it has
// one of the shapes that read decides without trying alternatives: a word touching the backtick that is
// neither a directive word nor a reserved word (the directive forms then leave the macro use alone),
// followed by a closed argument list touching the name, or by no "(" at all, even after white space
// (which the name would otherwise hold). Returns the end of the use, or nothing for every other shape.
std::optional<uint64_t> scan_use(std::string_view text, uint64_t p, uint64_t end, uint32_t line,
                                 MacroUse& u) {
  if (p + 1 >= end || !parser::is_word_start(text[p + 1])) return std::nullopt;
  uint64_t e = p + 2;
  while (e < end && parser::is_identifier_char(static_cast<unsigned char>(text[e]))) ++e;
  const std::string_view word = text.substr(p + 1, e - p - 1);
  // Directive words and reserved words are written in lower case (or begin with "_"): a name that begins
  // with a capital, as most macros' do, is neither.
  const bool capital = word[0] >= 'A' && word[0] <= 'Z';
  if (!capital && (parser::directive_word(word) || parser::reserved_directive_name(word)))
    return std::nullopt;
  u.name = word;
  u.begin = p;
  u.line = line;
  u.name_end = e;
  u.name_line = line;
  if (e < end && text[e] == '(') {
    // "(" and each "," hold the white space after them; the actuals are the argument texts between.
    std::optional<uint64_t> q = skip_white_space(text, e + 1, end);
    u.actuals.reserve(4);  // macros have few formals: one allocation
    while (q) {
      const uint64_t n = parser::argument_length(text.substr(*q, end - *q));
      u.actuals.push_back(text.substr(*q, n));
      const uint64_t at = *q + n;
      if (at < end && text[at] == ',') {
        q = skip_white_space(text, at + 1, end);
      } else if (at < end && text[at] == ')') {
        u.has_args = true;
        u.args_end = at + 1;
        q = skip_white_space(text, at + 1, end);
        if (q) u.end = *q;
        return q;
      } else {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }
  if (e < end && (parser::is_blank(text[e]) || text[e] == '/')) {
    const std::optional<uint64_t> q = skip_white_space(text, e, end);
    if (!q || (*q < end && text[*q] == '(')) return std::nullopt;
  }
  u.end = e;
  return e;
}

// The pieces of the bytes [begin, end) of an expansion's text, which the directive grammar would read as
// runs of plain text, comments (which the walk drops but for their line feeds) and macro uses only, each
// of a shape scan_use reads. False at the first other thing: then the grammar reads the text. Every position
// of an expansion stands for its use, so the pieces' lines are the first line throughout.
bool scan_expansion(std::string_view text, uint64_t begin, uint64_t end, uint32_t line, bool in_string,
                    ScanList& pieces) {
  uint64_t p = begin;
  while (p < end) {
    const std::string_view rest = text.substr(p, end - p);
    if (rest.starts_with("//")) {
      p += parser::line_comment_length(rest);
    } else if (rest.starts_with("/*")) {
      const size_t close = rest.find("*/", 2);
      if (close == std::string_view::npos) return false;
      // The comment goes; its line ends stay, each a piece of its own, or it separates the words around
      // it (nothing of it inside a `" string).
      if (!in_string) {
        const size_t before = pieces.size();
        for (uint64_t lf = next_line_end(text, p, p + close); lf < p + close;
             lf = next_line_end(text, lf + 1, p + close)) {
          pieces.add(lf, lf + 1);
        }
        if (pieces.size() == before) pieces.add(p, p + close + 2, false, true);
      }
      p += close + 2;
    } else if (rest[0] != '`') {
      const uint64_t n = parser::plain_text_length(rest);
      pieces.add(p, p + n);
      p += n;
    } else {
      Scanned& piece = pieces.add(p, p, true);
      const std::optional<uint64_t> e = scan_use(text, p, end, line, piece.use);
      if (!e) return false;
      piece.end = *e;
      p = *e;
    }
  }
  return true;
}

// A file's text cut as the directive grammar cuts it: runs of plain text, comments, macro uses of the
// shapes scan_use reads and conditionals of the usual shape (their groups cut alike) are read here;
// every other source description (a definition, an include) is parsed by the grammar's own rule, at its
// place in the whole text. So the macro uses of a file cost no parse and build no tree.
struct FileSplit {
  // A piece by its bytes [begin, end), a text being shorter than 4 GiB. The runs of plain text are not
  // kept: each one is the bytes between two pieces of a group (or between a piece and the group's
  // start or end), since a run ends only where something else starts.
  struct Piece {
    enum class Kind : uint8_t { kComment, kUse, kParsed, kConditional };
    uint32_t begin;
    uint32_t end;
    // Of a use the line of its backtick, of a parsed description its place in `parsed`, of a
    // conditional its place in `conditionals`.
    uint32_t detail;
    uint32_t name_end;  // of a use: the end of its name, of its ")" (0 without a list), its actuals
    uint32_t args_end;
    uint32_t first;  // in `actuals`, `count` of them
    uint16_t count;
    Kind kind;
  };
  // A group of a conditional: its directive's line, from its backtick to the white space its last token
  // (the name, or the `else) holds, then its items, the pieces [first, last), up to the next directive.
  struct Branch {
    uint32_t backtick;
    uint32_t name_begin;  // none for the else group
    uint32_t name_end;
    uint32_t head_token;
    uint32_t head_end;
    uint32_t end;
    uint32_t first;
    uint32_t last;
  };
  // An `ifdef or `ifndef with its groups (`branches` from `first_branch`, the else group last where
  // there is one) and its `endif, whose word and the white space it holds end it. Its pieces end at
  // `after`.
  struct Conditional {
    bool negate;
    bool has_else;
    uint32_t first_branch;
    uint32_t branches;
    uint32_t end_backtick;
    uint32_t endif_end;
    uint32_t after;
  };
  std::vector<Piece> pieces;
  std::vector<std::pair<uint32_t, uint32_t>> actuals;  // each by its offset and length
  std::vector<SourceDescription> parsed;
  std::vector<Branch> branches;
  std::vector<Conditional> conditionals;

  // The use that `piece` holds, read into `u` (its list of actuals reused).
  void read_use(std::string_view text, const Piece& piece, MacroUse& u) const {
    u.name = text.substr(piece.begin + 1, piece.name_end - piece.begin - 1);
    u.has_args = piece.args_end != 0;
    u.actuals.clear();
    for (uint32_t k = piece.first; k < piece.first + piece.count; ++k) {
      u.actuals.push_back(text.substr(actuals[k].first, actuals[k].second));
    }
    u.begin = piece.begin;
    u.line = u.name_line = piece.detail;
    u.name_end = piece.name_end;
    u.args_end = piece.args_end;
    u.end = piece.end;
  }
};

// True when a backtick and `word` stand at `p`, the word not running on into a name: the directive
// grammar's test for the end of a group.
bool at_directive_word(std::string_view text, uint64_t p, std::string_view word) {
  const std::string_view t = text.substr(p);
  if (t.size() <= word.size() || t[0] != '`' || t.substr(1, word.size()) != word) return false;
  return t.size() == word.size() + 1 ||
         !parser::is_identifier_char(static_cast<unsigned char>(t[word.size() + 1]));
}

// Cuts a file's text into a FileSplit, as one parse of the whole text by the directive grammar would.
class Cutter {
 public:
  Cutter(std::string_view text, uint64_t end, uint32_t line, FileSplit& out)
      : text_(text), end_(end), line_(line), out_(out) {}

  // Cuts the bytes from `begin` to the end; false where the grammar refuses a source description.
  bool cut(uint64_t begin) {
    // The keyword versions a description meets act on the ones after it, as in one parse of the text.
    VersionStackGuard versions;
    parser::ParserState& st = parser::parser_state();
    parser::reset_memo(st);
    st.furthest.start();
    counted_ = begin;
    const std::optional<uint64_t> e = items(begin, Group::kTop, 0);
    return e && *e == end_;
  }

 private:
  enum class Group : uint8_t { kTop, kBranch, kElse };
  // Conditionals nested deeper are parsed by the grammar, which bounds the depth of its own reading.
  static constexpr int kMostNested = 32;
  using Kind = FileSplit::Piece::Kind;

  // The line of byte `at`, counted on from the last place asked for.
  uint32_t line_at(uint64_t at) {
    line_ += parser::count_lines(text_.substr(counted_, at - counted_));
    counted_ = at;
    return line_;
  }

  FileSplit::Piece& add(Kind kind, uint64_t from, uint64_t to, uint32_t detail = 0) {
    return out_.pieces.emplace_back(FileSplit::Piece{uint32_t(from), uint32_t(to), detail, 0, 0, 0, 0, kind});
  }

  // The items of a group from `p` to where it ends: the end of the text at the top, an `elsif, `else or
  // `endif in an ifdef, ifndef or elsif group, an `endif in an else group. Nothing where the grammar
  // refuses an item.
  std::optional<uint64_t> items(uint64_t p, Group group, int depth) {
    while (p < end_) {
      const std::string_view rest = text_.substr(p, end_ - p);
      if (rest.starts_with("//")) {
        const uint64_t n = parser::line_comment_length(rest);
        add(Kind::kComment, p, p + n);
        p += n;
      } else if (rest.starts_with("/*")) {
        const size_t close = rest.find("*/", 2);
        if (close == std::string_view::npos) return std::nullopt;
        add(Kind::kComment, p, p + close + 2);
        p += close + 2;
      } else if (rest[0] != '`') {
        p += parser::plain_text_length(rest);
      } else if (group != Group::kTop &&
                 (at_directive_word(text_, p, "endif") ||
                  (group == Group::kBranch &&
                   (at_directive_word(text_, p, "elsif") || at_directive_word(text_, p, "else"))))) {
        return p;
      } else if (std::optional<uint64_t> e = use_or_conditional(p, depth)) {
        p = *e;
      } else {
        parser::PResult<SourceDescription> r =
            parser::source_description(parser::Span{rest, uint32_t(p), line_at(p), {}});
        if (!r.ok() || r.rest().offset == p) return std::nullopt;
        add(Kind::kParsed, p, r.rest().offset, uint32_t(out_.parsed.size()));
        p = r.rest().offset;
        counted_ = p;
        line_ = r.rest().line;
        out_.parsed.push_back(r.take_node());
      }
    }
    if (group != Group::kTop) return std::nullopt;
    return p;
  }

  // The macro use or conditional at the backtick at `p`, where it has a shape read here: its end.
  std::optional<uint64_t> use_or_conditional(uint64_t p, int depth) {
    const bool ifdef = at_directive_word(text_, p, "ifdef");
    if (ifdef || at_directive_word(text_, p, "ifndef")) {
      // What a conditional that is not read here added goes; the grammar parses it instead.
      const size_t pieces = out_.pieces.size(), actuals = out_.actuals.size(), parsed = out_.parsed.size();
      const size_t branches = out_.branches.size(), conditionals = out_.conditionals.size();
      const uint64_t counted = counted_;
      const uint32_t line = line_;
      if (depth < kMostNested) {
        if (std::optional<uint64_t> e = conditional(p, ifdef ? 6 : 7, !ifdef, depth)) return e;
      }
      out_.pieces.resize(pieces);
      out_.actuals.resize(actuals);
      out_.parsed.erase(out_.parsed.begin() + std::ptrdiff_t(parsed), out_.parsed.end());
      out_.branches.resize(branches);
      out_.conditionals.resize(conditionals);
      counted_ = counted;
      line_ = line;
      return std::nullopt;
    }
    use_.has_args = false;
    use_.actuals.clear();
    use_.args_end = 0;
    const uint32_t at_line = line_at(p);
    const std::optional<uint64_t> e = scan_use(text_, p, end_, at_line, use_);
    if (!e || use_.actuals.size() > UINT16_MAX) return std::nullopt;
    FileSplit::Piece& piece = add(Kind::kUse, p, *e, at_line);
    piece.name_end = uint32_t(use_.name_end);
    piece.args_end = uint32_t(use_.args_end);
    piece.first = uint32_t(out_.actuals.size());
    piece.count = uint16_t(use_.actuals.size());
    for (const std::string_view a : use_.actuals) {
      out_.actuals.emplace_back(uint32_t(a.data() - text_.data()), uint32_t(a.size()));
    }
    return e;
  }

  // The white space a token of a directive holds from `p` on; nothing for a block comment not closed.
  std::optional<uint64_t> white_space(uint64_t p) const { return skip_white_space(text_, p, end_); }

  // The name a conditional's line holds from `p` on, a simple one: its end.
  std::optional<uint64_t> name(uint64_t p) const {
    if (p >= end_ || !parser::is_word_start(text_[p])) return std::nullopt;
    uint64_t e = p + 1;
    while (e < end_ && parser::is_identifier_char(static_cast<unsigned char>(text_[e]))) ++e;
    if (parser::reserved_directive_name(text_.substr(p, e - p))) return std::nullopt;
    return e;
  }

  // One group from its directive's backtick at `p`, whose word is `word_size` bytes long (with its
  // backtick), with a name after it unless it is the else group, into `b`: its end, or nothing.
  std::optional<uint64_t> branch(uint64_t p, size_t word_size, bool named, Group group, int depth,
                                 FileSplit::Branch& b) {
    b = FileSplit::Branch{uint32_t(p), 0, 0, uint32_t(p + word_size), 0, 0, 0, 0};
    std::optional<uint64_t> at = white_space(p + word_size);
    if (!at) return std::nullopt;
    if (named) {
      const std::optional<uint64_t> e = name(*at);
      if (!e) return std::nullopt;
      b.name_begin = uint32_t(*at);
      b.name_end = b.head_token = uint32_t(*e);
      at = white_space(*e);
      if (!at) return std::nullopt;
    }
    b.head_end = uint32_t(*at);
    b.first = uint32_t(out_.pieces.size());
    const std::optional<uint64_t> e = items(*at, group, depth + 1);
    if (!e) return std::nullopt;
    b.end = uint32_t(*e);
    b.last = uint32_t(out_.pieces.size());
    return e;
  }

  // The conditional at `p`, its word `word_size` bytes long with its backtick: its end.
  std::optional<uint64_t> conditional(uint64_t p, size_t word_size, bool negate, int depth) {
    const size_t k = out_.conditionals.size();
    const size_t piece = out_.pieces.size();
    add(Kind::kConditional, p, p, uint32_t(k));
    out_.conditionals.emplace_back();
    // Its groups' branches go into the list together once all are read, after those of the
    // conditionals nested in them.
    std::vector<FileSplit::Branch> own(1);
    std::optional<uint64_t> at = branch(p, word_size, true, Group::kBranch, depth, own.back());
    while (at && at_directive_word(text_, *at, "elsif")) {
      at = branch(*at, 6, true, Group::kBranch, depth, own.emplace_back());
    }
    const bool has_else = at && at_directive_word(text_, *at, "else");
    if (has_else) at = branch(*at, 5, false, Group::kElse, depth, own.emplace_back());
    if (!at || !at_directive_word(text_, *at, "endif")) return std::nullopt;
    const std::optional<uint64_t> e = white_space(*at + 6);
    if (!e) return std::nullopt;
    out_.conditionals[k] = FileSplit::Conditional{
        negate,        has_else,     uint32_t(out_.branches.size()), uint32_t(own.size()),
        uint32_t(*at), uint32_t(*e), uint32_t(out_.pieces.size())};
    out_.branches.insert(out_.branches.end(), own.begin(), own.end());
    out_.pieces[piece].end = uint32_t(*e);
    return e;
  }

  std::string_view text_;
  const uint64_t end_;
  uint32_t line_;
  uint64_t counted_ = 0;
  FileSplit& out_;
  MacroUse use_;
};

// Cuts the bytes [begin, end) of a file's text, which start on `line`, into `out`. False where the
// grammar refuses a source description: the parse of the whole text then names the failure.
bool split_file(std::string_view text, uint64_t begin, uint64_t end, uint32_t line, FileSplit& out) {
  return Cutter(text, end, line, out).cut(begin);
}

#ifdef OSTREL_CHECK_FAST
// Stops where a FileSplit differs from the tree of one parse of the whole text: the same descriptions,
// of the same kinds and places, each use read alike, each conditional of the same lines and groups.
class SplitCheck {
 public:
  SplitCheck(std::string_view text, const FileSplit& split) : text_(text), split_(split) {}

  void file(uint64_t begin, uint64_t end, uint32_t line) {
    std::optional<parser::PResult<PreprocessorText>> whole;
    {
      VersionStackGuard versions;
      whole.emplace(
          parser::pp_parser(parser::Span{text_.substr(begin, end - begin), uint32_t(begin), line, {}}));
    }
    if (!whole->ok() || !whole->rest().rest.empty()) differs(begin);
    group(0, split_.pieces.size(), begin, end, whole->node().descriptions);
  }

 private:
  using Kind = FileSplit::Piece::Kind;

  [[noreturn]] static void differs(uint64_t at) {
    std::fprintf(stderr, "the cut of a file's text differs from its parse at offset %llu\n",
                 static_cast<unsigned long long>(at));
    std::abort();
  }

  // The pieces [first, last), in the bytes [begin, end), against the items of the tree.
  void group(size_t first, size_t last, uint64_t begin, uint64_t end, const Vec<SourceDescription>& items) {
    uint64_t at = begin;  // where the next run of plain text would begin
    size_t k = 0;
    const auto next = [&](uint64_t b, uint64_t e) -> const SourceDescription& {
      if (k == items.size()) differs(b);
      const SourceDescription& d = items[k++];
      if (begin_of(RefNode(d)) != b || end_of(RefNode(d)) != e) differs(b);
      return d;
    };
    const auto text_run = [&](uint64_t to) {
      if (at < to && !next(at, to).get_if<SourceDescription::SourceDescriptionNotDirective>()) differs(at);
    };
    for (size_t i = first; i < last;) {
      const FileSplit::Piece& p = split_.pieces[i];
      text_run(p.begin);
      at = p.end;
      const SourceDescription& d = next(p.begin, p.end);
      const auto* c = d.get_if<SourceDescription::CompilerDirective>();
      if (p.kind == Kind::kComment && !d.get_if<SourceDescription::Comment>()) differs(p.begin);
      if (p.kind == Kind::kUse) use(p, c ? c->get_if<CompilerDirective::TextMacroUsage>() : nullptr);
      if (p.kind != Kind::kConditional) {
        ++i;
        continue;
      }
      const auto* cd = c ? c->get_if<CompilerDirective::ConditionalCompilerDirective>() : nullptr;
      if (!cd) differs(p.begin);
      const FileSplit::Conditional& fc = split_.conditionals[p.detail];
      if (const auto* f = cd->get_if<ConditionalCompilerDirective::IfdefDirective>()) {
        conditional(*f, false, fc);
      } else {
        conditional(cd->get<ConditionalCompilerDirective::IfndefDirective>(), true, fc);
      }
      i = fc.after;
    }
    text_run(end);
    if (k != items.size()) differs(end);
  }

  void use(const FileSplit::Piece& p, const TextMacroUsage* usage) {
    if (!usage) differs(p.begin);
    const MacroUse m = macro_use(*usage, text_);
    MacroUse s;
    split_.read_use(text_, p, s);
    if (m.name != s.name || m.has_args != s.has_args || m.begin != s.begin || m.line != s.line ||
        m.name_end != s.name_end || m.name_line != s.name_line || m.args_end != s.args_end ||
        m.end != s.end || m.actuals != s.actuals) {
      differs(p.begin);
    }
  }

  // A group's line: its backtick, its last token and the white space that token holds, its name.
  template <class Token>
  static void head(const FileSplit::Branch& b, uint64_t backtick, const Token& last) {
    if (b.backtick != backtick || b.head_token != last.loc.offset + last.loc.len ||
        b.head_end != token_end(last))
      differs(b.backtick);
  }
  static void head(const FileSplit::Branch& b, uint64_t backtick, const TextMacroIdentifier& id) {
    const SimpleIdentifier* name = id.id.get_if<Identifier::SimpleIdentifier>();
    if (!name || b.name_begin != name->loc.offset || b.name_end != name->loc.offset + name->loc.len)
      differs(b.backtick);
    head(b, backtick, *name);
  }

  template <class D>
  void conditional(const D& d, bool negate, const FileSplit::Conditional& fc) {
    const size_t elsifs = fc.branches - 1 - (fc.has_else ? 1 : 0);
    if (fc.negate != negate || d.elsifs.size() != elsifs || d.else_branch.has_value() != fc.has_else)
      differs(d.backtick.loc.offset);
    const FileSplit::Branch* b = &split_.branches[fc.first_branch];
    head(b[0], d.backtick.loc.offset, d.id);
    group(b[0].first, b[0].last, b[0].head_end, b[0].end, d.lines.descriptions);
    for (size_t k = 0; k < elsifs; ++k) {
      const FileSplit::Branch& e = b[1 + k];
      head(e, d.elsifs[k]._0.loc.offset, d.elsifs[k]._2);
      group(e.first, e.last, e.head_end, e.end, d.elsifs[k]._3.descriptions);
    }
    if (fc.has_else) {
      const FileSplit::Branch& e = b[fc.branches - 1];
      head(e, d.else_branch->_0.loc.offset, d.else_branch->_1);
      group(e.first, e.last, e.head_end, e.end, d.else_branch->_2.descriptions);
    }
    if (fc.end_backtick != d.end_backtick.loc.offset || fc.endif_end != token_end(d.endif))
      differs(d.end_backtick.loc.offset);
  }

  std::string_view text_;
  const FileSplit& split_;
};
#endif

// One walk over the directive tree of one text, in document order. Only source descriptions act, and
// they stand in the text's list and in the groups of conditional directives only: the walk goes down
// those lists and into the group each conditional takes, and nowhere else.
class Walker {
 public:
  Walker(std::string_view text, const fs::path& path, MacroTable&& defines, const Context& ctx)
      : text_(text),
        path_(path),
        ctx_(ctx),
        keep_origins_(!ctx.use),
        own_defines_(ctx.sink ? MacroTable() : std::move(defines)),
        defines_(ctx.sink ? defines : own_defines_),
        out_(!keep_origins_ ? no_text()
             : ctx.into     ? *ctx.into
                            : own_.emplace()),
        sink_(ctx.sink ? ctx.sink : &own_plain_),
        plain_(sink_->text),
        plain_expansions_(sink_->expansions),
        base_(plain_.size()),
        // Comments of a file's text; not those of a file included inside an expansion, whose text
        // becomes the expansion's.
        keep_comments_(keep_origins_ && ctx.options->keep_comments && !ctx.in_string &&
                       (ctx.into != nullptr || ctx.included == nullptr)) {
    if (!ctx.sink && !keep_origins_) {
      // The plain text and entries of an expansion's own walk go into buffers kept from earlier ones.
      own_plain_.text = spare_text();
      own_plain_.expansions = spare_entries();
    }
    if (keep_origins_) {
      if (ctx.cursor) {
        cursor_ = ctx.cursor;
      } else {
        own_cursor_.source = out_.add_source(path_, text_.size());
        cursor_ = &own_cursor_;
      }
    }
    if (ctx.lead && *ctx.lead) {
      // Room for the entries of the uses after it, as many as most expansions that need a walk hold.
      if (!ctx.sink) plain_expansions_.reserve(8);
      plain_expansions_.push_back(std::move(**ctx.lead));
      ctx.lead->reset();
    }
    if (ctx.design && !ctx.design->text && keep_origins_) ctx.design->text = &out_;
  }

  // With recovery: the bytes of the text its parse did not take (blanked in the text), and the failures
  // of the parse, by offset, to be given in their place among the walk's own.
  void recovered(std::vector<Range> dropped, std::vector<std::pair<uint64_t, Error>> pending) {
    dropped_ = std::move(dropped);
    merge_dropped();
    std::stable_sort(pending.begin(), pending.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    pending_ = std::move(pending);
  }

  Expected<Walked> walk(const PreprocessorText& root) {
    if (std::optional<Error> e = walk_items(root.descriptions)) return std::move(*e);
    if (std::optional<Error> e = flush(UINT64_MAX)) return std::move(*e);
    // What follows the last text a file gives (a comment, a directive) stands at its end.
    if (cursor_ == &own_cursor_) drop_to(text_.size());
    return walked();
  }

  // The same for a file's text that split_file cut, the bytes [begin, end).
  Expected<Walked> walk(const FileSplit& split, uint64_t begin, uint64_t end) {
    if (std::optional<Error> e = walk_pieces(split, 0, split.pieces.size(), begin, end)) return std::move(*e);
    if (std::optional<Error> e = flush(UINT64_MAX)) return std::move(*e);
    if (cursor_ == &own_cursor_) drop_to(text_.size());
    return walked();
  }

  // The same for the pieces of an expansion's text that scan_expansion read.
  Expected<Walked> walk(ScanList& pieces) {
    for (Scanned& p : pieces) {
      std::optional<Error> e;
      if (p.comment) {
        e = emit_separator(p.begin, p.end);
      } else if (!p.is_use) {
        e = dropped_.empty() ? append_plain(text_.substr(p.begin, p.end - p.begin))
                             : emit(Locate{uint32_t(p.begin), 0, uint32_t(p.end - p.begin)});
      } else if (!in_dropped(p.begin)) {
        e = use(p.use);
      }
      if (e) return std::move(*e);
    }
    return walked();
  }

 private:
  // The text an expansion's walk names as its own but never reads nor writes, since it keeps no origins.
  static PreprocessedText& no_text() {
    static PreprocessedText none;
    return none;
  }

  // What the walk gives: a file's text, or an expansion's plain text.
  Walked walked() {
    std::unique_ptr<PreprocessedText> text;
    if (keep_origins_) {
      text =
          own_ ? std::make_unique<PreprocessedText>(std::move(*own_)) : std::make_unique<PreprocessedText>();
    }
    if (ctx_.sink) return Walked{std::move(text), {}, {}, {}};
    return Walked{std::move(text), std::move(plain_), std::move(defines_), std::move(plain_expansions_)};
  }

  std::optional<Error> walk_items(const Vec<SourceDescription>& items) {
    for (const SourceDescription& d : items) {
      if (std::optional<Error> e = walk_item(d)) return e;
    }
    return std::nullopt;
  }

  std::optional<Error> walk_item(const SourceDescription& d) {
    if (!pending_.empty()) {
      if (std::optional<Error> e = flush(begin_of(RefNode(d)))) return e;
    }
    if (const auto* t = d.get_if<SourceDescription::SourceDescriptionNotDirective>()) return emit(t->loc);
    if (const auto* c = d.get_if<SourceDescription::Comment>()) {
      return emit_comment(c->loc.offset, c->loc.offset + c->loc.len);
    }
    if (const auto* c = d.get_if<SourceDescription::CompilerDirective>()) {
      // A directive on the line of one that failed goes with it, but for its line feeds.
      if (!dropped_.empty() && in_dropped(begin_of(RefNode(*c)))) {
        return emit_line_feeds(begin_of(RefNode(*c)), end_of(RefNode(*c)));
      }
      return act(*c);
    }
    return std::nullopt;
  }

  // The pieces [first, last) of a cut text, which lie in the bytes [begin, end): the runs of plain text
  // between them too.
  std::optional<Error> walk_pieces(const FileSplit& split, size_t first, size_t last, uint64_t begin,
                                   uint64_t end) {
    using Kind = FileSplit::Piece::Kind;
    uint64_t at = begin;  // where the next run of plain text would begin
    for (size_t k = first; k < last;) {
      const FileSplit::Piece& p = split.pieces[k++];
      if (std::optional<Error> e = run_before(at, p.begin)) return e;
      at = p.end;
      std::optional<Error> e;
      if (p.kind == Kind::kComment) {
        e = emit_comment(p.begin, p.end);
      } else if (p.kind == Kind::kUse) {
        split.read_use(text_, p, cut_use_);
        e = use(cut_use_);
      } else if (p.kind == Kind::kParsed) {
        e = walk_item(split.parsed[p.detail]);
      } else {
        e = select(split, split.conditionals[p.detail]);
        k = split.conditionals[p.detail].after;
      }
      if (e) return e;
    }
    return run_before(at, end);
  }

  // The run of plain text [from, to) between two pieces of a cut text, where there is one.
  std::optional<Error> run_before(uint64_t from, uint64_t to) {
    if (from >= to) return std::nullopt;
    return emit(Locate{uint32_t(from), 0, uint32_t(to - from)});
  }

  // The same as select for a conditional of a cut text.
  std::optional<Error> select(const FileSplit& split, const FileSplit::Conditional& c) {
    bool taken = false;
    for (uint32_t k = 0; k < c.branches; ++k) {
      const FileSplit::Branch& b = split.branches[c.first_branch + k];
      const std::string_view name = text_.substr(b.name_begin, b.name_end - b.name_begin);
      const bool holds = c.has_else && k + 1 == c.branches ? true
                         : k == 0                          ? defined(name) != c.negate
                                                           : !taken && defined(name);
      const TokenEnds head{b.head_token, b.head_end};
      if (std::optional<Error> e = emit_line(head, b.backtick, holds && !taken)) return e;
      if (holds && !taken) {
        taken = true;
        if (std::optional<Error> e = walk_pieces(split, b.first, b.last, b.head_end, b.end)) return e;
      } else if (std::optional<Error> e = emit_line_feeds(head.end, b.end)) {
        return e;
      }
    }
    return emit_held(TokenEnds{c.end_backtick + 6, c.endif_end});
  }

  // Gives the failures of the parse that lie before `offset`.
  std::optional<Error> flush(uint64_t offset) {
    for (; next_pending_ < pending_.size() && pending_[next_pending_].first <= offset; ++next_pending_) {
      if (std::optional<Error> e = recover(ctx_, std::move(pending_[next_pending_].second))) return e;
    }
    return std::nullopt;
  }

  // True when byte `offset` of the text is one that recovery dropped.
  bool in_dropped(uint64_t offset) const {
    const auto after = std::upper_bound(dropped_.begin(), dropped_.end(), offset,
                                        [](uint64_t o, const Range& r) { return o < r.begin(); });
    return after != dropped_.begin() && offset < std::prev(after)->end();
  }

  // With recovery, drops the bytes [begin, end) of the text: the walk gives their line feeds only.
  void drop(uint64_t begin, uint64_t end) {
    end = std::max(begin, end);
    if (!dropped_.empty() && begin >= dropped_.back().begin()) {
      // The walk goes forward: the range follows the last, or joins it.
      if (begin <= dropped_.back().end()) {
        dropped_.back() = Range(dropped_.back().begin(), std::max(dropped_.back().end(), end));
        return;
      }
      dropped_.emplace_back(begin, end);
      return;
    }
    dropped_.emplace_back(begin, end);
    merge_dropped();
  }

  // Sorts the dropped ranges and joins those that overlap.
  void merge_dropped() {
    std::sort(dropped_.begin(), dropped_.end(),
              [](const Range& a, const Range& b) { return a.begin() < b.begin(); });
    size_t n = 0;
    for (const Range& r : dropped_) {
      if (n > 0 && r.begin() <= dropped_[n - 1].end()) {
        dropped_[n - 1] = Range(dropped_[n - 1].begin(), std::max(dropped_[n - 1].end(), r.end()));
      } else {
        dropped_[n++] = r;
      }
    }
    dropped_.resize(n, Range(0, 0));
  }

  // Every directive but a macro use, a definition and the keywords and position directives leaves no
  // text of its own; the white space its last token holds stays after what it gives, as after a use's
  // ")", so that the lines of the text stay those of the source.
  std::optional<Error> act(const CompilerDirective& n) {
    using C = CompilerDirective;
    if (const auto* d = n.get_if<C::ResetallCompilerDirective>()) {
      if (ctx_.design && ctx_.design->depth(keep_origins_ ? std::string_view() : plain()) > 0) {
        // Recovered, the directive does nothing.
        if (std::optional<Error> e = fault(Error(ErrorKind::Preprocess{
                detail_at(ctx_, path_, d->backtick.loc.offset,
                          "`resetall inside a design element: it may stand only outside one")}))) {
          return e;
        }
      } else {
        defines_.clear();
      }
    } else if (n.get_if<C::UndefineallCompilerDirective>()) {
      defines_.clear();
    } else if (const auto* d = n.get_if<C::IncludeCompilerDirective>()) {
      if (std::optional<Error> e = include(*d)) return e;
    } else if (const auto* d = n.get_if<C::TextMacroDefinition>()) {
      // A definition ends before the line feed that ends it; the line feeds of the lines it continues
      // stay.
      define(*d);
      return emit_line_feeds(d->backtick.loc.offset, end_of(RefNode(*d)));
    } else if (const auto* d = n.get_if<C::TextMacroUsage>()) {
      // The list of actuals is kept for the next use (a use inside this one finds none, and makes its own).
      MacroUse u = macro_use(*d, text_, std::move(spare_actuals_));
      std::optional<Error> e = use(u);
      spare_actuals_ = std::move(u.actuals);
      return e;
    } else if (const auto* d = n.get_if<C::UndefineCompilerDirective>()) {
      defines_.undefine(name_locate(d->id).str(text_));
    } else if (const auto* d = n.get_if<C::ConditionalCompilerDirective>()) {
      if (const auto* i = d->get_if<ConditionalCompilerDirective::IfdefDirective>()) return select(*i, false);
      return select(d->get<ConditionalCompilerDirective::IfndefDirective>(), true);
    } else if (const auto* d = n.get_if<C::KeywordsDirective>()) {
      // Nested texts (includes, expansions) are parsed under the version in force where they stand.
      parser::push_version(d->version.version.loc.str(text_));
      return emit(joined(*d));
    } else if (const auto* d = n.get_if<C::EndkeywordsDirective>()) {
      parser::pop_version();
      return emit(joined(*d));
    } else if (const auto* d = n.get_if<C::PositionCompilerDirective>()) {
      return position(*d);
    } else if (const auto* d = n.get_if<C::LineCompilerDirective>()) {
      if (std::optional<Error> e = line_number(*d)) return e;
    } else if (const auto* d = n.get_if<C::Pragma>(); d && !d->encoded.empty()) {
      // Encoded data gives no text, but its line feeds.
      return emit_line_feeds(d->backtick.loc.offset, end_of(RefNode(n)));
    }
    return emit_line(RefNode(n), begin_of(RefNode(n)));
  }

  // A line directive whose number a macro gives: the use is expanded for its errors only, since the
  // directive gives no text and the lines of the text stay those of the source.
  std::optional<Error> line_number(const LineCompilerDirective& d) {
    if (!d.number_macro) return std::nullopt;
    const auto* u = d.number_macro->get_if<CompilerDirective::TextMacroUsage>();
    if (!u) return std::nullopt;
    VersionStackGuard versions;
    Expected<Expanded> r = expand(macro_use(*u, text_), path_, MacroTable(defines_), ctx_);
    if (!r) return fault(std::move(r).error());
    return std::nullopt;
  }

  // What a line of a directive that gives no text leaves, the line from `begin` to the end of `last`, its
  // last token: the line feeds between its tokens (a line break or a comment over lines there), then the
  // white space its last token holds.
  std::optional<Error> emit_line(RefNode last, uint64_t begin, bool comments = true) {
    return emit_line(TokenEnds{last_token_end(last), end_of(last)}, begin, comments);
  }
  std::optional<Error> emit_line(TokenEnds last, uint64_t begin, bool comments = true) {
    if (std::optional<Error> e = emit_line_feeds(begin, last.token)) return e;
    return emit_white_space(last.token, last.end, comments);
  }

  // The ends of a token of a directive, read off the record where it holds only blanks and comments
  // (as nearly every one does), else by a walk of its node.
  template <class Token>
  static TokenEnds ends_of(const Token& t) {
    uint64_t end = t.loc.offset + t.loc.len;
    for (const WhiteSpace& w : t.ws) {
      const Locate* l = piece_locate(w);
      if (!l) return TokenEnds{last_token_end(RefNode(t)), end_of(RefNode(t))};
      end = l->offset + l->len;
    }
    return TokenEnds{t.loc.offset + t.loc.len, end};
  }
  static TokenEnds ends_of(const TextMacroIdentifier& id) {
    if (const SimpleIdentifier* s = id.id.get_if<Identifier::SimpleIdentifier>()) return ends_of(*s);
    return ends_of(id.id.get<Identifier::EscapedIdentifier>());
  }

  // The end of the last token under `node`, where the white space that token holds begins: the end of
  // the last leaf that is no piece of white space.
  static uint64_t last_token_end(RefNode node) {
    uint64_t end = 0;
    bool white = false;  // the next leaf is that of a piece of white space
    Iter it(node);
    while (Opt<RefNode> n = it.next()) {
      if (n->get_if<WhiteSpace>()) {
        white = true;
      } else if (const Locate* l = n->get_if<Locate>()) {
        if (!white) end = l->offset + l->len;
        white = false;
      }
    }
    return end;
  }

  // The white space a token of a conditional directive holds: from its end to the end of its node.
  std::optional<Error> emit_held(TokenEnds token) { return emit_white_space(token.token, token.end); }

  // Text that gives nothing, the bytes [begin, end) of the source (a group a conditional does not take,
  // a definition): its line ends stay, each in its place, so the lines after it stay the source's.
  std::optional<Error> emit_line_feeds(uint64_t begin, uint64_t end) {
    for (uint64_t p = next_line_end(text_, begin, end); p < end; p = next_line_end(text_, p + 1, end)) {
      if (std::optional<Error> e = emit(Locate{uint32_t(p), 0, 1})) return e;
    }
    return std::nullopt;
  }

  // A comment, the bytes [begin, end) of the source, gives no text but its line feeds, so the lines after
  // it stay the source's. Inside a `" string it gives nothing: a line feed would break the string. Kept
  // comments go in as they are, but for a line comment that ends an included file without a line feed:
  // the text after the include directive would join it.
  std::optional<Error> emit_comment(uint64_t begin, uint64_t end, bool keep = true) {
    const bool open_line = end == text_.size() && ctx_.included && text_.substr(begin, 2) == "//";
    if (keep && keep_comments_ && !open_line) return emit(Locate{uint32_t(begin), 0, uint32_t(end - begin)});
    if (ctx_.in_string) return std::nullopt;
    if (next_line_end(text_, begin, end) < end) return emit_line_feeds(begin, end);
    return emit_separator(begin, end);
  }

  // A comment is white space: one that gives no line feed, the bytes [begin, end) of the source, gives a
  // blank where no white space stands beside it, so that the words around it stay apart ("a/**/b" is
  // "a b"). The blank is text the preprocessor makes, mapped to the comment's first byte.
  std::optional<Error> emit_separator(uint64_t begin, uint64_t end) {
    // Nothing stands before the start of the main file; an expansion's text follows the text before its
    // use.
    const std::string_view before = keep_origins_ ? out_.text() : plain();
    if (before.empty() ? keep_origins_ && !ctx_.included : parser::is_blank(before.back()))
      return std::nullopt;
    if (end < text_.size() && parser::is_blank(text_[end])) return std::nullopt;
    return emit_at_use(" ", begin, end);
  }

  template <class D>
  static Locate joined(const D& d) {
    Opt<Locate> l = Locate::try_from(d);
    if (!l) std::abort();  // the grammar builds these directives from tokens, so they hold leaves
    return *l;
  }

  bool defined(const TextMacroIdentifier& id) const { return defined(name_locate(id).str(text_)); }
  bool defined(std::string_view name) const { return lookup(defines_, name).has_value(); }

  // Walks the group the directive takes: the first whose condition holds, else the else group, if any.
  // The white space each of the directive's lines holds after its last token stays, and so do the line
  // feeds of the groups not taken.
  template <class D>
  std::optional<Error> select(const D& d, bool negate) {
    bool taken = false;
    // One group: what its line, from `begin` to its last token `head`, leaves, then the group, up to
    // `next`, the word of the directive's next line.
    const auto group = [&](uint64_t begin, TokenEnds head, bool holds, const Vec<SourceDescription>& items,
                           uint64_t next) -> std::optional<Error> {
      // The white space of the line runs on into the group: its comments are the group's, kept with
      // it where it is taken.
      if (std::optional<Error> e = emit_line(head, begin, holds && !taken)) return e;
      if (holds && !taken) {
        taken = true;
        return walk_items(items);
      }
      return emit_line_feeds(head.end, next);
    };
    const auto next_line = [&](size_t k) {
      if (k < d.elsifs.size()) return d.elsifs[k]._1.loc.offset;
      if (d.else_branch) return d.else_branch->_1.loc.offset;
      return d.end_backtick.loc.offset;
    };
    if (std::optional<Error> e = group(d.backtick.loc.offset, ends_of(d.id), defined(d.id) != negate,
                                       d.lines.descriptions, next_line(0))) {
      return e;
    }
    for (size_t k = 0; k < d.elsifs.size(); ++k) {
      const auto& branch = d.elsifs[k];
      const bool holds = !taken && defined(branch._2);
      if (std::optional<Error> e = group(branch._0.loc.offset, ends_of(branch._2), holds,
                                         branch._3.descriptions, next_line(k + 1))) {
        return e;
      }
    }
    if (d.else_branch) {
      const auto& branch = *d.else_branch;
      if (std::optional<Error> e = group(branch._0.loc.offset, ends_of(branch._1), true,
                                         branch._2.descriptions, d.end_backtick.loc.offset)) {
        return e;
      }
    }
    return emit_held(ends_of(d.endif));
  }

  void define(const TextMacroDefinition& d) {
    Define def;
    def.identifier = std::string(name_locate(d.name.id).str(text_));
    if (d.name.formals) {
      const List<Symbol, FormalArgument>& list = d.name.formals->inner.args;
      const auto add = [&](const FormalArgument& f) {
        std::optional<std::string> dflt;
        if (f.default_text) dflt.emplace(f.default_text->_1.loc.str(text_));
        def.arguments.emplace_back(std::string(f.name.loc.str(text_)), std::move(dflt));
      };
      add(list.first);
      for (const auto& t : list.rest) add(t._1);
    }
    if (d.text) {
      const Locate& l = d.text->loc;
      Range where = ctx_.use ? Range(ctx_.use->begin, ctx_.use->end) : Range(l.offset, l.offset + l.len);
      def.text = DefineText{std::string(l.str(text_)), {path_, where}};
    }
    std::string name = def.identifier;
    defines_.define(std::move(name), std::move(def));
  }

  std::optional<Error> use(const MacroUse& u) {
    // The table does not change before the expansion: one lookup serves each question.
    const std::optional<const Define*> found = lookup(defines_, u.name);
    if (ctx_.in_string && !found) {
      // Inside a `" string a macro that is not defined stays as written.
      const UseSite site = u.site(true);
      const std::string_view written = text_.substr(site.begin, site.end - site.begin);
      if (std::optional<Error> e = emit_at_use(written, site.begin, site.end)) return e;
      return u.has_args ? emit_white_space(u.args_end, u.end) : std::nullopt;
    }
    // The "(" after a macro defined without formal arguments, and all up to its ")", is text.
    const bool with_args = !u.has_args || takes_arguments(found);
    if (!u.has_args) {
      if (std::optional<Error> e = unterminated_arguments(u, found)) {
        // Recovered, the list that no ")" closes takes the rest of the text with it.
        if (std::optional<Error> f = fault(std::move(*e))) return f;
        drop(u.begin, text_.size());
        return std::nullopt;
      }
    }
    // With recovery the use itself is the place of the error (the expansion names it), as each such use
    // is, rather than the first conditional of the text without its partner.
    if (!ctx_.recovery &&
        (u.name == "ifdef" || u.name == "ifndef" || u.name == "elsif" || u.name == "endif") &&
        !defines_.contains(u.name)) {
      // The grammar read a conditional without its partner as a macro use.
      if (auto imbalance = conditional_imbalance(text_)) {
        return Error(
            ErrorKind::Preprocess{detail_at(ctx_, path_, imbalance->first, std::move(imbalance->second))});
      }
    }
    // In an expansion the text of the use goes straight after the text given so far.
    const uint64_t at = keep_origins_ ? out_.text().size() : plain_.size();
    const size_t entries_before = plain_expansions_.size();
    const bool first = plain_.size() == base_;
    Expected<Expanded> r =
        expand(u, path_, std::move(defines_), ctx_, with_args, &found, keep_origins_ ? nullptr : sink_);
    if (!r) {
      if (!keep_origins_) {
        // What the expansion gave before it failed goes.
        plain_.resize(at);
        plain_expansions_.erase(plain_expansions_.begin() + std::ptrdiff_t(entries_before),
                                plain_expansions_.end());
      }
      // Recovered, the use gives nothing (expand fails before it takes the table); a directive's word
      // read as a use takes the rest of its line with it.
      if (std::optional<Error> e = fault(std::move(r).error())) return e;
      if (!lookup(defines_, u.name) && misplaced_directive(u.name)) {
        drop(u.begin, directive_end(text_, u.begin, text_.size()));
      }
      if (!with_args) return walk_after_name(u);
      return u.has_args ? emit_white_space(u.args_end, u.end) : std::nullopt;
    }
    if (!keep_origins_) {
      // The text counts here where it is the first of this text, else where it is appended; each entry
      // counts here.
      const uint64_t size = plain_.size() - at;
      const uint64_t spent =
          kExpansionEntryCost * (plain_expansions_.size() - entries_before) + (first ? size : 0);
      if (!ctx_.budget->spend(spent)) {
        const UseSite site = u.site(with_args);
        return over_budget(ctx_, path_, &site);
      }
      if (plain_.size() - base_ > kMaxExpansionBytes) return too_long_expansion(ctx_, path_);
      if (!first && !ctx_.budget->spend(size)) return over_budget(ctx_, path_);
    } else {
      defines_ = std::move(r.value().defines);
      // The text counts here; each entry counts here.
      const uint64_t spent = kExpansionEntryCost * r.value().expansions.size() + r.value().text.size();
      if (!ctx_.budget->spend(spent)) {
        const UseSite site = u.site(with_args);
        return over_budget(ctx_, path_, &site);
      }
      for (ExpansionEntry& e : r.value().expansions) {
        e.range = Range(e.range.begin() + at, e.range.end() + at);
        out_.add_expansion(std::move(e));
      }
      const UseSite site = u.site(with_args);
      if (std::optional<Error> e = emit_at_use(r.value().text, site.begin, site.end)) return e;
      give_back_text(std::move(r.value().text));
      give_back_entries(std::move(r.value().expansions));
    }
    if (!with_args) return walk_after_name(u);
    return u.has_args ? emit_white_space(u.args_end, u.end) : std::nullopt;
  }

  // The white space the ")" of a use holds, the bytes [begin, end) of the source: blanks, line feeds and
  // comments only, since no directive stands in a directive's white space. It stays after the expansion
  // as the walk gives the same bytes anywhere else, blanks and line feeds kept with their origins,
  // comments dropped but for their line feeds (a line comment's line feed is not part of it, and stays),
  // or kept when asked for and `comments`.
  std::optional<Error> emit_white_space(uint64_t begin, uint64_t end, bool comments = true) {
    uint64_t p = begin;
    while (p < end) {
      uint64_t q = p;
      while (q < end && parser::is_blank(text_[q])) ++q;
      if (q > p) {
        if (std::optional<Error> e = emit(Locate{uint32_t(p), 0, uint32_t(q - p)})) return e;
      }
      if (q == end) break;
      const std::string_view comment = text_.substr(q, end - q);
      const bool line_comment = comment.starts_with("//");
      const size_t close = line_comment ? parser::line_comment_length(comment) : comment.find("*/", 2);
      if (close == std::string_view::npos) break;
      p = q + close + (line_comment ? 0 : 2);
      if (std::optional<Error> e = emit_comment(q, p, comments)) return e;
    }
    return std::nullopt;
  }

  // Preprocesses the text of a use from the end of its name to its end, argument list included, as
  // text of its own. In a file its pieces and expansions go straight into the text; in an expansion the
  // entries of the uses inside it follow the use's own, shifted to where its text goes.
  std::optional<Error> walk_after_name(const MacroUse& u) {
    Context inner = ctx_;
    inner.sink = nullptr;
    inner.into = keep_origins_ ? &out_ : nullptr;
    inner.lead = nullptr;
    inner.cursor = cursor_;
    // The table goes as it would by value: a failure does not leave it here.
    Expected<Walked> r =
        run_part(text_, u.name_end, u.end, u.name_line, path_, MacroTable(std::move(defines_)), inner);
    if (!r) return std::move(r).error();
    defines_ = std::move(r.value().defines);
    if (keep_origins_) return std::nullopt;
    const uint64_t at = plain_.size();
    for (ExpansionEntry& e : r.value().plain_expansions) {
      e.range = Range(e.range.begin() + at, e.range.end() + at);
      plain_expansions_.push_back(std::move(e));
    }
    return append_plain(r.value().plain);
  }

  std::optional<Error> include(const IncludeCompilerDirective& d) {
    std::string name;
    if (const auto* q = d.get_if<IncludeCompilerDirective::IncludeCompilerDirectiveDoubleQuote>()) {
      name = strip(q->literal.loc.str(text_), '"', '"');
    } else if (const auto* a = d.get_if<IncludeCompilerDirective::IncludeCompilerDirectiveAngleBracket>()) {
      name = strip(a->literal.loc.str(text_), '<', '>');
    } else {
      const TextMacroUsage& u =
          d.get<IncludeCompilerDirective::IncludeCompilerDirectiveTextMacroUsage>().usage;
      // Only the name is kept of this expansion: the macros and keyword versions it changes do not
      // outlive it.
      VersionStackGuard versions;
      Expected<Expanded> r = expand(macro_use(u, text_), path_, MacroTable(defines_), ctx_);
      if (!r) return fault(std::move(r).error());  // recovered, the include is skipped
      name = strip(trim_blanks(r.value().text), '"', '"');
    }
    std::optional<fs::path> file = find_include(name, *ctx_.include_paths);
    if (ctx_.include_depth >= kMaxIncludeDepth)
      return fault(include_too_deep(d, file ? *file : fs::path(name)));
    const uint32_t line = ctx_.use ? ctx_.use->line : first_line(RefNode(d));
    Context inner = ctx_;
    inner.sink = nullptr;
    inner.include_depth += 1;
    inner.use.reset();  // an included file is a file of its own
    inner.expansion = nullptr;
    inner.into = keep_origins_ ? &out_ : nullptr;
    std::optional<ErrorKind::Include> around;  // with recovery, for the diagnostics inside the file
    if (ctx_.recovery)
      around.emplace(ErrorKind::Include{file ? *file : fs::path(name), path_, line, true, {}});
    const IncludeFrame frame{&path_, ctx_.included, around ? &*around : nullptr};
    inner.included = &frame;
    inner.cursor = nullptr;  // the file is a reading of its own
    // The directive stands before the file's text.
    drop_to(last_token_end(RefNode(d)));
    const uint64_t start = out_.text().size();
    // A name found nowhere is read as written, for the error of the file that is not there.
    Expected<Walked> r = run_file(file ? *file : fs::path(name), std::move(defines_), inner);
    if (!r) {
      // Recovered, a file that cannot be read is skipped; its reading takes the table only once read.
      ErrorKind::Include at{file ? *file : fs::path(name), path_, line, file.has_value(),
                            file ? std::vector<fs::path>{} : *ctx_.include_paths};
      return fault(Error(std::move(at), std::move(r).error()));
    }
    defines_ = std::move(r.value().defines);
    if (!keep_origins_) return append_plain(r.value().text->text());
    // For a failure of the parse inside the included text: the include it lies in.
    if (out_.text().size() > start) {
      out_.add_include(IncludeEntry{Range(start, out_.text().size()), path_, first_line(RefNode(d))});
    }
    return std::nullopt;
  }

  // The include depth limit, at the directive: a file that includes itself, or includes nested too
  // deep.
  Error include_too_deep(const IncludeCompilerDirective& d, const fs::path& file) {
    bool recursive = false;
    std::error_code ec;
    for (const IncludeFrame* f = ctx_.included; f != nullptr && !recursive; f = f->outer) {
      recursive = f->file->native() == file.native() || fs::equivalent(*f->file, file, ec);
    }
    recursive = recursive || path_.native() == file.native() || fs::equivalent(path_, file, ec);
    const std::string limit = "the limit of " + std::to_string(kMaxIncludeDepth);
    return Error(ErrorKind::Preprocess{detail_at(
        ctx_, path_, begin_of(RefNode(d)),
        recursive ? "file " + file.string() + " includes itself: includes nested deeper than " + limit
                  : "includes nested deeper than " + limit + ", at file " + file.string())});
  }

  // `__FILE__ gives the current file's path as a string literal, `__LINE__ the line of the use; the
  // white space the directive holds after its word stays as after any directive, so the value does not
  // run into what follows.
  std::optional<Error> position(const PositionCompilerDirective& d) {
    const Locate& word = d.position.loc;
    std::string value;
    if (word.str(text_) == "__FILE__" && ctx_.string_own) {
      append_escaped(string_literal(path_), value);
    } else if (word.str(text_) == "__FILE__") {
      value = string_literal(path_);
    } else {
      value = std::to_string(ctx_.use ? ctx_.use->line : d.backtick.loc.line);
    }
    const uint64_t word_end = word.offset + word.len;
    if (std::optional<Error> e = emit_at_use(value, d.backtick.loc.offset, word_end)) return e;
    return emit_white_space(word_end, std::max(end_of(RefNode(d.position)), word_end));
  }

  // Text of the tree's own source.
  std::optional<Error> emit(const Locate& l) {
    if (!dropped_.empty()) return emit_kept(l.offset, l.offset + l.len);
    return emit_raw(l);
  }

  // The bytes [begin, end) of the source but those recovery dropped, of which the line ends stay.
  std::optional<Error> emit_kept(uint64_t begin, uint64_t end) {
    auto it = std::upper_bound(dropped_.begin(), dropped_.end(), begin,
                               [](uint64_t o, const Range& r) { return o < r.begin(); });
    if (it != dropped_.begin() && std::prev(it)->end() > begin) --it;
    uint64_t p = begin;
    for (; it != dropped_.end() && it->begin() < end; ++it) {
      const uint64_t from = std::max(p, it->begin());
      const uint64_t to = std::min(end, it->end());
      if (from > p) {
        if (std::optional<Error> e = emit_raw(Locate{uint32_t(p), 0, uint32_t(from - p)})) return e;
      }
      for (uint64_t lf = next_line_end(text_, from, to); lf < to; lf = next_line_end(text_, lf + 1, to)) {
        if (std::optional<Error> e = emit_raw(Locate{uint32_t(lf), 0, 1})) return e;
      }
      p = std::max(p, to);
    }
    if (p < end) return emit_raw(Locate{uint32_t(p), 0, uint32_t(end - p)});
    return std::nullopt;
  }

  std::optional<Error> emit_raw(const Locate& l) {
    if (keep_origins_) {
      drop_to(l.offset);
      // With comments kept, a comment and the blanks around it are one piece: the map stays small. (Without,
      // the pieces stay those the text always had.)
      out_.push_copy(l.str(text_), cursor_->source, Range(l.offset, l.offset + l.len), keep_comments_);
      cursor_->at = std::max<uint64_t>(cursor_->at, l.offset + l.len);
      return std::nullopt;
    }
    return append_plain(l.str(text_));
  }

  // In a file's text: the source bytes from where its accounting stands up to `p` are left out of the
  // text, recorded where they stood. Called before each copied piece, so a run of dropped bytes is one
  // record: a push per directive, comment or use, none per token.
  void drop_to(uint64_t p) {
    if (!cursor_ || p <= cursor_->at) return;
    out_.drop(cursor_->source, Range(cursor_->at, p), text_.substr(cursor_->at, p - cursor_->at));
    cursor_->at = p;
  }

  // Text that stands for the bytes [begin, end) of the source. It goes in as pieces no longer than that
  // stretch, each mapped onto it, so every position of the text maps into the use. An expansion more
  // than kMaxPiecesPerUse times longer than its use is cut into that many longer pieces instead, each
  // mapped from the use on and kept inside the file, so the origin map stays small.
  std::optional<Error> emit_at_use(std::string_view s, uint64_t begin, uint64_t end) {
    if (!keep_origins_) return append_plain(s);
    // The use as written is a dropped piece of its own.
    drop_to(begin);
    drop_to(end);
    constexpr uint64_t kMaxPiecesPerUse = 256;
    const uint64_t size = text_.size();
    uint64_t width = std::max<uint64_t>(end - begin, 1);
    width = std::max<uint64_t>(width, (s.size() + kMaxPiecesPerUse - 1) / kMaxPiecesPerUse);
    width = std::min<uint64_t>(width, std::max<uint64_t>(size, 1));
    out_.push_spread(s, path_, begin, width, size);
    return std::nullopt;
  }

  std::optional<Error> append_plain(std::string_view s) {
    plain_.append(s);
    if (plain_.size() - base_ > kMaxExpansionBytes) return too_long_expansion(ctx_, path_);
    if (!ctx_.budget->spend(s.size())) return over_budget(ctx_, path_);
    return std::nullopt;
  }

  // A use of a macro with formal arguments (`found` is its definition) that the grammar read without its
  // list, though a "(" follows the name: the list has no ")" that closes it.
  std::optional<Error> unterminated_arguments(const MacroUse& u, std::optional<const Define*> found) {
    if (!found || !*found || (*found)->arguments.empty()) return std::nullopt;
    const std::optional<uint64_t> open = skip_white_space(text_, u.name_end, text_.size());
    if (!open || *open >= text_.size() || text_[*open] != '(') return std::nullopt;
    const std::string started =
        ctx_.use ? place_of(path_, ctx_.file_text, ctx_.use->begin) : place_of(path_, text_, *open);
    return Error(ErrorKind::Preprocess{
        detail_at(ctx_, path_, u.begin,
                  "unterminated argument list of macro " + std::string(u.name) + ", started at " + started)});
  }

  // Where the strict form fails with `e`: nothing where recovery keeps it and the walk goes on.
  std::optional<Error> fault(Error e) { return recover(ctx_, std::move(e)); }

  // The text this walk of an expansion has given so far.
  std::string_view plain() const { return std::string_view(plain_).substr(base_); }

  std::string_view text_;
  const fs::path& path_;
  const Context& ctx_;
  const bool keep_origins_;
  MacroTable own_defines_;
  MacroTable& defines_;  // own_defines_, or the table of the walk around this one where it has a sink
  std::optional<PreprocessedText> own_;  // made for a file's text only
  PreprocessedText& out_;                // own_, or the text of the file around this one, or no_text()
  // An expansion's text and entries: its own, or those of the expansion around it (the context's sink),
  // whose text it goes on from base_.
  Expanded own_plain_;
  std::vector<std::string_view> spare_actuals_;  // the actuals' list of the last use, for the next one
  MacroUse cut_use_;  // the use of a cut text walked last, its list of actuals kept for the next
  Expanded* const sink_;
  std::string& plain_;
  std::vector<ExpansionEntry>& plain_expansions_;
  const size_t base_;
  const bool keep_comments_;
  FileCursor own_cursor_;
  FileCursor* cursor_ = nullptr;  // the reading of a file's text, null in an expansion
  // With recovery: the bytes of the text given as line feeds only, sorted and apart; the failures of
  // the parse by offset, and the first not given yet.
  std::vector<Range> dropped_;
  std::vector<std::pair<uint64_t, Error>> pending_;
  size_t next_pending_ = 0;
};

// The directive trees of included files that this thread parsed more than once, by their text: a header
// that many files include (a package's macros behind an include guard) is parsed once for all of them.
// A tree depends on nothing but the text, where its part begins, its first line and the keyword versions
// in force, all of which a hit compares. A file is kept from its second parse on, so that a run that
// includes each file once holds no tree past its walk; the texts kept are bounded (16 MiB), past which
// the cache starts again empty.
class ParsedIncludes {
 public:
  static ParsedIncludes& of_thread() {
    thread_local ParsedIncludes cache;
    return cache;
  }

  const PreprocessorText* find(const fs::path& path, std::string_view text, uint64_t begin, uint32_t line,
                               const std::vector<int>& versions) const {
    for (const Entry& e : kept_) {
      if (e.text.size() == text.size() && e.begin == begin && e.line == line && e.path == path.native() &&
          e.versions == versions && std::memcmp(e.text.data(), text.data(), text.size()) == 0) {
        return &e.tree;
      }
    }
    return nullptr;
  }

  // True when a file of this path and size was parsed before: its tree is kept once parsed again.
  bool parsed_before(const fs::path& path, size_t size) const {
    const auto at = seen_.find(path.native());
    return at != seen_.end() && at->second == size;
  }

  // Notes that a file of this path and size was parsed; true when one was parsed before.
  bool seen(const fs::path& path, size_t size) {
    const auto [at, first] = seen_.try_emplace(path.native(), size);
    if (first || at->second != size) {
      at->second = size;
      if (seen_.size() > kMostSeen) seen_.clear();
      return false;
    }
    return true;
  }

  // Notes a tree just parsed from the text, and keeps it when the same file of the same size was parsed
  // before.
  void note(const fs::path& path, std::string_view text, uint64_t begin, uint32_t line,
            const std::vector<int>& versions, const PreprocessorText& tree) {
    if (!seen(path, text.size())) return;
    if (text.size() > kMostKeptBytes) return;
    if (kept_bytes_ + text.size() > kMostKeptBytes) {
      kept_.clear();
      kept_bytes_ = 0;
    }
    kept_.push_back(Entry{path.native(), std::string(text), begin, line, versions, tree});
    kept_bytes_ += text.size();
  }

 private:
  static constexpr size_t kMostSeen = 4096;
  static constexpr size_t kMostKeptBytes = size_t{16} << 20;
  struct Entry {
    std::string path;
    std::string text;
    uint64_t begin;
    uint32_t line;
    std::vector<int> versions;
    PreprocessorText tree;
  };
  std::unordered_map<std::string, size_t> seen_;  // the size of each file parsed, by its path
  std::vector<Entry> kept_;
  size_t kept_bytes_ = 0;
};

}  // namespace

namespace {

// The buffers given back, a few at most, and none over the size past which a buffer is freed.
constexpr size_t kSpareBuffers = 8;
constexpr size_t kMaxSpareBytes = size_t{1} << 14;
constexpr size_t kMaxSpareEntries = 256;
thread_local std::vector<std::string> tls_spare_texts;
thread_local std::vector<std::vector<ExpansionEntry>> tls_spare_entries;

template <class B>
B take_spare(std::vector<B>& spare) {
  if (spare.empty()) return B();
  B b = std::move(spare.back());
  spare.pop_back();
  b.clear();
  return b;
}

template <class B>
void keep_spare(std::vector<B>& spare, B&& b, size_t most) {
  if (b.capacity() == 0 || b.capacity() > most || spare.size() >= kSpareBuffers) return;
  if (spare.capacity() < kSpareBuffers) spare.reserve(kSpareBuffers);
  spare.push_back(std::move(b));
}

}  // namespace

std::string spare_text() { return take_spare(tls_spare_texts); }

void give_back_text(std::string&& text) { keep_spare(tls_spare_texts, std::move(text), kMaxSpareBytes); }

std::vector<ExpansionEntry> spare_entries() { return take_spare(tls_spare_entries); }

void give_back_entries(std::vector<ExpansionEntry>&& entries) {
  keep_spare(tls_spare_entries, std::move(entries), kMaxSpareEntries);
}

bool plain_text_only(std::string_view t) {
  return t.find('`') == std::string_view::npos && t.find("//") == std::string_view::npos &&
         t.find("/*") == std::string_view::npos;
}

MacroUse macro_use(const TextMacroUsage& usage, std::string_view text, std::vector<std::string_view> room) {
  MacroUse u;
  room.clear();
  u.actuals = std::move(room);
  const Locate name = name_locate(usage.id);
  u.name = name.str(text);
  u.begin = usage.backtick.loc.offset;
  u.line = usage.backtick.loc.line;
  u.name_end = name.offset + name.len;
  u.name_line = name.line;
  if (usage.args) {
    u.has_args = true;
    const List<Symbol, ActualArgument>& list = usage.args->inner.args;
    u.actuals.reserve(1 + list.rest.size());
    u.actuals.push_back(list.first.loc.str(text));
    for (const auto& t : list.rest) u.actuals.push_back(t._1.loc.str(text));
    u.args_end = usage.args->close.loc.offset + usage.args->close.loc.len;
  }
  // The ")" is the use's last part: its white space ends the use.
  u.end = usage.args ? token_end(usage.args->close) : u.name_end;
  return u;
}

Locate name_locate(const TextMacroIdentifier& id) {
  if (const SimpleIdentifier* s = id.id.get_if<Identifier::SimpleIdentifier>()) return s->loc;
  return id.id.get<Identifier::EscapedIdentifier>().loc;
}

VersionStackGuard::VersionStackGuard() : saved_(parser::version_stack()) {}
VersionStackGuard::~VersionStackGuard() { parser::version_stack() = std::move(saved_); }

Expected<Walked> run(std::string_view text, const fs::path& path, MacroTable&& defines, const Context& ctx) {
  if (text.size() > kMaxTextBytes) {
    return ends_work(ctx, too_long_text(path, ctx.use ? "the expansion in" : "file"));
  }
  return run_part(text, 0, text.size(), 1, path, std::move(defines), ctx);
}

Expected<Walked> run_source(std::string_view text, const fs::path& path, MacroTable defines,
                            const Context& ctx) {
  if (text.size() > kMaxTextBytes) return ends_work(ctx, too_long_text(path, "file"));
  // A byte-order mark is no part of the text; the offsets stay those of the file.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const uint64_t begin = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  return run_part(text, begin, text.size(), 1, path, std::move(defines), ctx);
}

Expected<Walked> run_part(std::string_view text, uint64_t begin, uint64_t end, uint32_t line,
                          const fs::path& path, MacroTable&& defines, const Context& ctx) {
  // A file's text is the one its messages' places are counted in, and its expansions' too.
  Context here = ctx;
  if (!ctx.use) here.file_text = text;
  // With recovery, the conditionals left open at the end where that is the failure.
  std::vector<std::pair<uint64_t, std::string_view>> left_open;
  // The failure of the parse of `t` at `offset`, and the offset of `t` it names. In an expansion every
  // position stands for the use it came from.
  const auto parse_error = [&](std::string_view t, std::optional<uint64_t> offset) {
    left_open.clear();
    // A conditional without its partner makes the grammar refuse it, or text after it: it is the cause.
    if (auto imbalance =
            conditional_imbalance(t.substr(begin, end - begin), ctx.recovery ? &left_open : nullptr)) {
      const uint64_t at = begin + imbalance->first;
      return std::pair{Error(ErrorKind::Preprocess{detail_at(here, path, at, std::move(imbalance->second))}),
                       std::optional<uint64_t>(at)};
    }
    std::string why = offset ? unreadable(t, *offset) : "the preprocessor cannot read the text";
    if (!offset) {
      return std::pair{Error(ErrorKind::Preprocess{ErrorKind::Detail{std::nullopt, {}, std::move(why)}}),
                       offset};
    }
    return std::pair{Error(ErrorKind::Preprocess{detail_at(here, path, *offset, std::move(why))}), offset};
  };
  const std::string_view part = text.substr(begin, end - begin);
  if (ctx.use && plain_text_only(part)) {
    // To the directive grammar this is one run of plain text (or nothing), which the walk of an
    // expansion gives back as it is: no parse is needed.
    if (part.size() > kMaxExpansionBytes) return too_long_expansion(ctx, path);
    if (ctx.sink) {
      ctx.sink->text.append(part);
      return Walked{nullptr, {}, {}, {}};
    }
    std::string plain = spare_text();
    plain.assign(part);
    return Walked{nullptr, std::move(plain), std::move(defines), {}};
  }
  if (ctx.use) {
    const ScanList::Lease pieces;
    if (scan_expansion(text, begin, end, line, ctx.in_string, *pieces)) {
      return Walker(text, path, std::move(defines), here).walk(*pieces);
    }
  }
  // With recovery, each failure of the parse is kept for the walk to give in its place, the directive
  // it lies in is blanked in a copy of the text, and the copy is parsed again.
  std::string blanked;
  std::string_view source = text;
  std::vector<Range> dropped;
  std::vector<std::pair<uint64_t, Error>> pending;
  bool cut = false;  // the rest of the part from a failure on was dropped
  std::optional<parser::PResult<PreprocessorText>> parsed;
  // An included file's text that this thread parsed before needs no parse.
  const bool cacheable = ctx.included && !ctx.use;
  const std::vector<int> versions_before = cacheable ? parser::version_stack() : std::vector<int>();
  if (cacheable) {
    if (const PreprocessorText* kept =
            ParsedIncludes::of_thread().find(path, text, begin, line, versions_before)) {
      // A copy (it shares the kept cells): the includes of the walk may add to the cache or empty it.
      const PreprocessorText tree = *kept;
      return Walker(text, path, std::move(defines), here).walk(tree);
    }
  }
  // A file's text is cut rather than parsed whole, but for one parsed before, whose tree is to be kept.
  // Where the grammar refuses a description, the whole text is parsed (and repaired, with recovery).
  if (!ctx.use && !(cacheable && ParsedIncludes::of_thread().parsed_before(path, text.size()))) {
    FileSplit split;
    if (split_file(text, begin, end, line, split)) {
#ifdef OSTREL_CHECK_FAST
      SplitCheck(text, split).file(begin, end, line);
#endif
      if (cacheable) ParsedIncludes::of_thread().seen(path, text.size());
      return Walker(text, path, std::move(defines), here).walk(split, begin, end);
    }
  }
  for (;;) {
    {
      // The keyword versions the parse meets act inside it only; the walk applies those of the groups it
      // keeps, and the main parse meets the copied directives itself.
      VersionStackGuard versions;
      parsed.emplace(
          parser::pp_parser(parser::Span{source.substr(begin, end - begin), uint32_t(begin), line, {}}));
    }
    const parser::PResult<PreprocessorText>& r = *parsed;
    std::optional<uint64_t> offset;
    if (!r.ok()) {
      const parser::Failure& f = r.failure();
      if (f.status != parser::Status::Incomplete && !f.report.empty()) offset = f.report.first_offset();
    } else if (!r.rest().empty()) {
      offset = r.rest().offset;
    } else {
      break;
    }
    auto [error, at] = parse_error(source, offset);
    if (!ctx.recovery) return std::move(error);
    if (blanked.empty()) {
      blanked.assign(text);
      source = blanked;
    }
    Recovery& rec = *ctx.recovery;
    const size_t room = rec.limit == 0 ? SIZE_MAX : rec.limit - std::min(rec.limit, rec.diagnostics->size());
    Range drop = at ? failed_directive(blanked, begin, end, *at) : Range(begin, end);
    rec.reparsed += end - begin;
    if (cut) {
      // A failure before the cut (a conditional left open earlier): the whole part goes, and the next
      // parse is the last.
      drop = Range(begin, end);
    } else if (pending.size() >= room ||
               rec.reparsed > kReparseBytesPerFile + kReparseBytesPerSourceByte * ctx.budget->source()) {
      // Past the limit the work ends at this failure: nothing after it needs a parse; past the bound on
      // parsing again, the rest of the text goes.
      drop = Range(drop.begin(), end);
      cut = true;
    }
    if (!blank(blanked, drop)) {
      // Text the grammar refuses though it is blank already: the rest goes, then the whole part.
      drop = Range(drop.begin(), end);
      if (!blank(blanked, drop)) {
        drop = Range(begin, end);
        if (!blank(blanked, drop)) return std::move(error);
      }
    }
    pending.emplace_back(at.value_or(begin), std::move(error));
    dropped.push_back(drop);
    // The conditionals left open before the last one (the failure) go at once, each with its line.
    for (size_t k = 0; !cut && k + 1 < left_open.size() && pending.size() < room; ++k) {
      const uint64_t o = begin + left_open[k].first;
      // The word is a view into the text, which the blanking changes.
      std::string why = *misplaced_directive(left_open[k].second);
      const Range line_of_it = failed_directive(blanked, begin, end, o);
      if (!blank(blanked, line_of_it)) continue;
      pending.emplace_back(o, Error(ErrorKind::Preprocess{detail_at(here, path, o, std::move(why))}));
      dropped.push_back(line_of_it);
    }
  }
  const PreprocessorText tree = parsed->take_node();
  if (cacheable && pending.empty())
    ParsedIncludes::of_thread().note(path, text, begin, line, versions_before, tree);
  Walker walker(source, path, std::move(defines), here);
  if (!pending.empty()) walker.recovered(std::move(dropped), std::move(pending));
  return walker.walk(tree);
}

Expected<Walked> run_file(const fs::path& path, MacroTable&& defines, const Context& ctx) {
  bool too_long = false;
  Expected<std::string> content = read_source(path, too_long);
  if (!content) return std::move(content).error();
  if (too_long) return ends_work(ctx, too_long_text(path, "file"));
  ctx.budget->add_source(content.value().size());
  Context file = ctx;
  file.cursor = nullptr;  // a reading of its own
  return run_source(content.value(), path, std::move(defines), file);
}

// A text longer than a place in the tree can count.
Error too_long_text(const fs::path& path, const char* what) {
  return Error(ErrorKind::Preprocess{ErrorKind::Detail{std::nullopt,
                                                       {},
                                                       std::string(what) + " " + path.string() +
                                                           " is longer than the limit of " +
                                                           std::to_string(kMaxTextBytes) + " bytes"}});
}

std::string place_of(const fs::path& path, std::string_view text, uint64_t offset) {
  const std::string_view before = text.substr(0, std::min<uint64_t>(offset, text.size()));
  const size_t lf = before.rfind('\n');
  const uint64_t column = before.size() - (lf == std::string_view::npos ? 0 : lf + 1) + 1;
  return path.string() + ":" + std::to_string(1 + std::count(before.begin(), before.end(), '\n')) + ":" +
         std::to_string(column);
}

ErrorKind::Detail detail_at(const Context& ctx, const fs::path& path, uint64_t offset, std::string reason,
                            bool with_expansions) {
  ErrorKind::Detail d;
  d.position = SourcePosition{path, ctx.use ? ctx.use->begin : offset};
  for (const ExpansionFrame* f = with_expansions ? ctx.expansion : nullptr; f != nullptr; f = f->outer) {
    if (f->definition_path) {
      d.expansions.push_back(ErrorKind::Expansion{std::string(f->name),
                                                  SourcePosition{*f->definition_path, f->definition_offset}});
    }
  }
  d.reason = std::move(reason);
  return d;
}

Error over_budget(const Context& ctx, const fs::path& path, const UseSite* outside) {
  if (!ctx.use && outside == nullptr) {
    return ends_work(ctx, Error(ErrorKind::Preprocess{ErrorKind::Detail{
                              std::nullopt,
                              {},
                              "the macro expansions of " + path.string() + " exceed the limit of " +
                                  std::to_string(ctx.budget->limit()) + " bytes that they may build"}}));
  }
  const UseSite& use = ctx.use ? *ctx.use : *outside;
  Context at = ctx;
  at.use = use;
  return ends_work(ctx, Error(ErrorKind::Preprocess{
                            detail_at(at, path, use.begin,
                                      "expansion of macro " + std::string(use.name) +
                                          " exceeds the limit of " + std::to_string(ctx.budget->limit()) +
                                          " bytes that the macro expansions of this file may build",
                                      false)}));
}

Error too_long_expansion(const Context& ctx, const fs::path& path) {
  const std::string name = ctx.use ? std::string(ctx.use->name) : std::string();
  return ends_work(ctx, Error(ErrorKind::Preprocess{
                            detail_at(ctx, path, 0,
                                      "expansion of macro " + name + " exceeds the limit of " +
                                          std::to_string(kMaxExpansionBytes) + " bytes of one expansion",
                                      false)}));
}

std::optional<Error> recover(const Context& ctx, Error error) {
  Recovery* r = ctx.recovery;
  if (r == nullptr || r->end != Recovery::End::kNo) return error;
  if (r->limit != 0 && r->diagnostics->size() >= r->limit) {
    r->end = Recovery::End::kLimit;
    return error;
  }
  // The includes around wrap it as they wrap the failure that goes up through them in the strict form.
  for (const IncludeFrame* f = ctx.included; f != nullptr; f = f->outer) {
    if (f->at) error = Error(ErrorKind::Include(*f->at), std::move(error));
  }
  r->diagnostics->push_back(std::move(error));
  return std::nullopt;
}

Error ends_work(const Context& ctx, Error error) {
  if (ctx.recovery && ctx.recovery->end == Recovery::End::kNo) ctx.recovery->end = Recovery::End::kFault;
  return error;
}

std::optional<std::string> misplaced_directive(std::string_view word) {
  const std::string w = "`" + std::string(word);
  if (word == "endif" || word == "else" || word == "elsif") return w + " without `ifdef or `ifndef";
  if (word == "ifdef" || word == "ifndef") return w + " without a matching `endif";
  if (word == "line") return "`line needs a line number, a file name in double quotes and a level 0, 1 or 2";
  if (word == "include") return "`include needs a file name in double quotes or angle brackets";
  if (word == "define" || word == "undef") return w + " needs a macro name";
  if (word == "timescale") return "`timescale needs a time unit and a precision, as in 1ns/1ps";
  if (parser::directive_word(word)) return "malformed " + w + " directive";
  return std::nullopt;
}

}  // namespace engine

namespace {

// What preprocessing gives with the table as the walk left it, to be handed on as a value or shared.
struct Whole {
  Preprocessed pre;
  engine::MacroTable table;
};

Expected<Whole> finish(Expected<engine::Walked> r, const std::filesystem::path& path) {
  if (!r) return std::move(r).error();
  if (r.value().text->text().size() > kMaxTextBytes)
    return engine::too_long_text(path, "the preprocessed text of");
  return Whole{Preprocessed{std::move(*r.value().text), {}, {}}, std::move(r.value().defines)};
}

// Runs a whole file from `start`, by `run` (given the table and the context), with `text_bytes` of source
// given rather than read and the recovery the options ask for: the text goes into the result as it is
// made, so that what was made stays where an error ends the work. Then that error is the last diagnostic
// (unless it is the one past the limit) and the table is empty. Only an error that recovery does not take
// (the file itself cannot be read) fails the call.
template <class Run>
Expected<Whole> run_whole(const std::filesystem::path& path, engine::MacroTable start,
                          const std::vector<std::filesystem::path>& include_paths, const Options& options,
                          uint64_t text_bytes, Run&& run) {
  engine::VersionStackGuard versions;
  engine::ExpansionBudget budget;
  budget.add_source(text_bytes);
  engine::Context ctx(include_paths, budget, options);
  engine::DesignNesting design;
  ctx.design = &design;
  if (!options.recover) return finish(run(std::move(start), ctx), path);
  Whole out;
  engine::Recovery recovery{&out.pre.diagnostics, options.error_limit};
  ctx.recovery = &recovery;
  ctx.into = &out.pre.text;
  Expected<engine::Walked> r = run(std::move(start), ctx);
  using End = engine::Recovery::End;
  if (!r) {
    if (recovery.end == End::kNo) return std::move(r).error();
    if (recovery.end == End::kFault && (recovery.limit == 0 || out.pre.diagnostics.size() < recovery.limit)) {
      out.pre.diagnostics.push_back(std::move(r).error());
    }
    return out;
  }
  out.table = std::move(r.value().defines);
  if (out.pre.text.text().size() > kMaxTextBytes) {
    // The text cannot be placed: none is given.
    out.pre.diagnostics.push_back(engine::too_long_text(path, "the preprocessed text of"));
    out.pre.text = PreprocessedText();
  }
  return out;
}

// A file read and run from `start`.
Expected<Whole> run_whole_file(const std::filesystem::path& path, engine::MacroTable start,
                               const std::vector<std::filesystem::path>& include_paths,
                               const Options& options) {
  return run_whole(path, std::move(start), include_paths, options, 0,
                   [&](engine::MacroTable d, const engine::Context& ctx) {
                     return engine::run_file(path, std::move(d), ctx);
                   });
}

// The result with its table as a value.
Expected<Preprocessed> with_defines(Expected<Whole> r) {
  if (!r) return std::move(r).error();
  r.value().pre.defines = std::move(r.value().table).flatten();
  return std::move(r.value().pre);
}

}  // namespace

Expected<Preprocessed> preprocess(const std::filesystem::path& path, const Defines& pre_defines,
                                  const std::vector<std::filesystem::path>& include_paths) {
  return preprocess(path, pre_defines, include_paths, Options{});
}

Expected<Preprocessed> preprocess(const std::filesystem::path& path, const Defines& pre_defines,
                                  const std::vector<std::filesystem::path>& include_paths,
                                  const Options& options) {
  return with_defines(run_whole_file(path, engine::MacroTable(pre_defines), include_paths, options));
}

Expected<SharedPreprocessed> preprocess_shared(const std::filesystem::path& path,
                                               const SharedMacrosPtr& start,
                                               const std::vector<std::filesystem::path>& include_paths,
                                               const Options& options) {
  Expected<Whole> r = run_whole_file(path, engine::MacroTable(start), include_paths, options);
  if (!r) return std::move(r).error();
  return SharedPreprocessed{std::move(r.value().pre), std::move(r.value().table).share()};
}

Expected<Preprocessed> preprocess_str(std::string_view text, const std::filesystem::path& path,
                                      const Defines& pre_defines,
                                      const std::vector<std::filesystem::path>& include_paths) {
  return preprocess_str(text, path, pre_defines, include_paths, Options{});
}

Expected<Preprocessed> preprocess_str(std::string_view text, const std::filesystem::path& path,
                                      const Defines& pre_defines,
                                      const std::vector<std::filesystem::path>& include_paths,
                                      const Options& options) {
  return with_defines(run_whole(path, engine::MacroTable(pre_defines), include_paths, options, text.size(),
                                [&](engine::MacroTable d, const engine::Context& ctx) {
                                  return engine::run_source(text, path, std::move(d), ctx);
                                }));
}

std::optional<std::string> add_command_line_define(Defines& defines, std::string_view spec) {
  const size_t eq = spec.find('=');
  const std::string_view name = spec.substr(0, eq);
  if (name.empty()) return "the macro name is empty";
  const auto rest = [](char c) { return parser::is_identifier_char(static_cast<unsigned char>(c)); };
  if (!parser::is_word_start(name[0]) || !std::all_of(name.begin() + 1, name.end(), rest)) {
    return "the macro name " + quoted_path(std::string(name)) + " is not an identifier";
  }
  Define def{std::string(name), {}, std::nullopt};
  if (eq != std::string_view::npos) {
    const std::string_view value = spec.substr(eq + 1);
    def.text = DefineText{std::string(value), {"<command line>", Range(0, value.size())}};
  }
  defines.insert_or_assign(std::string(name), std::move(def));
  return std::nullopt;
}

std::optional<std::string> identifier(RefNode node, std::string_view text) {
  Iter it(node);
  while (Opt<RefNode> n = it.next()) {
    if (const SimpleIdentifier* s = n->get_if<SimpleIdentifier>()) return std::string(s->loc.str(text));
    if (const EscapedIdentifier* e = n->get_if<EscapedIdentifier>()) return std::string(e->loc.str(text));
  }
  return std::nullopt;
}

}  // namespace ostrel
