// Error and ErrorKind: construction, causes, backtraces and the display and debug texts.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string_view>

#include <ostrel/errors.hpp>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
// Without this macro capture() leaves the frame list empty and to_string() has nothing to list, so
// both still compile and run where the header is absent.
#define OSTREL_HAS_EXECINFO 1
#endif

namespace ostrel {
namespace {

constexpr char kHexLower[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";

// Characters that would not show, or would change the layout around them, when written as they are:
// controls, invisible format characters, line and paragraph separators and noncharacters.
bool is_printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
  if (c == 0xad || c == 0x61c || c == 0x180e || c == 0xfeff) return false;
  if ((c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f)) {
    return false;
  }
  // The mask drops the plane number, so the last test catches the final two code points of each
  // plane: 0x1fffe and 0x1ffff both give 0xfffe.
  if ((c >= 0xfff9 && c <= 0xfffb) || (c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe) return false;
  if (c >= 0xe0000 && c <= 0xe007f) return false;
  return true;
}

// The length of the well-formed UTF-8 sequence at the start of `s` and its code point; 0 when the
// bytes there do not form one (overlong forms and surrogates included).
size_t decode_utf8(std::string_view s, char32_t& c) {
  // Reads the first byte unchecked, so `s` must not be empty; the loop in quoted_path guarantees
  // that.
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  size_t len = 0;
  unsigned char lo = 0x80, hi = 0xbf;  // the range allowed for the second byte
  // 0xc0 and 0xc1 are left out because they could only start overlong forms of values below 0x80.
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    len = 2;
    c = b0 & 0x1f;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    len = 3;
    c = b0 & 0x0f;
    // After 0xe0 a smaller second byte would be overlong: e0 9f bf is 0x7ff, which fits in two
    // bytes.
    if (b0 == 0xe0) lo = 0xa0;
    // Stops short of the surrogates: ed a0 80 would be 0xd800.
    if (b0 == 0xed) hi = 0x9f;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    len = 4;
    c = b0 & 0x07;
    if (b0 == 0xf0) lo = 0x90;
    // Keeps the value within Unicode: f4 90 80 80 would be 0x110000, one past the last code point.
    if (b0 == 0xf4) hi = 0x8f;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xbf)) return 0;
    // Each continuation byte adds six bits: e2 82 ac goes 0x2, 0x82, 0x20ac. On a return of 0, `c`
    // may already hold part of a value, so callers must test the length first.
    c = (c << 6) | (b & 0x3f);
  }
  return len;
}

void append_code_point_escape(std::string& out, char32_t c) {
  out += "\\u{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const unsigned digit = (c >> shift) & 0xf;
    if (digit != 0 || started || shift == 0) {
      out += kHexLower[digit];
      started = true;
    }
  }
  out += '}';
}

std::string system_error_debug(const std::error_code& code) {
  return std::string(code.category().name()) + " error " + std::to_string(code.value()) + ": " +
         code.message();
}

}  // namespace

// Backslashes and quotes in the path are themselves escaped, so an escape in the result cannot be
// confused with the same characters in the name. The bytes a, ff, " give "a\xFF\"".
std::string quoted_path(const std::filesystem::path& path) {
  const std::string bytes = path.string();
  std::string out;
  out.reserve(bytes.size() + 2);
  out += '"';
  std::string_view rest = bytes;
  while (!rest.empty()) {
    char32_t c = 0;
    const size_t len = decode_utf8(rest, c);
    // Only one byte is consumed, so decoding resumes at the very next one. For e2 82 22 the first
    // two bytes become \xE2\x82 and the quote after them is still seen and escaped.
    if (len == 0) {
      const auto b = static_cast<unsigned char>(rest[0]);
      out += "\\x";
      out += kHexUpper[b >> 4];
      out += kHexUpper[b & 0xf];
      rest.remove_prefix(1);
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
      case '\\':
        out += '\\';
        out += static_cast<char>(c);
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (is_printable(c)) {
          // Copies the original bytes, all `len` of them, so printable non-ASCII text stays
          // readable.
          out.append(rest.substr(0, len));
        } else {
          append_code_point_escape(out, c);
        }
    }
    rest.remove_prefix(len);
  }
  out += '"';
  return out;
}

