// Macro expansion: binding arguments, substituting them into the body, preprocessing the result again.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <ostrel/nodes.hpp>
#include <ostrel/preprocess.hpp>

#include "framework/tokens.hpp"
#include "general/directive_scans.hpp"
#include "preprocess_engine.hpp"

namespace ostrel {
namespace {

using engine::append_escaped;

// What each byte is to the substitution of a body: a character of a word (which a formal may be), a
// character that may start something (a backtick, a backslash, a quotation mark, a slash), or neither.
enum ByteKind : uint8_t { kOther, kWord, kSpecial };
constexpr std::array<uint8_t, 256> kByteKinds = [] {
  std::array<uint8_t, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    const bool word = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    kinds[c] = word ? kWord : c == '`' || c == '\\' || c == '"' || c == '/' ? kSpecial : kOther;
  }
  return kinds;
}();

uint8_t byte_kind(char c) { return kByteKinds[static_cast<unsigned char>(c)]; }
bool is_word_char(char c) { return byte_kind(c) == kWord; }

// Calls f for each run of split_text, without copying.
template <class F>
void for_each_run(std::string_view text, F&& f) {
  bool word = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_word_char(text[i]) != word) {
      f(text.substr(start, i - start), word);
      start = i;
      word = !word;
    }
  }
  f(text.substr(start), word);
}

// The text a macro used inside a `" string gives, appended to the string: each string literal in it is
// escaped, as one in an actual is.
void append_escaping_literals(std::string_view text, std::string& out) {
  for (size_t i = 0; i < text.size();) {
    const size_t q = text.find('"', i);
    if (q == std::string_view::npos) {
      out.append(text.substr(i));
      return;
    }
    out.append(text.substr(i, q - i));
    // Up to the closing quotation mark, backslash escapes included.
    size_t e = q + 1;
    while (e < text.size() && text[e] != '"') e += text[e] == '\\' ? 2 : 1;
    e = std::min(e + 1, text.size());
    append_escaped(text.substr(q, e - q), out);
    i = e;
  }
}

using parser::is_blank;

// Copies the string literal that starts at `i` up to its closing quotation mark (or the end of the
// body), backslash escapes included, line continuations removed. Returns where the copy stopped.
size_t copy_string(std::string_view body, size_t i, std::string& out) {
  out.push_back('"');
  ++i;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '\\' && i + 1 < body.size()) {
      if (body[i + 1] != '\n') out.append(body.substr(i, 2));
      i += 2;
      continue;
    }
    out.push_back(c);
    ++i;
    if (c == '"') break;
  }
  return i;
}

// The end of the word that starts at `i` of a body.
size_t word_end(std::string_view body, size_t i) {
  while (i < body.size() && is_word_char(body[i])) ++i;
  return i;
}

// Where the one-line comment at `i` of a body ends: at the continuation that ends it (which then joins the
// lines as any other does), or at the end of the body.
size_t line_comment_end(std::string_view body, size_t i) {
  const size_t cont = body.find("\\\n", i + 2);
  return cont == std::string_view::npos ? body.size() : cont;
}

// Passes the block comment at `i` of a body to `f`, without its continuations (so that it keeps no line
// feed of the definition), and returns where it ends.
template <class F>
size_t block_comment(std::string_view body, size_t i, F&& f) {
  const size_t close = body.find("*/", i + 2);
  const size_t e = close == std::string_view::npos ? body.size() : close + 2;
  for (size_t k = i; k < e;) {
    const size_t cont = std::min(body.find("\\\n", k), e);
    f(body.substr(k, cont - k));
    k = cont + 2;
  }
  return e;
}

// The actuals bound to the formals of one use. Macros have few formals: a search along them costs less
// than hashing every word of the body.
class Bindings {
 public:
  // Binds `formal`, replacing the binding of an earlier formal of the same name.
  void set(std::string_view formal, std::string_view value) {
    if (std::string_view* v = slot(*this, formal)) {
      *v = value;
    } else if (size_ < kInPlace) {
      in_place_[size_++].item = Item(formal, value);
    } else {
      more_.emplace_back(formal, value);
    }
  }
  // The text bound to `word`, or nothing when no formal has that name.
  const std::string_view* find(std::string_view word) const { return slot(*this, word); }

 private:
  using Item = std::pair<std::string_view, std::string_view>;
  // The first formals are bound in place: a use allocates nothing for them.
  static constexpr size_t kInPlace = 8;

