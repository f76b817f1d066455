// The location block of a failure and the report of a failed include.
#include <algorithm>
#include <vector>

#include <ostrel/report.hpp>

namespace ostrel {

size_t utf8_char_length(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (size_t i = 2; i < n; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  }
  return n;
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const size_t n = utf8_char_length(text);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, n));
      text.remove_prefix(n);
    }
  }
  return out;
}

// Whether byte i of the text ends a line: a line feed, or a carriage return with no line feed after it
// (a line feed after it ends the line).
bool ends_line(std::string_view text, size_t i) {
  return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

uint64_t line_of(std::string_view text, uint64_t p) {
  uint64_t line = 1;
  const size_t end = std::min<uint64_t>(p, text.size());
  for (size_t i = 0; i < end; ++i) line += ends_line(text, i);
  return line;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the line holding position p begins; a byte-order mark at the start of the text is no part of
// the first line.
uint64_t line_begin(std::string_view text, uint64_t p) {
  for (size_t i = p; i-- > 0;) {
    if (ends_line(text, i)) return i + 1;
  }
  return text.starts_with(kByteOrderMark) && p >= kByteOrderMark.size() ? kByteOrderMark.size() : 0;
}

// The end of the line that begins at `begin`: its line feed or carriage return, or the end of the text.
uint64_t line_end(std::string_view text, uint64_t begin) {
  const size_t stop = text.find_first_of("\r\n", begin);
  return stop == std::string_view::npos ? text.size() : stop;
}

bool continues_character(std::string_view text, uint64_t i) {
  return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
}

}  // namespace

uint64_t column_of(std::string_view text, uint64_t p) {
  p = std::min<uint64_t>(p, text.size());
  return p - line_begin(text, p) + 1;
}

std::string expected_message(const std::vector<std::string>& items) {
  constexpr size_t kShown = 8;
  const size_t shown = std::min(items.size(), kShown);
  std::string out = "expected";
  for (size_t i = 0; i < shown; ++i) {
    out += i == 0 ? " " : (i + 1 == shown && items.size() <= kShown ? " or " : ", ");
    out += items[i];
  }
  if (items.size() > kShown) out += " or " + std::to_string(items.size() - kShown) + " more";
  return out;
}

std::string parse_message(const ErrorKind::Parse& parse) {
  if (parse.too_deep) return "nesting too deep to parse";
  if (parse.not_utf8) return "a byte that is not UTF-8, outside a comment or string literal";
  if (parse.expected.empty()) return "the text does not fit here";
  return expected_message(parse.expected);
}

std::string message_line(std::string_view path, std::string_view text, uint64_t p, std::string_view message) {
  if (p > text.size()) return {};
  const uint64_t begin = line_begin(text, p);
  return valid_utf8(path) + ":" + std::to_string(line_of(text, p)) + ":" + std::to_string(p - begin + 1) +
         ": " + std::string(message) + "\n";
}

std::string location_block(std::string_view path, std::string_view text, uint64_t p) {
  if (p > text.size()) return {};
  const uint64_t line = line_of(text, p);
  const uint64_t begin = line_begin(text, p);
  const uint64_t end = line_end(text, begin);
  const std::string number = std::to_string(line);
  const std::string bar(number.size() + 1, ' ');
  // Of a long line, the window around p, a cut side marked; a character is never cut.
  uint64_t from = begin, to = end;
  if (end - begin > kCaretWindow) {
    const uint64_t at = std::min(p, end);
    from = at - begin > kCaretWindow / 2 ? at - kCaretWindow / 2 : begin;
    to = std::min(end, from + kCaretWindow);
    from = std::max(begin, to - kCaretWindow);
    while (from > begin && from < p && continues_character(text, from)) ++from;
    while (to < end && continues_character(text, to)) ++to;
  }
  const std::string cut = "...";
  const std::string lead = from > begin ? cut : std::string();

  std::string out = " " + valid_utf8(path) + ":" + number + ":" + std::to_string(p - begin + 1) + "\n";
  out += bar + "|\n";
  out += number + " | " + lead + valid_utf8(text.substr(from, to - from)) + (to < end ? cut : std::string()) +
         "\n";
  out += bar + "| " + std::string(lead.size() + (p - from), ' ') + (p < end ? "^" : "") + "\n";
  return out;
}

std::string include_failure(const Error& error,
                            const std::function<std::string(const std::filesystem::path&)>& read) {
  std::vector<const ErrorKind::Include*> levels;  // outermost first
  const Error* inner = &error;
  while (const auto* level = inner->kind().get_if<ErrorKind::Include>()) {
    levels.push_back(level);
    const Error* cause = inner->error_cause();
    if (cause == nullptr) break;
    inner = cause;
  }
  if (levels.empty()) return {};
  const ErrorKind::Include& last = *levels.back();
  const auto place = [](const ErrorKind::Include& l) {
    return valid_utf8(l.from.string()) + ":" + std::to_string(l.line);
  };
  std::string out;
  size_t shown = levels.size();  // the levels that get an "included from" line
  if (inner->kind().is<ErrorKind::File>() && inner->kind().get_if<ErrorKind::File>()->path == last.file) {
    // The include itself failed: the message stands at its directive.
    shown -= 1;
    out += " " + place(last) + ": ";
    if (!last.found) {
      out += "include file " + quoted_path(last.file) + " not found; searched the current directory";
      for (const std::filesystem::path& dir : last.searched) out += ", " + quoted_path(dir);
    } else {
      out += "cannot read include file " + quoted_path(last.file);
      if (const std::error_code* code = inner->system_cause()) out += ": " + code->message();
    }
    out += "\n";
  } else if (const auto* parse = inner->kind().get_if<ErrorKind::Parse>(); parse && parse->position) {
    const std::string path = parse->position->path.string();
    out += location_block(path, read(parse->position->path), parse->position->offset);
  } else {
    out += " " + valid_utf8(last.file.string()) + ": " + to_string(inner->kind()) + "\n";
  }
  for (size_t i = shown; i-- > 0;) out += " included from " + place(*levels[i]) + "\n";
  return out;
}

}  // namespace ostrel
