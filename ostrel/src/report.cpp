// The location block of a failure and the report of a failed include.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include <ostrel/report.hpp>

namespace ostrel {

// Returns the byte length of the well-formed character s begins with, or 0 when there is none. s
// must not be empty, since its first byte is read before any size check. C3 A9 gives 2; C0 80
// gives 0, because no lead byte below C2 is accepted.
size_t utf8_char_length(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  size_t n;
  // These bounds hold for the second byte only. After some leads its range is narrower, which
  // keeps out overlong forms: E0 80 80 fails as 80 is below A0. Later bytes take the full 80 to
  // BF.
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
  // The size test must come first: it keeps b(1) and the loop below inside the text. A character
  // cut off by the end of the text thus counts as malformed.
  if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (size_t i = 2; i < n; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  }
  return n;
}

// Each byte that begins no well-formed character becomes one U+FFFD, and the scan resumes at the
// very next byte, so E2 82 41 gives two marks and then "A". A mark takes three bytes, so the
// result can be longer than the text.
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

// False at or past the end of the text, so a caller may step an index up to the end without a
// check of its own.
bool continues_character(std::string_view text, uint64_t i) {
  return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
}

}  // namespace

// starts_ holds where every line but the first begins, in rising order, as the binary searches
// below need. "a\nb\n" gives 2 and 4; the last entry may equal the text's size, for an empty last
// line.
SourceLines::SourceLines(std::string text) : text_(std::move(text)) {
  for (size_t i = 0; i < text_.size(); ++i) {
    if (ends_line(text_, i)) starts_.push_back(i + 1);
  }
}

uint64_t SourceLines::line_of(uint64_t p) const noexcept {
  p = std::min<uint64_t>(p, text_.size());
  return 1 + static_cast<uint64_t>(std::upper_bound(starts_.begin(), starts_.end(), p) - starts_.begin());
}

// On the first line a byte order mark is left out, so the character after it has column 1. For p
// inside the mark the line begins at 0; otherwise the begin would exceed p and the subtraction in
// column_of would wrap.
uint64_t SourceLines::line_begin(uint64_t p) const noexcept {
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), p);
  if (it != starts_.begin()) return *(it - 1);
  return std::string_view(text_).starts_with(kByteOrderMark) && p >= kByteOrderMark.size()
             ? kByteOrderMark.size()
             : 0;
}

// Columns count bytes from 1, not characters: in "éx" the x is at offset 2 and has column 3.
uint64_t SourceLines::column_of(uint64_t p) const noexcept {
  p = std::min<uint64_t>(p, text_.size());
  return p - line_begin(p) + 1;
}

// A path is read at its first request only, so later places and excerpts in it come from the same
// text. The key is the path as spelled: two spellings of one file are read separately.
const SourceLines& SourceCache::lines(const std::filesystem::path& path) {
  auto it = files_.find(path.native());
  if (it == files_.end()) it = files_.emplace(path.native(), SourceLines(read_(path))).first;
  return it->second;
}

// A file that cannot be opened gives an empty text, not an error. Binary mode keeps the bytes as
// they are on disk, so that offsets match them.
std::string read_source_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64_t column_of(std::string_view text, uint64_t p) {
  p = std::min<uint64_t>(p, text.size());
  // The line's beginning, found backwards from p: a column costs its line, not the text.
  uint64_t begin = 0;
  // Starts at p - 1, so a line end at p itself is not taken for the one before the line. In
  // "ab\ncd" with p = 4 it stops at 2, begin is 3 and the column 2.
  for (size_t i = p; i-- > 0;) {
    if (ends_line(text, i)) {
      begin = i + 1;
      break;
    }
  }
  if (begin == 0 && text.starts_with(kByteOrderMark) && p >= kByteOrderMark.size())
    begin = kByteOrderMark.size();
  return p - begin + 1;
}

// Three items read "expected a, b or c"; ten read as eight with commas, then "or 2 more". The last
// shown item gets its " or " only when nothing is left out, so the word comes once.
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

// The flags are tested before the list, so a failure of depth or encoding is told as such even if
// items were expected. An empty list has its own text, as expected_message would give a bare
// "expected".
std::string parse_message(const ErrorKind::Parse& parse) {
  if (parse.too_deep) return "nesting too deep to parse";
  if (parse.not_utf8) return "a byte that is not UTF-8, outside a comment or string literal";
  if (parse.expected.empty()) return "the text does not fit here";
  return expected_message(parse.expected);
}