  // The value bound to `formal` in `self`, a Bindings or a const one.
  template <class Self,
            class Value = std::conditional_t<std::is_const_v<Self>, const std::string_view, std::string_view>>
  static Value* slot(Self& self, std::string_view formal) {
    for (size_t k = 0; k < self.size_; ++k) {
      // The first byte tells most words apart before a comparison of the whole name.
      auto& item = self.in_place_[k].item;
      if (item.first.size() == formal.size() && (formal.empty() || item.first[0] == formal[0]) &&
          item.first == formal) {
        return &item.second;
      }
    }
    for (auto& item : self.more_) {
      if (item.first == formal) return &item.second;
    }
    return nullptr;
  }

  // Left uninitialized but the first size_: a use clears nothing it does not bind.
  union Slot {
    Slot() {}
    Item item;
  };
  std::array<Slot, kInPlace> in_place_;
  size_t size_ = 0;  // the bindings in place
  std::vector<Item> more_;
};

class CompiledBody;
// What a substitution that records tells the body it reads: a formal, the bytes [begin, end) of the body,
// or a continuation that joins two lines, with white space after it or not.
void record_formal(CompiledBody* body, size_t begin, size_t end);
void record_join(CompiledBody* body, bool next_white);

// The substitution of one body: formals replaced by whole words, double backticks removed, line
// continuations joining the lines (with a blank between two characters that are not white space, so that
// the words of two lines stay apart), one-line comments dropped (a comment ends at a line continuation;
// left in, it would swallow every later line of the body once the lines are joined). An ordinary string
// literal is copied as written, continuations removed without a blank: nothing inside it is substituted
// and nothing starts a comment. `" opens and closes a string whose text takes part in substitution; its text
// is kept apart until it closes, so that the macros used inside it can be expanded first. `\`" stands for \".
// Block comments stay, without their continuations, for the nested preprocessing to drop.
// `Quoted` is called as bool(std::string_view text, std::string& out) with the text of each `"...`"
// string, to append to `out` between its quotation marks (false where it fails).
template <class Quoted>
class Substitution {
 public:
  // With `keep_lines` a line continuation becomes a line feed rather than going: the lines of a body
  // that holds directives end those directives as they would where the use stands.
  // With `recording` the text of a body without `" strings is made with the formals and the joins of
  // lines left out, each told to `recording` where it stands instead.
  Substitution(const Bindings& bindings, Quoted& quoted, bool keep_lines, CompiledBody* recording = nullptr)
      : bindings_(bindings), quoted_(quoted), keep_lines_(keep_lines), recording_(recording) {}

  // False when the result grows past kMaxExpansionBytes or a quoted string fails.
  bool run(std::string_view body, std::string& out) {
    const size_t n = body.size();
    size_t i = 0;
    // The bytes [from, i) of the body go in as they are: they are appended at once when something else
    // goes in, rather than word by word.
    size_t from = 0;
    const auto flush = [&] { (in_quote_ ? quote_ : out).append(body.substr(from, i - from)); };
    // The sizes grow but where a `" string closes or the body ends: checked after each thing that goes
    // in, and before those two.
    const auto too_long = [&] { return out.size() + quote_.size() + stretch_bytes_ > kMaxExpansionBytes; };
    const auto next_is = [&](size_t k, std::string_view t) { return body.substr(k, t.size()) == t; };
    while (i < n) {
      const char c = body[i];
      if (is_word_char(c)) {
        const size_t e = word_end(body, i);
        if (const std::string_view* b = bindings_.find(body.substr(i, e - i))) {
          flush();
          if (recording_) {
            record_formal(recording_, i, e);
          } else if (in_quote_) {
            append_stringified(*b);
          } else {
            out.append(*b);
          }
          from = e;
          if (too_long()) return false;
        }
        i = e;
        continue;
      }
      if (byte_kind(c) == kOther) {
        ++i;
        continue;
      }
      if (c == '\\' && next_is(i + 1, "\n")) {
        flush();
        std::string& dst = in_quote_ ? quote_ : out;
        // The joined lines keep a blank between them where neither side has white space: the line end
        // separated the two words.
        if (keep_lines_) {
          dst.push_back('\n');
        } else if (recording_) {
          if (i + 2 < n) record_join(recording_, is_blank(body[i + 2]));
        } else if (i + 2 < n && !is_blank(body[i + 2]) && !ends_white(dst)) {
          dst.push_back(' ');
        }
        i += 2;
      } else if (c == '`' && next_is(i + 1, "`")) {
        flush();
        i += 2;
      } else if (c == '`' && next_is(i + 1, "\"")) {
        flush();
        if (in_quote_ && too_long()) return false;
        i += 2;
        if (!toggle_quote(out)) return false;
      } else if (c == '`' && next_is(i + 1, "\\`\"")) {
        flush();
        if (in_quote_) {
          add_written("\\\"", "\\\"");
        } else {
          out.append("\\\"");
        }
        i += 4;
      } else if (c == '"' && !in_quote_) {
        flush();
        i = copy_string(body, i, out);
      } else if (c == '/' && !in_quote_ && next_is(i + 1, "/")) {
        flush();
        i = line_comment_end(body, i);
      } else if (c == '/' && !in_quote_ && next_is(i + 1, "*")) {
        flush();
        i = block_comment(body, i, [&](std::string_view t) { out.append(t); });
      } else {
        // A character that starts nothing here goes in as it is.
        ++i;
        continue;
      }
      from = i;
      if (too_long()) return false;
    }
    flush();
    if (too_long()) return false;
    // A `" never closed keeps its text, after its quotation mark, as it is.
    for (size_t k = 0; in_quote_ && k < stretches_.size(); ++k) {
      out.append(stretches_[k].written ? stretches_[k].raw : stretches_[k].text);
    }
    if (in_quote_) out.append(quote_);
    return out.size() <= kMaxExpansionBytes;
  }