// Gives None, or for offset 12 in a.txt: Some(("a.txt", 12)).
std::string debug_string(const std::optional<SourcePosition>& position) {
  if (!position) return "None";
  return "Some((" + quoted_path(position->path) + ", " + std::to_string(position->offset) + "))";
}

namespace {

std::string with_reason(std::string text, const ErrorKind::Detail& d, const char* open, const char* close) {
  if (d.reason.empty()) return text;
  return text + open + d.reason + close;
}

}  // namespace

// The pointer leads into this kind's own value, so it must not outlive the kind. Kinds that carry
// no detail give null, which callers have to check.
const ErrorKind::Detail* ErrorKind::detail() const noexcept {
  if (const auto* k = get_if<Preprocess>()) return &k->detail;
  if (const auto* k = get_if<DefineArgNotFound>()) return &k->detail;
  if (const auto* k = get_if<DefineTextNotFound>()) return &k->detail;
  if (const auto* k = get_if<DefineNotFound>()) return &k->detail;
  return nullptr;
}

// The visitor has one overload per kind and no catch-all, so a new kind needs its own overload
// here.
std::string to_string(const ErrorKind& kind) {
  struct Display {
    std::string operator()(const ErrorKind::Io&) const { return "IO error"; }
    std::string operator()(const ErrorKind::File& k) const {
      std::string out = "File error: " + quoted_path(k.path);
      switch (k.why) {
        case ErrorKind::File::Why::NotFound:
          return out + ": not found";
        case ErrorKind::File::Why::Directory:
          return out + ": is a directory";
        case ErrorKind::File::Why::PermissionDenied:
          return out + ": permission denied";
        case ErrorKind::File::Why::Other:
          break;
      }
      return out;
    }
    std::string operator()(const ErrorKind::Include&) const { return "Include error"; }
    std::string operator()(const ErrorKind::Parse& k) const {
      return "Parse error: " + debug_string(k.position);
    }
    std::string operator()(const ErrorKind::Preprocess& k) const {
      return with_reason("Preprocess error", k.detail, ": ", "");
    }
    std::string operator()(const ErrorKind::DefineArgNotFound& k) const {
      return with_reason("Define argument not found: " + k.name, k.detail, " (", ")");
    }
    std::string operator()(const ErrorKind::DefineTextNotFound& k) const {
      return with_reason("Define text not found: " + k.name, k.detail, " (", ")");
    }
    // The same text as DefineTextNotFound: only the kind (and the reason) tells a missing macro from
    // one without a body.
    std::string operator()(const ErrorKind::DefineNotFound& k) const {
      return with_reason("Define text not found: " + k.name, k.detail, " (", ")");
    }
    std::string operator()(const ErrorKind::OutOfMemory& k) const {
      // The parentheses matter: without them the condition would not apply to the reason alone. An
      // empty reason leaves no trailing colon.
      return "out of memory while parsing " + quoted_path(k.path) + (k.reason.empty() ? "" : ": " + k.reason);
    }
  };
  return std::visit(Display{}, kind.value());
}

std::ostream& operator<<(std::ostream& out, const ErrorKind& kind) { return out << to_string(kind); }

Backtrace Backtrace::capture() {
  Backtrace trace;
#ifdef OSTREL_HAS_EXECINFO
  // Deeper stacks are cut off here: at most 64 frames are fetched, of which 63 are kept.
  constexpr int kMaxFrames = 64;
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  // The first frame is this function.
  if (count > 1) trace.frames_.assign(frames + 1, frames + count);
#endif
  return trace;
}