namespace {

// The end of the line that begins at `begin`: its line feed or carriage return, or the end of the text.
uint64_t line_end(std::string_view text, uint64_t begin) {
  const size_t stop = text.find_first_of("\r\n", begin);
  return stop == std::string_view::npos ? text.size() : stop;
}

std::string message_line(std::string_view path, const SourceLines& lines, uint64_t p,
                         std::string_view message) {
  // Needed because line_of and column_of clamp: an offset past the text would otherwise be
  // reported as its end. p equal to the size is a real place, the end of the text.
  if (p > lines.text().size()) return {};
  return valid_utf8(path) + ":" + std::to_string(lines.line_of(p)) + ":" +
         std::to_string(lines.column_of(p)) + ": " + std::string(message) + "\n";
}

std::string location_block(std::string_view path, const SourceLines& lines, uint64_t p) {
  const std::string_view text = lines.text();
  if (p > text.size()) return {};
  const uint64_t line = lines.line_of(p);
  const uint64_t begin = lines.line_begin(p);
  const uint64_t end = line_end(text, begin);
  const std::string number = std::to_string(line);
  const std::string bar(number.size() + 1, ' ');
  // Of a long line, the window around p, a cut side marked; a character is never cut.
  uint64_t from = begin, to = end;
  if (end - begin > kCaretWindow) {
    // p can lie past end, on the line feed of a "\r\n" pair, since end is at the carriage return.
    const uint64_t at = std::min(p, end);
    from = at - begin > kCaretWindow / 2 ? at - kCaretWindow / 2 : begin;
    to = std::min(end, from + kCaretWindow);
    // Near the line's end the window slides left to keep its width. Were it 100 bytes, on a line
    // from 0 to 1000 with p = 980, from would first be 930 and to 1000, then from 900. The
    // adjustment after this stops from at p, so that p - from cannot wrap.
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
  // The padding includes the length of the leading mark, which shifts the excerpt right. At or
  // past the line's end there is no byte to point at and no caret is printed.
  out += bar + "| " + std::string(lead.size() + (p - from), ' ') + (p < end ? "^" : "") + "\n";
  return out;
}

}  // namespace

std::string message_line(std::string_view path, std::string_view text, uint64_t p, std::string_view message) {
  // Tested here too, before the whole text is copied and its line table built.
  if (p > text.size()) return {};
  return message_line(path, SourceLines(std::string(text)), p, message);
}

std::string location_block(std::string_view path, std::string_view text, uint64_t p) {
  if (p > text.size()) return {};
  return location_block(path, SourceLines(std::string(text)), p);
}

namespace {

// The failure an Include chain ends in, with the levels around it, the outermost first.
const Error& innermost(const Error& error, std::vector<const ErrorKind::Include*>& levels) {
  // levels keeps pointers into the chain, not copies, so the error must outlive it. An Include
  // without a cause ends the walk: it is then both the last level and the error returned.
  const Error* inner = &error;
  while (const auto* level = inner->kind().get_if<ErrorKind::Include>()) {
    levels.push_back(level);
    const Error* cause = inner->error_cause();
    if (cause == nullptr) break;
    inner = cause;
  }
  return *inner;
}

// Fills in the place of byte `offset` of `path`: its line and column when the text reaches it.
void place(FailureReport& r, const std::filesystem::path& path, uint64_t offset, SourceCache& sources) {
  r.file = path;
  const SourceLines& lines = sources.lines(path);
  if (offset > lines.text().size()) return;
  r.offset = offset;
  r.line = lines.line_of(offset);
  r.column = lines.column_of(offset);
}

void add_expansions(FailureReport& r, const std::vector<ErrorKind::Expansion>& expansions,
                    SourceCache& sources) {
  for (const ErrorKind::Expansion& e : expansions) {
    // Unlike in place, an offset the text does not reach is clamped here and gives the last line.
    r.expansions.push_back(FailureReport::Macro{
        e.name, e.definition.path, sources.lines(e.definition.path).line_of(e.definition.offset)});
  }
}

}  // namespace

FailureReport failure_report(const std::filesystem::path& file, const Error& error, const ReadFile& read) {
  SourceCache sources(read);
  return failure_report(file, error, sources);
}

FailureReport failure_report(const std::filesystem::path& file, const Error& error, SourceCache& read) {
  FailureReport r;
  r.file = file;
  std::vector<const ErrorKind::Include*> levels;  // outermost first
  const Error& inner = innermost(error, levels);
  const ErrorKind& kind = inner.kind();
  const auto* missing = kind.get_if<ErrorKind::File>();
  // The path comparison tells an include that could not be opened from a File error about some
  // other path, which goes to the last branch.
  if (!levels.empty() && missing && missing->path == levels.back()->file) {
    // The include itself failed: the message stands at its directive.
    const ErrorKind::Include& last = *levels.back();
    // This level becomes the place of the failure; left in, it would be repeated as an "included
    // from" line. last refers to the Include itself, not to the vector's element, so it stays
    // valid.
    levels.pop_back();
    r.file = last.from;
    // Only the line is known, so offset stays unset and placed_lines prints no excerpt.
    r.line = last.line;
    if (!last.found) {
      r.message = "include file " + quoted_path(last.file) + " not found; searched the current directory";
      for (const std::filesystem::path& dir : last.searched) r.message += ", " + quoted_path(dir);
    } else {
      r.message = "cannot read include file " + quoted_path(last.file);
      if (const std::error_code* code = inner.system_cause()) r.message += ": " + code->message();
    }
  } else if (const auto* parse = kind.get_if<ErrorKind::Parse>(); parse && parse->position) {
    place(r, parse->position->path, parse->position->offset, read);
    r.message = parse_message(*parse);
    r.expected = parse->expected;
    add_expansions(r, parse->expansions, read);
    // Assigned before the loop at the end appends the levels, so the links the parse recorded come
    // first, being nearer to the failure.
    r.included_from = parse->included_from;
  } else if (const ErrorKind::Detail* d = kind.detail(); d && d->position) {
    place(r, d->position->path, d->position->offset, read);
    r.message = d->reason.empty() ? to_string(kind) : d->reason;
    add_expansions(r, d->expansions, read);
  } else {
    // Without a position, the innermost included file is the best place known, unless the error
    // names a file of its own.
    if (!levels.empty()) r.file = levels.back()->file;
    if (missing) r.file = missing->path;
    r.message = to_string(kind);
  }
  // levels is outermost first and the report's chain innermost first, hence the walk backwards. If
  // a includes b and b includes c, a failure in c lists b, then a.
  for (size_t i = levels.size(); i-- > 0;) {
    r.included_from.push_back(ErrorKind::IncludedFrom{levels[i]->from, levels[i]->line});
  }
  return r;
}

namespace {

// The lines after "parse failed: ..." of a failure that has a place or lies in an included file.
std::string placed_lines(const FailureReport& r, SourceCache& sources) {
  std::string out;
  const std::string path = r.file.string();
  if (r.offset) {
    // failure_report has loaded this file through the same cache, so the excerpt comes from the
    // text the line and column were computed on.
    const SourceLines& lines = sources.lines(r.file);
    out += message_line(path, lines, *r.offset, r.message);
    out += location_block(path, lines, *r.offset);
  } else if (r.line != 0) {
    out += " " + valid_utf8(path) + ":" + std::to_string(r.line) + ": " + r.message + "\n";
  } else {
    out += " " + valid_utf8(path) + ": " + r.message + "\n";
  }
  for (const FailureReport::Macro& m : r.expansions) {
    out += "in expansion of macro " + m.name + " defined at " + valid_utf8(m.file.string()) + ":" +
           std::to_string(m.line) + "\n";
  }
  // A chain as deep as the include limit (a file that includes itself) would be a page of lines: the
  // innermost links, which lead to the failure, and the outermost, where the chain began, say enough.
  const std::vector<ErrorKind::IncludedFrom>& chain = r.included_from;
  // The extra 1 means at least two links are left out whenever the chain is cut. Were three
  // innermost and two outermost links kept, six would all be shown, and seven would give "2 more
  // includes".
  const bool cut = chain.size() > kIncludeLinksInnermost + kIncludeLinksOutermost + 1;
  for (size_t k = 0; k < chain.size(); ++k) {
    if (cut && k == kIncludeLinksInnermost) {
      const size_t left = chain.size() - kIncludeLinksInnermost - kIncludeLinksOutermost;
      out += " ... " + std::to_string(left) + " more includes\n";
      // The same pass goes on to print chain[k], the first of the outermost links, so
      // kIncludeLinksOutermost must be at least 1 or the index would be past the end.
      k = chain.size() - kIncludeLinksOutermost;
    }
    out +=
        " included from " + valid_utf8(chain[k].file.string()) + ":" + std::to_string(chain[k].line) + "\n";
  }
  return out;
}

}  // namespace

namespace {

std::string failure_text(const std::filesystem::path& file, const Error& error, SourceCache& sources) {
  const FailureReport r = failure_report(file, error, sources);
  const std::string head = "parse failed: " + quoted_path(file);
  // With no place and no chain there is nothing to put on further lines, so the message goes in
  // parentheses on the head line.
  if (!r.offset && r.line == 0 && r.included_from.empty()) return head + " (" + r.message + ")\n";
  return head + "\n" + placed_lines(r, sources);
}

}  // namespace

std::string failure_text(const std::filesystem::path& file, const Error& error, const ReadFile& read) {
  SourceCache sources(read);
  return failure_text(file, error, sources);
}

std::string failures_text(const std::filesystem::path& file, const std::vector<Error>& errors,
                          const ReadFile& read) {
  if (errors.empty()) return {};
  SourceCache sources(read);
  // Only the first failure gets the "parse failed" head; the others add their lines alone. All
  // share one cache, so a file with many errors is read once.
  std::string out = failure_text(file, errors.front(), sources);
  for (size_t i = 1; i < errors.size(); ++i) {
    const FailureReport r = failure_report(file, errors[i], sources);
    out += !r.offset && r.line == 0 && r.included_from.empty() ? r.message + "\n" : placed_lines(r, sources);
  }
  return out + error_count_line(errors.size());
}

std::string error_count_line(size_t count) {
  return std::to_string(count) + (count == 1 ? " error\n" : " errors\n");
}

std::string include_failure(const Error& error, const ReadFile& read) {
  if (!error.kind().is<ErrorKind::Include>()) return {};
  SourceCache sources(read);
  // The empty path never shows: for an Include error each branch of failure_report sets the file
  // from the chain or the position.
  return placed_lines(failure_report({}, error, sources), sources);
}

}  // namespace ostrel