 private:
  // An actual inside a `" string: each run of white space outside its string literals, line feeds
  // included, becomes one blank, so that the string stays on one line. A string literal in it stays as
  // written inside the string: its quotation marks and backslashes are escaped (\" and \\), so that the
  // string made holds the literal rather than ending at its first quotation mark, and nothing inside it
  // is expanded.
  void append_stringified(std::string_view a) {
    for (size_t i = 0; i < a.size();) {
      if (is_blank(a[i])) {
        while (i < a.size() && is_blank(a[i])) ++i;
        quote_.push_back(' ');
      } else if (a[i] == '"') {
        std::string literal;
        i = copy_string(a, i, literal);
        std::string escaped;
        append_escaped(literal, escaped);
        add_written(std::move(escaped), std::move(literal));
      } else {
        quote_.push_back(a[i++]);
      }
    }
  }

  // Ends the stretch of the open `" string that is expanded, and adds `text` after it as written (`raw`
  // where the string is never closed).
  void add_written(std::string text, std::string raw) {
    stretch_bytes_ += quote_.size() + text.size();
    stretches_.push_back(Stretch{std::move(quote_), false, {}});
    quote_.clear();
    stretches_.push_back(Stretch{std::move(text), true, std::move(raw)});
  }

  // True when the text made so far into `dst` ends in white space or is empty (the start of the body, or
  // of an open `" string), where nothing is joined. In a `" string the text before its last stretch counts.
  bool ends_white(const std::string& dst) const {
    const std::string* last = &dst;
    if (last->empty() && in_quote_ && !stretches_.empty()) last = &stretches_.back().text;
    return last->empty() || is_blank(last->back());
  }

  bool toggle_quote(std::string& out) {
    if (!in_quote_) {
      out.push_back('"');
      in_quote_ = true;
      return true;
    }
    in_quote_ = false;
    // Each stretch between two pieces written as they are (a \", a string literal of an actual) is
    // expanded on its own, so that the nested preprocessing never takes an escaped quotation mark for the
    // start of a string.
    stretches_.push_back(Stretch{std::move(quote_), false, {}});
    quote_.clear();
    for (const Stretch& st : stretches_) {
      if (st.written) {
        out.append(st.text);
      } else if (!quoted_(st.text, out)) {
        return false;
      }
    }
    stretches_.clear();
    stretch_bytes_ = 0;
    out.push_back('"');
    return true;
  }

  const Bindings& bindings_;
  Quoted& quoted_;
  const bool keep_lines_;
  CompiledBody* const recording_;
  // A stretch of an open `" string: text to expand, or text `written` as it is (with its `raw` form).
  struct Stretch {
    std::string text;
    bool written = false;
    std::string raw;
  };
  bool in_quote_ = false;
  std::string quote_;               // the text of the open `" string since its last stretch
  std::vector<Stretch> stretches_;  // its stretches before that
  size_t stretch_bytes_ = 0;
};