std::string Backtrace::to_string() const {
  std::string out = "Backtrace [";
#ifdef OSTREL_HAS_EXECINFO
  // backtrace_symbols allocates one block for the array and its strings, so the single free below
  // releases everything. It returns null on failure, and the loop then falls back to plain
  // addresses.
  char** symbols =
      frames_.empty() ? nullptr : ::backtrace_symbols(frames_.data(), static_cast<int>(frames_.size()));
#endif
  for (size_t i = 0; i < frames_.size(); ++i) {
    out += "\n  ";
    out += std::to_string(i);
    out += ": ";
#ifdef OSTREL_HAS_EXECINFO
    if (symbols != nullptr) {
      out += symbols[i];
      continue;
    }
#endif
    // Two hex digits per byte hold any address, so to_chars cannot run out of room. It writes no
    // terminator, hence the append up to `end`.
    char hex[2 * sizeof(uintptr_t)];
    const auto end = std::to_chars(hex, hex + sizeof hex, reinterpret_cast<uintptr_t>(frames_[i]), 16).ptr;
    out += "0x";
    out.append(hex, end);
  }
#ifdef OSTREL_HAS_EXECINFO
  std::free(symbols);
#endif
  out += frames_.empty() ? "]" : "\n]";
  return out;
}

// This is the constructor that records the stack; those taking a cause store that in the same slot
// instead.
Error::Error(ErrorKind kind) : inner_{std::move(kind), Backtrace::capture()} {}

Error::Error(ErrorKind kind, std::error_code cause) : inner_{std::move(kind), cause} {}

// An Error cannot contain itself by value, so the cause moves to the heap and this error becomes
// its sole owner.
Error::Error(ErrorKind kind, Error cause)
    : inner_{std::move(kind), std::make_unique<Error>(std::move(cause))} {}

Error::Error(ErrorKind kind, Backtrace backtrace) : inner_{std::move(kind), std::move(backtrace)} {}

Error::Error(std::error_code io_error) : inner_{ErrorKind::Io{}, io_error} {}

// Starts from an empty Backtrace, which costs no stack capture, and then replaces it with a copy
// of the other's cause.
Error::Error(const Error& other) : inner_{other.inner_.kind, Backtrace{}} {
  // Deep copy: an Error owns its whole chain of causes.
  if (const Error* cause = other.error_cause()) {
    // Calls this constructor again for the cause, one level of recursion per link of the chain.
    inner_.cause = std::make_unique<Error>(*cause);
  } else if (const std::error_code* code = other.system_cause()) {
    inner_.cause = *code;
  } else {
    inner_.cause = std::get<Backtrace>(other.inner_.cause);
  }
}

Error& Error::operator=(const Error& other) {
  // The full copy is made before anything is assigned, so if copying throws, this error keeps its
  // old value.
  if (this != &other) *this = Error(other);
  return *this;
}

// Null has two origins: the slot holds something else, or its pointer was emptied by a move.
const Error* Error::error_cause() const noexcept {
  const auto* cause = std::get_if<std::unique_ptr<Error>>(&inner_.cause);
  return cause != nullptr ? cause->get() : nullptr;
}

// Follows the causes to the innermost error, since wrapping an error records no new trace. The
// result is null when the chain ends in a system error code.
const Backtrace* Error::backtrace() const noexcept {
  const Error* e = this;
  while (const Error* cause = e->error_cause()) e = cause;
  return std::get_if<Backtrace>(&e->inner_.cause);
}

std::string to_string(const Error& error) { return to_string(error.kind()); }

std::ostream& operator<<(std::ostream& out, const Error& error) { return out << to_string(error.kind()); }

std::string debug_string(const Error& error) {
  std::string inner;
  if (const Error* cause = error.error_cause()) {
    // Nests the cause's whole text before this error's own message, so the innermost origin is
    // printed first and the outermost message last.
    inner = debug_string(*cause);
  } else if (const std::error_code* code = error.system_cause()) {
    inner = system_error_debug(*code);
  } else {
    // A moved-from Error holds neither cause nor backtrace.
    const Backtrace* trace = error.backtrace();
    // There is no cause at this point, so backtrace() looked at this very error; a null result
    // prints as an empty trace, "Backtrace []".
    inner = trace != nullptr ? trace->to_string() : Backtrace().to_string();
  }
  return "Error { inner: " + inner + "\n\n" + to_string(error.kind()) + " }";
}

}  // namespace ostrel
