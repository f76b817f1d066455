// The JSON form of a tree and of a failure, written as the walk goes through a buffer of bounded size.
#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <ostrel/json.hpp>
#include <ostrel/nodes.hpp>
#include <ostrel/report.hpp>

namespace ostrel {

void write_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  size_t i = 0;
  while (i < text.size()) {
    size_t plain = i;
    while (plain < text.size()) {
      const auto c = static_cast<unsigned char>(text[plain]);
      if (c < 0x20 || c == '"' || c == '\\' || c >= 0x7F) break;
      ++plain;
    }
    out.append(text.substr(i, plain - i));
    i = plain;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t n = utf8_char_length(text.substr(i));
      if (n == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    out.push_back('\\');
    switch (c) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '\n':
        out.push_back('n');
        break;
      case '\r':
        out.push_back('r');
        break;
      case '\t':
        out.push_back('t');
        break;
      case '\b':
        out.push_back('b');
        break;
      case '\f':
        out.push_back('f');
        break;
      default:
        out += "u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
    ++i;
  }
  out.push_back('"');
}

namespace {

// A buffer in front of the stream, handed on whenever it holds a chunk, so that the document never
// exists in memory as a whole.
class Sink {
 public:
  explicit Sink(std::ostream& out) : out_(out) { buf_.reserve(kChunk + kChunk / 4); }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  Sink& raw(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= kChunk) flush();
    return *this;
  }
  Sink& str(std::string_view s) {
    write_json_string(buf_, s);
    if (buf_.size() >= kChunk) flush();
    return *this;
  }
  Sink& num(uint64_t n) {
    char digits[24];
    buf_.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    return *this;
  }
  void flush() {
    out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }

 private:
  static constexpr size_t kChunk = size_t{1} << 16;
  std::ostream& out_;
  std::string buf_;
};

// The opening members every document shares.
void write_head(Sink& sink, const std::filesystem::path& file, bool success) {
  sink.raw("{\"format\":").num(kJsonFormat).raw(",\"file\":").str(file.native());
  sink.raw(success ? ",\"success\":true" : ",\"success\":false");
}

// The walk over the tree, an explicit stack in place of recursion so that any depth writes.
class TreeWriter {
 public:
  TreeWriter(Sink& sink, const PreprocessedText& text) : sink_(sink), text_(text) {}

  // The "sources" member: each source file of the origin map once, in the order they first appear; a
  // token's "source" names its file by its index here.
  void sources() {
    sink_.raw(",\"sources\":[");
    for (const OriginEntry& e : text_.origins()) {
      const auto [it, added] = index_.try_emplace(e.source_path.native(), uint32_t(index_.size()));
      if (!added) continue;
      if (it->second > 0) sink_.raw(",");
      sink_.str(e.source_path.native());
    }
    sink_.raw("]");
  }

  void tree(RefNode root) {
    todo_.push_back({nullptr, root, false});
    while (!todo_.empty()) {
      const Step step = todo_.back();
      todo_.pop_back();
      if (step.close) {
        sink_.raw(step.close);
      } else {
        if (step.comma) sink_.raw(",");
        node(step.node);
      }
    }
  }

 private:
  // A step writes a node, or the closing text of the node whose items were pushed before it.
  struct Step {
    const char* close;
    RefNode node;
    bool comma;  // the node follows another item of its array
  };

  // A node whose entries are one Locate and then only white space is a token: its text and place are
  // members of its own object, its white space the array "ws" (left out when empty). A white-space node
  // is written as what it holds, a run of blanks as the type "Space". Every Locate thus writes its text
  // exactly once, in text order.
  void node(RefNode n) {
    if (const Locate* loc = n.get_if<Locate>()) {
      locate("Locate", *loc);
      sink_.raw("}");
      return;
    }
    children_.clear();
    n.push_children(children_);
    if (n.kind() == NodeKind::WhiteSpace && children_.size() == 1) {
      if (const Locate* loc = children_[0].get_if<Locate>()) {
        locate("Space", *loc);
        sink_.raw("}");
      } else {
        todo_.push_back({nullptr, children_[0], false});
      }
      return;
    }
    const bool token = !children_.empty() && children_[0].kind() == NodeKind::Locate &&
                       std::all_of(children_.begin() + 1, children_.end(),
                                   [](const RefNode& c) { return c.kind() == NodeKind::WhiteSpace; });
    size_t first = 0;
    if (token) {
      const Locate& loc = *children_[0].get_if<Locate>();
      locate(kind_name(n.kind()), loc);
      // A symbol or keyword of no length is one that error recovery inserted where it was missing.
      if (loc.len == 0 && (n.kind() == NodeKind::Symbol || n.kind() == NodeKind::Keyword)) {
        sink_.raw(",\"missing\":true");
      }
      if (children_.size() == 1) {
        sink_.raw("}");
        return;
      }
      sink_.raw(",\"ws\":[");
      first = 1;
    } else {
      sink_.raw("{\"type\":\"").raw(kind_name(n.kind())).raw("\",\"children\":[");
    }
    todo_.push_back({"]}", n, false});
    for (size_t i = children_.size(); i-- > first;) todo_.push_back({nullptr, children_[i], i > first});
  }