// The substitution of a body without `" strings, read once for all its uses: the text that goes in as it
// is, the formals and the line continuations, in order. A use then appends the pieces and its actuals
// without a scan of the body. It gives what Substitution gives, which a body with a `" string takes: the
// text of such a string depends on the macros it uses when it closes.
class CompiledBody {
 public:
  using Formals = std::vector<std::pair<std::string, std::optional<std::string>>>;

  // Reads `body` by the generic substitution, every formal bound, recording where each formal and join
  // stands in the text it makes.
  CompiledBody(std::string_view body, const Formals& formals, bool keep_lines)
      : body_(body), keep_lines_(keep_lines) {
    Bindings every;
    for (const auto& f : formals) {
      formals_.push_back(f.first);
      every.set(f.first, {});
    }
    const auto none = [](std::string_view, std::string&) { return false; };
    Substitution(every, none, keep_lines, this).run(body_, text_);
    end_text();
  }

  // True when this is the substitution of `body` for `formals`.
  bool is_for(std::string_view body, const Formals& formals, bool keep_lines) const {
    if (body_ != body || keep_lines_ != keep_lines || formals_.size() != formals.size()) return false;
    for (size_t k = 0; k < formals.size(); ++k) {
      if (formals_[k] != formals[k].first) return false;
    }
    return true;
  }

  // Appends the substitution with `bindings` to `out`; false when it grows past kMaxExpansionBytes.
  bool run(const Bindings& bindings, std::string& out) const {
    for (const Op& op : ops_) {
      if (op.kind == Kind::kText) {
        out.append(text_, op.begin, op.size);
      } else if (op.kind == Kind::kFormal) {
        const std::string_view word = std::string_view(body_).substr(op.begin, op.size);
        const std::string_view* b = bindings.find(word);
        out.append(b ? *b : word);
        if (out.size() > kMaxExpansionBytes) return false;
      } else if (!op.next_white && !out.empty() && !is_blank(out.back())) {
        // A line continuation between two characters that are not white space.
        out.push_back(' ');
      }
    }
    return out.size() <= kMaxExpansionBytes;
  }

  void formal(size_t begin, size_t end) {
    end_text();
    ops_.push_back(
        Op{Kind::kFormal, false, static_cast<uint32_t>(begin), static_cast<uint32_t>(end - begin)});
  }
  void join(bool next_white) {
    end_text();
    ops_.push_back(Op{Kind::kJoin, next_white, 0, 0});
  }

 private:
  enum class Kind : uint8_t { kText, kFormal, kJoin };
  struct Op {
    Kind kind;
    bool next_white;  // of a kJoin: white space follows the continuation
    uint32_t begin;   // of a kText its bytes in text_, of a kFormal its name in body_
    uint32_t size;
  };

  // The text made since the last formal or join is a piece of its own.
  void end_text() {
    if (text_.size() > ended_) {
      ops_.push_back(Op{Kind::kText, false, static_cast<uint32_t>(ended_),
                        static_cast<uint32_t>(text_.size() - ended_)});
    }
    ended_ = text_.size();
  }

  std::string body_;
  std::vector<std::string> formals_;
  bool keep_lines_;
  std::string text_;  // the text the body makes but for its formals and joins
  size_t ended_ = 0;  // the end of the last piece of text_
  std::vector<Op> ops_;
};

void record_formal(CompiledBody* body, size_t begin, size_t end) { body->formal(begin, end); }
void record_join(CompiledBody* body, bool next_white) { body->join(next_white); }

// The substitution of `body`, which holds no `" string, for a macro with `formals`: read at its first use,
// kept with those of the bodies used last (by where the body lies, checked against a copy of it), or
// nothing for a body longer than those kept. Each place has two slots, the one used last kept where a
// third body comes: two macros used in turn whose bodies share a place are not read again and again.
const CompiledBody* compiled(std::string_view body, const CompiledBody::Formals& formals, bool keep_lines) {
  constexpr size_t kPlaces = 32;
  constexpr size_t kLongestKept = size_t{8} << 10;  // at most about 1 MB kept for each thread
  if (body.size() > kLongestKept) return nullptr;
  thread_local std::array<std::array<std::optional<CompiledBody>, 2>, kPlaces> kept;
  thread_local std::array<uint8_t, kPlaces> last;  // the slot of each place used last
  // The high bits of a product by an odd constant: the allocator's addresses differ in few low bits.
  const uint64_t at = reinterpret_cast<uintptr_t>(body.data());
  const size_t place = size_t((at * 0x9E3779B97F4A7C15ull) >> 59) % kPlaces;
  for (uint8_t k = 0; k < 2; ++k) {
    std::optional<CompiledBody>& c = kept[place][k];
    if (c && c->is_for(body, formals, keep_lines)) {
      last[place] = k;
      return &*c;
    }
  }
  const uint8_t k = last[place] ^ 1;
  last[place] = k;
  return &kept[place][k].emplace(body, formals, keep_lines);
}

// An actual as it is bound: its comments go, as they do from a file's text (a block comment leaves its
// line feeds, a line comment the line feed after it, and a comment that leaves none a blank where no
// white space stands beside it), and a double backtick pastes the texts on either side together. String
// literals stay as written. `a` itself where it holds neither; else the text is made in stores[k], the stores
// being made, one for each actual, at the first actual that needs one.
std::string_view bound_text(std::span<const std::string_view> actuals, size_t k,
                            std::vector<std::string>& stores) {
  const std::string_view a = actuals[k];
  if (a.find('/') == std::string_view::npos && a.find("``") == std::string_view::npos) return a;
  if (stores.empty()) stores.resize(actuals.size());  // once: the views into them stay valid
  std::string& store = stores[k];
  for (size_t i = 0; i < a.size();) {
    const char c = a[i];
    const size_t comment = c == '/' ? parser::comment_length(a.substr(i)) : 0;
    if (c == '"') {
      // Up to the closing quotation mark, backslash escapes included.
      size_t e = i + 1;
      while (e < a.size() && a[e] != '"') e += a[e] == '\\' ? 2 : 1;
      e = std::min(e + 1, a.size());
      store.append(a.substr(i, e - i));
      i = e;
    } else if (comment != 0 && comment != std::string_view::npos) {
      const std::string_view text = a.substr(i, comment);
      const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
      store.append(lines, '\n');
      i += comment;
      if (lines == 0 && !store.empty() && !parser::is_blank(store.back()) && i < a.size() &&
          !parser::is_blank(a[i])) {
        store.push_back(' ');
      }
    } else if (c == '`' && i + 1 < a.size() && a[i + 1] == '`') {
      i += 2;
    } else {
      store.push_back(c);
      ++i;
    }
  }
  return store;
}

// True when a body holds a directive that ends with its line, or a conditional: the lines of such a
// body, which its continuations join, are kept apart for the directives inside it. `__FILE__ and
// `__LINE__ and macro uses do not count.
bool holds_line_directive(std::string_view body) {
  if (body.find("\\\n") == std::string_view::npos) return false;
  const auto read = [](std::string_view body) {
    for (size_t p = body.find('`'); p != std::string_view::npos; p = body.find('`', p + 1)) {
      size_t e = p + 1;
      while (e < body.size() && parser::is_identifier_char(static_cast<unsigned char>(body[e]))) ++e;
      const std::string_view w = body.substr(p + 1, e - p - 1);
      if (w == "__FILE__" || w == "__LINE__") continue;
      if (parser::directive_word(w) || w == "else" || w == "elsif" || w == "endif") return true;
    }
    return false;
  };
  // The answers for the bodies read last, by where the body lies and checked against a copy of it: a
  // macro used again and again is read once, and a body changed in place is read again.
  struct Answer {
    std::string body;
    bool holds = false;
  };
  constexpr size_t kAnswers = 16;
  constexpr size_t kLongestKept = 4096;
  thread_local std::array<Answer, kAnswers> answers;
  if (body.size() > kLongestKept) return read(body);
  Answer& a = answers[(reinterpret_cast<uintptr_t>(body.data()) / 16) % kAnswers];
  if (a.body != body) {
    a.body.assign(body);
    a.holds = read(body);
  }
  return a.holds;
}