  // An object's members up to the place of a Locate, the object left open.
  void locate(const char* type, const Locate& loc) {
    sink_.raw("{\"type\":\"").raw(type).raw("\",\"text\":").str(loc.str(text_.text()));
    sink_.raw(",\"offset\":").num(loc.offset).raw(",\"line\":").num(loc.line);
    if (const std::optional<Origin> at = text_.origin(loc.offset)) {
      sink_.raw(",\"source\":[").num(source_index(at->path)).raw(",").num(at->offset).raw("]");
    }
  }

  // Neighbouring tokens mostly come from one piece of the origin map: its path is looked up once.
  uint32_t source_index(const std::filesystem::path& path) {
    if (&path != last_path_) {
      last_path_ = &path;
      last_index_ = index_.at(path.native());
    }
    return last_index_;
  }

  Sink& sink_;
  const PreprocessedText& text_;
  std::unordered_map<std::string, uint32_t> index_;
  const std::filesystem::path* last_path_ = nullptr;
  uint32_t last_index_ = 0;
  std::vector<Step> todo_;
  RefNodes children_;
};

// The object of one error: its file, line, column and message, what was expected there and the macro
// uses and includes that led there.
void write_error(Sink& sink, const std::filesystem::path& file, const Error& error, SourceCache& sources) {
  const FailureReport r = failure_report(file, error, sources);
  sink.raw("{\"file\":").str(r.file.native());
  sink.raw(",\"line\":");
  if (r.line != 0) {
    sink.num(r.line);
  } else {
    sink.raw("null");
  }
  sink.raw(",\"column\":");
  if (r.offset) {
    sink.num(r.column);
  } else {
    sink.raw("null");
  }
  sink.raw(",\"message\":").str(r.message);
  if (!r.expected.empty()) {
    sink.raw(",\"expected\":[");
    for (size_t i = 0; i < r.expected.size(); ++i) sink.raw(i ? "," : "").str(r.expected[i]);
    sink.raw("]");
  }
  if (!r.expansions.empty()) {
    sink.raw(",\"expansions\":[");
    for (size_t i = 0; i < r.expansions.size(); ++i) {
      const FailureReport::Macro& m = r.expansions[i];
      sink.raw(i ? ",{\"macro\":" : "{\"macro\":").str(m.name).raw(",\"file\":").str(m.file.native());
      sink.raw(",\"line\":").num(m.line).raw("}");
    }
    sink.raw("]");
  }
  if (!r.included_from.empty()) {
    sink.raw(",\"included_from\":[");
    for (size_t i = 0; i < r.included_from.size(); ++i) {
      const ErrorKind::IncludedFrom& f = r.included_from[i];
      sink.raw(i ? ",{\"file\":" : "{\"file\":").str(f.file.native()).raw(",\"line\":").num(f.line).raw("}");
    }
    sink.raw("]");
  }
  sink.raw("}");
}

// The document's sources and tree after its head, and its end.
void write_tree_and_end(Sink& sink, const SyntaxTree& tree) {
  TreeWriter writer(sink, tree.text());
  writer.sources();
  sink.raw(",\"tree\":");
  writer.tree(tree.root().ref());
  sink.raw("}\n");
  sink.flush();
}

}  // namespace

void write_json(std::ostream& out, const std::filesystem::path& file, const SyntaxTree& tree) {
  Sink sink(out);
  write_head(sink, file, true);
  write_tree_and_end(sink, tree);
}

void write_json(std::ostream& out, const std::filesystem::path& file, const SyntaxTree& tree,
                const std::vector<Error>& errors, const ReadFile& read) {
  if (errors.empty()) {
    write_json(out, file, tree);
    return;
  }
  // One reading of each file for all the errors' places.
  SourceCache sources(read);
  Sink sink(out);
  write_head(sink, file, false);
  sink.raw(",\"error\":");
  write_error(sink, file, errors.front(), sources);
  sink.raw(",\"errors\":[");
  for (size_t i = 0; i < errors.size(); ++i) {
    if (i) sink.raw(",");
    write_error(sink, file, errors[i], sources);
  }
  sink.raw("]");
  write_tree_and_end(sink, tree);
}

void write_json(std::ostream& out, const std::filesystem::path& file, const Error& error,
                const ReadFile& read) {
  SourceCache sources(read);
  Sink sink(out);
  write_head(sink, file, false);
  sink.raw(",\"error\":");
  write_error(sink, file, error, sources);
  sink.raw("}\n");
  sink.flush();
}

}  // namespace ostrel