// False when no `" string of the body of `def` can hold a backtick once its formals are bound to
// `actuals` (or their defaults): then the substitution preprocesses none of them, and the definition
// cannot change while it is in use. A backtick of the body counts but in `", `\`" and ``, which give
// none, and so does one of any actual or default.
bool may_preprocess_quoted(const Define& def, std::span<const std::string_view> actuals) {
  const std::string_view body = def.text->text;
  for (size_t p = body.find('`'); p != std::string_view::npos; p = body.find('`', p)) {
    const std::string_view at = body.substr(p + 1);
    if (at.starts_with('"') || at.starts_with('`')) {
      p += 2;
    } else if (at.starts_with("\\`\"")) {
      p += 4;
    } else {
      return true;
    }
  }
  const auto ticked = [](std::string_view t) { return t.find('`') != std::string_view::npos; };
  if (std::any_of(actuals.begin(), actuals.end(), ticked)) return true;
  return std::any_of(def.arguments.begin(), def.arguments.end(),
                     [&](const auto& formal) { return formal.second && ticked(*formal.second); });
}

// The macros every text starts with: the coverage control constants.
const Defines& predefined() {
  static const Defines table = [] {
    constexpr std::pair<std::string_view, std::string_view> kMacros[] = {
        {"SV_COV_START", "0"},      {"SV_COV_STOP", "1"},       {"SV_COV_RESET", "2"},
        {"SV_COV_CHECK", "3"},      {"SV_COV_MODULE", "10"},    {"SV_COV_HIER", "11"},
        {"SV_COV_ASSERTION", "20"}, {"SV_COV_FSM_STATE", "21"}, {"SV_COV_STATEMENT", "22"},
        {"SV_COV_TOGGLE", "23"},    {"SV_COV_OVERFLOW", "-2"},  {"SV_COV_ERROR", "-1"},
        {"SV_COV_NOCOV", "0"},      {"SV_COV_OK", "1"},         {"SV_COV_PARTIAL", "2"}};
    Defines d;
    for (const auto& [name, value] : kMacros) {
      d.emplace(std::string(name),
                Define{std::string(name),
                       {},
                       DefineText{std::string(value), {"<predefined>", Range(0, value.size())}}});
    }
    return d;
  }();
  return table;
}

}  // namespace

std::vector<std::string> split_text(std::string_view text) {
  std::vector<std::string> runs;
  for_each_run(text, [&](std::string_view run, bool) { runs.emplace_back(run); });
  return runs;
}

namespace engine {

namespace {

// The path of a definition as its expansion entries hold it: one copy for each run of expansions of
// definitions from the same file, rather than one for each entry.
std::shared_ptr<const std::filesystem::path> shared_path(const std::filesystem::path& p) {
  thread_local std::shared_ptr<const std::filesystem::path> last;
  if (!last || last->native() != p.native()) last = std::make_shared<const std::filesystem::path>(p);
  return last;
}

}  // namespace

void append_escaped(std::string_view literal, std::string& out) {
  for (const char c : literal) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
}

std::optional<const Define*> lookup(const MacroTable& defines, std::string_view name) {
  if (std::optional<const Define*> found = defines.find(name)) return found;
  // Every predefined macro's name has this prefix: another name needs no second search.
  if (!name.starts_with("SV_COV_")) return std::nullopt;
  const auto found = predefined().find(std::string(name));
  if (found == predefined().end()) return std::nullopt;
  return entry_of(found->second);
}

Expected<Expanded> expand(const MacroUse& use, const std::filesystem::path& path, MacroTable&& defines,
                          const Context& ctx, bool with_args, const std::optional<const Define*>* known,
                          Expanded* into) {
  // The name as errors and the entry hold it: a string made only for them.
  const std::string_view name = use.name;
  std::span<const std::string_view> actuals;
  if (use.has_args && with_args) actuals = use.actuals;
  const auto detail = [&](std::string reason, bool with_expansions = true) {
    return detail_at(ctx, path, use.begin, std::move(reason), with_expansions);
  };

  const std::optional<const Define*> found = known ? *known : lookup(defines, name);
  if (!found) {
    if (std::optional<std::string> why = misplaced_directive(name)) {
      return Error(ErrorKind::Preprocess{detail(std::move(*why))});
    }
    return Error(ErrorKind::DefineNotFound{std::string(name),
                                           detail("macro " + std::string(name) + " is not defined")});
  }
  if (!*found) {
    return Error(ErrorKind::DefineTextNotFound{
        std::string(name), detail("macro " + std::string(name) + " is defined without a text to expand")});
  }
  // A `" string in the body is preprocessed during the substitution where a backtick stands inside it,
  // which may change or remove this definition while its formals, defaults and body are in use: then
  // the expansion works on a copy.
  const bool quoting = (*found)->text && (*found)->text->text.find("`\"") != std::string::npos;
  std::optional<Define> kept;
  if (quoting && may_preprocess_quoted(**found, actuals)) kept = **found;
  const Define& def = kept ? *kept : **found;

  // A formal that repeats an earlier one's name overwrites its binding; extra actuals are dropped. An
  // actual left empty (nothing but white space) takes the formal's default when it has one, and is
  // the empty text otherwise.
  auto blank = [](std::string_view a) {
    return a.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
  };
  Bindings bindings;
  std::vector<std::string> stores;
  size_t bound_bytes = 0;
  for (size_t i = 0; i < def.arguments.size(); ++i) {
    const auto& [formal, dflt] = def.arguments[i];
    const std::string_view actual = i < actuals.size() ? bound_text(actuals, i, stores) : std::string_view();
    if (i < actuals.size() && !(dflt && blank(actual))) {
      bindings.set(formal, actual);
      bound_bytes += actual.size();
    } else if (dflt) {
      bindings.set(formal, *dflt);
      bound_bytes += dflt->size();
    } else {
      const std::string why = use.has_args && with_args
                                  ? "too few arguments to macro " + std::string(name)
                                  : "macro " + std::string(name) + " is used without arguments";
      return Error(ErrorKind::DefineArgNotFound{
          formal, detail(why + ": formal " + formal + " has no value and no default")});
    }
  }
  if (ctx.expansion_depth >= kMaxExpansionDepth) {
    // A macro that uses itself, directly or through others, ends here.
    bool recursive = false;
    for (const ExpansionFrame* f = ctx.expansion; f != nullptr && !recursive; f = f->outer) {
      recursive = f->name == use.name;
    }
    const std::string limit = "the limit of " + std::to_string(kMaxExpansionDepth);
    return Error(ErrorKind::Preprocess{detail(
        recursive ? "macro " + std::string(name) + " uses itself: expansions nested deeper than " + limit
                  : "macro expansions nested deeper than " + limit + ", at macro " + std::string(name),
        false)});
  }

  // The entry of this expansion is made now, its range once the text is known: the preprocessing of
  // the result takes the macro table, and may change this definition.
  std::optional<ExpansionEntry> entry;
  if (def.text) {
    entry.emplace(ExpansionEntry{Range(0, 0), std::string(name), shared_path(def.text->origin.first),
                                 def.text->origin.second.begin()});
  }
  const ExpansionFrame frame{use.name, entry ? entry->definition_path : nullptr,
                             entry ? entry->definition_offset : 0, ctx.expansion};
  Context inner = ctx;
  inner.sink = nullptr;
  inner.expansion_depth += 1;
  inner.expansion = &frame;
  inner.lead = nullptr;
  inner.string_own = false;
  if (!inner.use) inner.use = use.site(with_args);

  // Replacements are not scanned again. The macros used inside a `" string are expanded there, with
  // nothing put after each expansion: a blank would change the string.
  std::optional<Error> quoted_error;
  const auto quoted = [&](std::string_view q, std::string& out) {
    if (q.find('`') == std::string_view::npos) {
      out.append(q);
      return true;
    }
    Context in_string = inner;
    in_string.in_string = true;
    in_string.string_own = true;
    Expected<Walked> r = run(q, path, std::move(defines), in_string);
    if (!r) {
      quoted_error = std::move(r).error();
      return false;
    }
    defines = std::move(r.value().defines);
    // The text of the expansions (the outermost cover the nested ones, which follow them) has its string
    // literals escaped; the rest is the string's own text.
    const std::string& plain = r.value().plain;
    size_t p = 0;
    for (const ExpansionEntry& e : r.value().plain_expansions) {
      if (e.range.begin() < p) continue;
      out.append(plain, p, e.range.begin() - p);
      append_escaping_literals(
          std::string_view(plain).substr(e.range.begin(), e.range.end() - e.range.begin()), out);
      p = e.range.end();
    }
    out.append(plain, p);
    return true;
  };
  // A macro defined without a body (`define NAME, -D NAME) expands to nothing.
  const std::string_view body = def.text ? std::string_view(def.text->text) : std::string_view();
  std::string result = spare_text();
  // Room for the body with each formal used once, and the blank after it: most results need no more.
  result.reserve(body.size() + bound_bytes + 1);
  const bool keep_lines = holds_line_directive(body);
  const CompiledBody* fast = quoting ? nullptr : compiled(body, def.arguments, keep_lines);
  bool substituted = false;
  if (fast) {
    substituted = fast->run(bindings, result);
#ifdef OSTREL_CHECK_FAST
    std::string generic;
    generic.reserve(result.size());
    const bool generic_ok = Substitution(bindings, quoted, keep_lines).run(body, generic);
    if (generic_ok != substituted || (substituted && generic != result)) {
      std::fprintf(stderr, "the compiled substitution of macro %s differs from the generic one\n",
                   std::string(name).c_str());
      std::abort();
    }
#endif
  } else {
    substituted = Substitution(bindings, quoted, keep_lines).run(body, result);
  }
  if (!substituted) {
    if (quoted_error) return std::move(*quoted_error);
    return too_long_expansion(inner, path);
  }
  if (!ctx.budget->spend(result.size())) return over_budget(inner, path);
  if (ctx.in_string) {
    // Inside a string the blanks around the body would become part of it.
    const size_t b = result.find_first_not_of(" \t");
    result.erase(0, b == std::string::npos ? result.size() : b);
    result.erase(result.find_last_not_of(" \t") + 1);
  } else {
    // Keeps the expansion apart from a word that follows the use.
    result += ' ';
  }
  if (plain_text_only(result)) {
    // Text without directives and comments is its own preprocessing (run would copy it): it is kept.
    if (result.size() > kMaxExpansionBytes) return too_long_expansion(inner, path);
    if (keep_lines) std::replace(result.begin(), result.end(), '\n', ' ');
    if (into) {
      if (entry) {
        entry->range = Range(into->text.size(), into->text.size() + result.size());
        into->expansions.push_back(std::move(*entry));
      }
      into->text.append(result);
      return Expanded{};
    }
    std::vector<ExpansionEntry> expansions = spare_entries();
    if (entry) {
      entry->range = Range(0, result.size());
      expansions.push_back(std::move(*entry));
    }
    return Expanded{std::move(result), std::move(defines), std::move(expansions)};
  }
  const bool has_entry = entry.has_value();
  Context last = inner;
  last.lead = has_entry ? &entry : nullptr;
  last.sink = into;
  // Where this expansion's text and entries begin in `into`.
  const size_t base = into ? into->text.size() : 0;
  const size_t first = into ? into->expansions.size() : 0;
  Expected<Walked> r = run(result, path, std::move(defines), last);
  if (!r) return std::move(r).error();
  give_back_text(std::move(result));
  if (into) {
    if (entry) into->expansions.insert(into->expansions.begin() + std::ptrdiff_t(first), std::move(*entry));
    if (has_entry) into->expansions[first].range = Range(base, into->text.size());
    if (keep_lines) std::replace(into->text.begin() + std::ptrdiff_t(base), into->text.end(), '\n', ' ');
    return Expanded{};
  }
  std::vector<ExpansionEntry> expansions = std::move(r.value().plain_expansions);
  if (entry) {
    // The walk did not take the entry (its text needed none): it goes first all the same.
    expansions.insert(expansions.begin(), std::move(*entry));
  }
  if (has_entry) expansions.front().range = Range(0, r.value().plain.size());
  // The lines kept for the directives of the body end with them: the expansion keeps no line feed.
  if (keep_lines) std::replace(r.value().plain.begin(), r.value().plain.end(), '\n', ' ');
  return Expanded{std::move(r.value().plain), std::move(r.value().defines), std::move(expansions)};
}

}  // namespace engine

Expected<Expansion> resolve_text_macro_usage(const TextMacroUsage& usage, std::string_view text,
                                             const std::filesystem::path& path, const Defines& defines,
                                             const std::vector<std::filesystem::path>& include_paths) {
  engine::VersionStackGuard versions;
  engine::ExpansionBudget budget;
  budget.add_source(text.size());
  static const Options strict;
  engine::Context ctx(include_paths, budget, strict);
  ctx.file_text = text;
  const engine::MacroUse use = engine::macro_use(usage, text);
  Expected<engine::Expanded> r = engine::expand(use, path, engine::MacroTable(defines), ctx);
  if (!r) return std::move(r).error();
  const engine::UseSite site = use.site(true);
  return Expansion{std::move(r.value().text), path, Range(site.begin, site.end),
                   std::move(r.value().defines).flatten()};
}

}  // namespace ostrel
