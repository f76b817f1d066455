// The Python module `ostrel._ostrel`: parses through the library and hands out the tree as Python objects.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <ostrel/facade.hpp>
#include <ostrel/node.hpp>
#include <ostrel/preprocess.hpp>
#include <ostrel/report.hpp>

namespace py = pybind11;

namespace ostrel::python {
namespace {

// Line starts of one source file, for the line and column of an offset in it.
struct SourceLines {
  bool readable = false;
  std::vector<uint64_t> starts{0};

  // A line ends at a line feed, a carriage return or the two together; a byte-order mark at the start is
  // no column, as kestle counts them.
  explicit SourceLines(std::string_view text, bool ok) : readable(ok) {
    if (text.starts_with("\xEF\xBB\xBF")) starts[0] = 3;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
        starts.push_back(i + 1);
      }
    }
  }
  // Line and column (both from 1, the column in bytes) of `offset`.
  std::pair<uint64_t, uint64_t> at(uint64_t offset) const {
    const auto it = std::upper_bound(starts.begin() + 1, starts.end(), offset);
    const uint64_t line = uint64_t(it - starts.begin());
    return {line, offset - std::min(offset, starts[line - 1]) + 1};
  }
};

// Text for Python: UTF-8, with any byte that is not part of it kept as a lone surrogate (as file names
// are), so that the bytes come back with `.encode("utf-8", "surrogateescape")`.
py::str to_py(std::string_view text) {
  PyObject* s = PyUnicode_DecodeUTF8(text.data(), Py_ssize_t(text.size()), "surrogateescape");
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buf;
  buf << in.rdbuf();
  return std::move(buf).str();
}

// A parsed file as the Python objects share it: every node object holds it, so the tree lives as long
// as any of them.
struct Tree {
  Tree(Parsed p, std::filesystem::path main, std::optional<std::string> main_text)
      : parsed(std::move(p)), path(std::move(main)), text(std::move(main_text)) {}

  Parsed parsed;
  std::filesystem::path path;
  std::optional<std::string> text;  // the text parsed in place of the file at `path`, if any
  // Line tables of the source files asked about, made on first use (under the GIL).
  mutable std::unordered_map<std::string, std::unique_ptr<SourceLines>> lines;

  const SyntaxTree& tree() const { return parsed.tree; }
  std::string_view str(const Locate& loc) const { return tree().str(loc); }

  // `p` is a path of the text's own table, which lives as long as the tree: the last one asked about is
  // remembered by its address, since a walk asks about the same file token after token.
  const SourceLines& lines_of(const std::filesystem::path& p) const {
    if (&p == last_path) return *last_lines;
    last_path = &p;
    last_lines = &lines_at(p);
    return *last_lines;
  }

  mutable const std::filesystem::path* last_path = nullptr;
  mutable const SourceLines* last_lines = nullptr;

  const SourceLines& lines_at(const std::filesystem::path& p) const {
    auto& slot = lines[p.native()];
    if (!slot) {
      if (text && p == path) {
        slot = std::make_unique<SourceLines>(*text, true);
      } else {
        const std::optional<std::string> content = read_file(p);
        slot = std::make_unique<SourceLines>(content ? *content : std::string(), content.has_value());
      }
    }
    return *slot;
  }
};
using TreePtr = std::shared_ptr<const Tree>;

// A node reached from the root by a known path: the parent links make `parent` cheap.
struct Link {
  RefNode node;
  std::shared_ptr<const Link> parent;
};
using LinkPtr = std::shared_ptr<const Link>;

// What a node stands for in Python. A white-space node holding a run of blanks is a token of kind
// "Space"; one holding a comment or a directive stands for what it holds (see `unwrap`).
enum class Shape : uint8_t { Node, Token, Space };

// The node a child entry stands for: a WhiteSpace node gives way to its comment or directive.
RefNode unwrap(RefNode n) {
  if (n.kind() != NodeKind::WhiteSpace) return n;
  // A buffer of its own, kept between calls: a walk asks this for every white-space entry.
  thread_local RefNodes inner;
  inner.clear();
  n.push_children(inner);
  if (inner.size() == 1 && inner[0].kind() != NodeKind::Locate) return inner[0];
  return n;
}

RefNodes children_of(RefNode n) {
  RefNodes out;
  n.push_children(out);
  return out;
}

// A node whose entries are one Locate and then only white space is a token, as in the JSON form.
// `c` holds the node's children.
Shape shape_with(RefNode n, const RefNodes& c) {
  if (n.kind() == NodeKind::Locate) return Shape::Token;
  if (n.kind() == NodeKind::WhiteSpace) return Shape::Space;
  if (!c.empty() && c[0].kind() == NodeKind::Locate &&
      std::all_of(c.begin() + 1, c.end(),
                  [](const RefNode& x) { return x.kind() == NodeKind::WhiteSpace; })) {
    return Shape::Token;
  }
  return Shape::Node;
}

Shape shape_of(RefNode n) {
  if (n.kind() == NodeKind::Locate) return Shape::Token;
  thread_local RefNodes c;
  c.clear();
  n.push_children(c);
  return shape_with(n, c);
}

const Locate& token_locate(RefNode n) {
  if (const Locate* loc = n.get_if<Locate>()) return *loc;
  thread_local RefNodes c;
  c.clear();
  n.push_children(c);
  return *c[0].get_if<Locate>();
}

// Where a byte of the text came from, with the line and column in its source file.
struct Location {
  std::string file;
  uint64_t offset;
  std::optional<uint64_t> line;
  std::optional<uint64_t> column;
};

class Node {
 public:
  Node(TreePtr tree, LinkPtr link) : tree_(std::move(tree)), link_(std::move(link)) {}
  virtual ~Node() = default;

  RefNode ref() const { return link_->node; }
  const LinkPtr& link() const { return link_; }
  const TreePtr& tree() const { return tree_; }

  std::string kind() const {
    const RefNode n = ref();
    if (n.kind() == NodeKind::WhiteSpace) return "Space";
    return kind_name(n.kind());
  }

  py::list children() const;
  std::optional<py::object> parent() const;

  // The first and last token places of the node, outside white space.
  std::optional<std::pair<Locate, Locate>> extent() const {
    std::optional<Locate> first, last;
    int in_ws = ref().kind() == NodeKind::WhiteSpace ? -1 : 0;
    if (in_ws < 0) {
      const Locate& loc = token_locate(ref());
      return std::pair{loc, loc};
    }
    EventIter walk(ref());
    while (Opt<NodeEvent> e = walk.next()) {
      if (e->node.kind() == NodeKind::WhiteSpace) {
        in_ws += e->kind == NodeEvent::Enter ? 1 : -1;
      } else if (const Locate* loc = e->node.get_if<Locate>();
                 loc && in_ws == 0 && e->kind == NodeEvent::Enter) {
        if (!first) first = *loc;
        last = *loc;
      }
    }
    if (!first) return std::nullopt;
    return std::pair{*first, *last};
  }

  std::pair<uint64_t, uint64_t> range() const {
    const auto ext = extent();
    if (!ext) return {0, 0};
    return {ext->first.offset, ext->second.offset + ext->second.len};
  }

  py::str text() const {
    const auto [b, e] = range();
    return to_py(tree_->tree().text().text().substr(b, e - b));
  }

  std::optional<Location> location() const {
    const auto ext = extent();
    if (!ext) return std::nullopt;
    return location_of(*tree_, ext->first.offset);
  }

  static std::optional<Location> location_of(const Tree& tree, uint64_t offset) {
    const std::optional<Origin> at = tree.tree().text().origin(offset);
    if (!at) return std::nullopt;
    Location out{at->path.string(), at->offset, std::nullopt, std::nullopt};
    if (auto lc = line_column(tree, *at)) std::tie(out.line, out.column) = *lc;
    return out;
  }

  // The line and column of a byte of a source file, when the file can be read.
  static std::optional<std::pair<uint64_t, uint64_t>> line_column(const Tree& tree, const Origin& at) {
    const SourceLines& lines = tree.lines_of(at.path);
    if (!lines.readable) return std::nullopt;
    return lines.at(at.offset);
  }

  bool same(const Node& o) const {
    return tree_ == o.tree_ && ref().ptr() == o.ref().ptr() && ref().kind() == o.ref().kind();
  }
  size_t hash() const { return std::hash<const void*>()(ref().ptr()) ^ size_t(ref().kind()); }

 protected:
  TreePtr tree_;
  LinkPtr link_;
};

class Token : public Node {
 public:
  using Node::Node;

  const Locate& loc() const { return token_locate(ref()); }
  py::str text_of() const { return to_py(tree_->str(loc())); }
  uint64_t offset() const { return loc().offset; }
  uint32_t text_line() const { return loc().line; }
  std::optional<Location> token_location() const { return location_of(*tree_, loc().offset); }
  // The line (first) or column (second) of the token in its source file, without the rest of its place.
  template <int Part>
  std::optional<uint64_t> line_or_column() const {
    const std::optional<Origin> at = tree_->tree().text().origin(loc().offset);
    if (!at) return std::nullopt;
    const auto lc = line_column(*tree_, *at);
    if (!lc) return std::nullopt;
    return std::get<Part>(*lc);
  }

  // The white-space entries after the token (its trivia), as tokens and directive nodes.
  py::list trivia() const;
  py::str trailing() const {
    if (ref().kind() == NodeKind::WhiteSpace || ref().kind() == NodeKind::Locate) return to_py({});
    std::string out;
    const RefNodes c = children_of(ref());
    for (size_t i = 1; i < c.size(); ++i) {
      // A white-space entry's text: all of its Locates (a directive holds several).
      Iter walk(c[i]);
      while (Opt<RefNode> n = walk.next()) {
        if (const Locate* l = n->get_if<Locate>()) out += tree_->str(*l);
      }
    }
    return to_py(out);
  }
};

py::object wrap(const TreePtr& tree, LinkPtr link) {
  const Shape shape = shape_of(link->node);
  if (shape == Shape::Node) return py::cast(Node(tree, std::move(link)));
  return py::cast(Token(tree, std::move(link)));
}

py::list Node::children() const {
  py::list out;
  if (shape_of(ref()) != Shape::Node) return out;
  for (RefNode c : children_of(ref()))
    out.append(wrap(tree_, std::make_shared<const Link>(Link{unwrap(c), link_})));
  return out;
}

std::optional<py::object> Node::parent() const {
  if (!link_->parent) return std::nullopt;
  return wrap(tree_, link_->parent);
}

py::list Token::trivia() const {
  py::list out;
  if (ref().kind() == NodeKind::WhiteSpace || ref().kind() == NodeKind::Locate) return out;
  const RefNodes c = children_of(ref());
  for (size_t i = 1; i < c.size(); ++i)
    out.append(wrap(tree_, std::make_shared<const Link>(Link{unwrap(c[i]), link_})));
  return out;
}

// A pre-order walk from a node: its entries in text order, white space as the tokens' trivia (not
// entered). The links of the path are made only for the nodes handed out.
class Walk {
 public:
  enum class Mode { Events, Find, Tokens };

  Walk(TreePtr tree, LinkPtr start, Mode mode, std::optional<NodeKind> kind, bool space)
      : tree_(std::move(tree)), mode_(mode), kind_(kind), space_(space) {
    todo_.push_back({start->node, false, 0});
    base_ = start->parent;
  }

  py::object next() {
    while (!todo_.empty()) {
      const Step step = todo_.back();
      todo_.pop_back();
      path_.erase(path_.begin() + std::ptrdiff_t(step.depth), path_.end());
      if (step.leave) {
        if (mode_ == Mode::Events) return py::make_tuple("leave", handle(step.node, step.depth));
        continue;
      }
      scratch_.clear();
      if (step.node.kind() != NodeKind::Locate) step.node.push_children(scratch_);
      const Shape shape = shape_with(step.node, scratch_);
      py::object out;
      bool hit = false;
      if (mode_ == Mode::Events) {
        hit = true;
      } else if (mode_ == Mode::Tokens) {
        hit = shape != Shape::Node;
      } else {
        hit = step.node.kind() == *kind_ || (space_ && shape == Shape::Space);
      }
      if (hit) out = handle(step.node, step.depth);
      if (shape == Shape::Node) {
        path_.push_back({step.node, nullptr});
        if (mode_ == Mode::Events) todo_.push_back({step.node, true, step.depth});
        for (size_t i = scratch_.size(); i-- > 0;)
          todo_.push_back({unwrap(scratch_[i]), false, step.depth + 1});
      } else if (mode_ == Mode::Events) {
        todo_.push_back({step.node, true, step.depth});
      }
      if (hit) return mode_ == Mode::Events ? py::make_tuple("enter", out) : out;
    }
    throw py::stop_iteration();
  }

 private:
  struct Step {
    RefNode node;
    bool leave;
    size_t depth;  // the node's ancestors below the walk's start, the first entries of path_
  };
  struct Entry {
    RefNode node;
    LinkPtr link;  // made when a node below it is handed out
  };

  // The node with `depth` ancestors on the path, linked to them.
  py::object handle(RefNode node, size_t depth) {
    LinkPtr parent = base_;
    for (size_t i = 0; i < depth; ++i) {
      if (!path_[i].link) path_[i].link = std::make_shared<const Link>(Link{path_[i].node, parent});
      parent = path_[i].link;
    }
    return wrap(tree_, std::make_shared<const Link>(Link{node, parent}));
  }

  TreePtr tree_;
  Mode mode_;
  std::optional<NodeKind> kind_;
  bool space_;
  LinkPtr base_;
  std::vector<Step> todo_;
  std::vector<Entry> path_;
  RefNodes scratch_;
};

const std::unordered_map<std::string, NodeKind>& kinds_by_name() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<std::string, NodeKind>();
    for (uint32_t k = 0; k < kNodeKindLimit; ++k) {
      if (const char* name = kind_name(NodeKind(k))) t->emplace(name, NodeKind(k));
    }
    return t;
  }();
  return *table;
}

// A kind given by name; "Space" names the runs of blanks.
std::pair<std::optional<NodeKind>, bool> kind_arg(const std::string& name) {
  if (name == "Space") return {std::nullopt, true};
  const auto& table = kinds_by_name();
  const auto it = table.find(name);
  if (it == table.end()) throw py::value_error("no node kind named " + name);
  return {it->second, false};
}

Walk find_from(const TreePtr& tree, LinkPtr start, const std::string& kind) {
  const auto [k, space] = kind_arg(kind);
  return Walk(tree, std::move(start), Walk::Mode::Find, k.value_or(NodeKind::Locate), space);
}

// What a failure says, for the exception raised in Python.
struct ErrorInfo {
  std::string kind;
  std::string message;
  std::string file;
  std::optional<uint64_t> line, column;
  std::vector<std::string> expected;
  std::vector<std::pair<std::string, uint32_t>> included_from;
};

const char* kind_word(const ErrorKind& kind) {
  static const char* const kNames[] = {"io",           "file",       "include",     "parse",
                                       "preprocess",   "define_arg", "define_text", "undefined_macro",
                                       "out_of_memory"};
  return kind.index() < std::size(kNames) ? kNames[kind.index()] : "error";
}

// The files the reports of a parse's errors read: the main file's text as given, when it was, and the
// others from disk, each once however many errors lie in it. file and main_text outlive the cache.
SourceCache error_sources(const std::filesystem::path& file, const std::optional<std::string>& main_text) {
  return SourceCache([main = &file, text = &main_text](const std::filesystem::path& p) {
    if (*text && p == *main) return **text;
    return read_file(p).value_or(std::string());
  });
}

ErrorInfo error_info(const Error& error, const std::filesystem::path& file, SourceCache& sources) {
  // The kind is that of the innermost cause of an include failure.
  const Error* inner = &error;
  while (inner->kind().is<ErrorKind::Include>() && inner->error_cause()) inner = inner->error_cause();
  const FailureReport report = failure_report(file, error, sources);
  ErrorInfo info;
  info.kind = kind_word(inner->kind());
  info.file = report.file.string();
  info.message = report.message;
  info.expected = report.expected;
  if (report.line) info.line = report.line;
  if (report.column) info.column = report.column;
  for (const ErrorKind::IncludedFrom& i : report.included_from)
    info.included_from.emplace_back(i.file.string(), i.line);
  return info;
}

ErrorInfo error_info(const Error& error, const std::filesystem::path& file,
                     const std::optional<std::string>& main_text) {
  SourceCache sources = error_sources(file, main_text);
  return error_info(error, file, sources);
}

// The Python exception object for a failure, of the class its kind names.
py::object error_object(const ErrorInfo& info) {
  py::module_ m = py::module_::import("ostrel");
  const char* cls = info.kind == "parse"                                   ? "ParseError"
                    : info.kind == "file" || info.kind == "io"             ? "FileError"
                    : info.kind == "error" || info.kind == "out_of_memory" ? "Error"
                                                                           : "PreprocessError";
  py::object exc =
      m.attr(cls)(info.message, py::arg("file") = info.file, py::arg("line") = info.line,
                  py::arg("column") = info.column, py::arg("kind") = info.kind,
                  py::arg("expected") = info.expected, py::arg("included_from") = info.included_from);
  return exc;
}

[[noreturn]] void raise(const ErrorInfo& info) {
  py::object exc = error_object(info);
  PyErr_SetObject(exc.get_type().ptr(), exc.ptr());
  throw py::error_already_set();
}

// The macro table made from the arguments: NAME or NAME=VALUE strings, or a mapping of names to values
// (None: an empty body).
Defines defines_arg(const py::object& defines) {
  Defines out;
  if (defines.is_none()) return out;
  auto add = [&](const std::string& spec) {
    if (std::optional<std::string> problem = add_command_line_define(out, spec))
      throw py::value_error(*problem);
  };
  if (py::isinstance<py::dict>(defines)) {
    for (auto [k, v] : defines.cast<py::dict>()) {
      const std::string name = py::str(k);
      add(v.is_none() ? name : name + "=" + std::string(py::str(v)));
    }
  } else if (py::isinstance<py::str>(defines)) {
    throw py::type_error("defines: a mapping of names to values, or a sequence of NAME[=VALUE] strings");
  } else {
    for (py::handle d : defines) add(py::str(d));
  }
  return out;
}

std::vector<std::filesystem::path> paths_arg(const py::object& dirs) {
  std::vector<std::filesystem::path> out;
  if (dirs.is_none()) return out;
  if (py::isinstance<py::str>(dirs)) return {std::filesystem::path(dirs.cast<std::string>())};
  for (py::handle d : dirs)
    out.emplace_back(py::str(py::module_::import("os").attr("fspath")(d)).cast<std::string>());
  return out;
}

TreePtr parse(const std::filesystem::path& path, std::optional<std::string> text, const py::object& defines,
              const py::object& include_dirs, const Options& options) {
  const Defines pre = defines_arg(defines);
  const std::vector<std::filesystem::path> dirs = paths_arg(include_dirs);
  std::optional<Expected<Parsed>> result;
  {
    py::gil_scoped_release release;
    result.emplace(text ? kestle_str(*text, path, pre, dirs, options) : kestle(path, pre, dirs, options));
  }
  if (!*result) raise(error_info(result->error(), path, text));
  return std::make_shared<const Tree>(std::move(*result).value(), path, std::move(text));
}

py::str preprocess_to_text(const std::filesystem::path& path, std::optional<std::string> text,
                           const py::object& defines, const py::object& include_dirs) {
  const Defines pre = defines_arg(defines);
  const std::vector<std::filesystem::path> dirs = paths_arg(include_dirs);
  std::optional<Expected<Preprocessed>> result;
  {
    py::gil_scoped_release release;
    result.emplace(text ? preprocess_str(*text, path, pre, dirs) : preprocess(path, pre, dirs));
  }
  if (!*result) raise(error_info(result->error(), path, text));
  return to_py(result->value().text.text());
}

py::dict macro_table(const Defines& defines) {
  py::dict out;
  py::object macro = py::module_::import("ostrel").attr("Macro");
  for (const auto& [name, def] : defines) {
    if (!def) {
      out[py::str(name)] = macro(name, py::none(), py::none());
      continue;
    }
    py::object formals = py::none();
    if (!def->arguments.empty()) {
      py::list args;
      for (const auto& [formal, dflt] : def->arguments) args.append(py::make_tuple(formal, dflt));
      formals = args;
    }
    py::object body = def->text ? py::object(to_py(def->text->text)) : py::object(py::none());
    out[py::str(name)] = macro(name, formals, body);
  }
  return out;
}

}  // namespace
}  // namespace ostrel::python

PYBIND11_MODULE(_ostrel, m) {
  using namespace ostrel::python;
  namespace o = ostrel;
  m.doc() = "SystemVerilog preprocessing and lossless concrete syntax trees";

  py::class_<Location>(m, "Location")
      .def_readonly("file", &Location::file)
      .def_readonly("offset", &Location::offset)
      .def_readonly("line", &Location::line)
      .def_readonly("column", &Location::column)
      .def("__repr__", [](const Location& l) {
        return "Location(" + std::string(py::repr(py::str(l.file))) +
               ", line=" + (l.line ? std::to_string(*l.line) : "None") +
               ", column=" + (l.column ? std::to_string(*l.column) : "None") + ")";
      });

  py::class_<Walk>(m, "_Walk")
      .def("__iter__", [](Walk& w) -> Walk& { return w; })
      .def("__next__", &Walk::next);

  py::class_<Node>(m, "Node")
      .def_property_readonly("kind", &Node::kind)
      .def_property_readonly("children", &Node::children)
      .def_property_readonly("parent", &Node::parent)
      .def_property_readonly("text", &Node::text)
      .def_property_readonly("range", &Node::range)
      .def_property_readonly("location", &Node::location)
      .def("walk",
           [](const Node& n) { return Walk(n.tree(), n.link(), Walk::Mode::Events, std::nullopt, false); })
      .def("find", [](const Node& n, const std::string& kind) { return find_from(n.tree(), n.link(), kind); })
      .def("tokens",
           [](const Node& n) { return Walk(n.tree(), n.link(), Walk::Mode::Tokens, std::nullopt, false); })
      .def("__iter__", [](const Node& n) { return n.children().attr("__iter__")(); })
      .def("__len__", [](const Node& n) { return py::len(n.children()); })
      .def("__getitem__", [](const Node& n, py::object i) { return n.children()[i]; })
      .def("__eq__", [](const Node& a, const Node& b) { return a.same(b); })
      .def("__hash__", &Node::hash)
      .def("__repr__", [](const Node& n) {
        const auto [b, e] = n.range();
        std::string t(n.tree()->tree().text().text().substr(b, e - b));
        if (t.size() > 40) t = t.substr(0, 37) + "...";
        return "<" + n.kind() + " " + std::string(py::repr(py::str(o::valid_utf8(t)))) + ">";
      });

  py::class_<Token, Node>(m, "Token")
      .def_property_readonly("text", &Token::text_of)
      .def_property_readonly("offset", &Token::offset)
      .def_property_readonly("text_line", &Token::text_line)
      .def_property_readonly("location", &Token::token_location)
      .def_property_readonly("source",
                             [](const Token& t) -> std::optional<std::string> {
                               if (auto l = t.token_location()) return l->file;
                               return std::nullopt;
                             })
      .def_property_readonly("line", &Token::line_or_column<0>)
      .def_property_readonly("column", &Token::line_or_column<1>)
      .def_property_readonly("trivia", &Token::trivia)
      .def_property_readonly("trailing", &Token::trailing);

  auto root_link = [](const std::shared_ptr<Tree>& t) {
    return std::make_shared<const Link>(Link{t->tree().root().ref(), nullptr});
  };
  py::class_<Tree, std::shared_ptr<Tree>>(m, "SyntaxTree")
      .def_property_readonly("root", [=](const std::shared_ptr<Tree>& t) { return wrap(t, root_link(t)); })
      .def_property_readonly("path", [](const Tree& t) { return t.path.string(); })
      .def_property_readonly("preprocessed_text", [](const Tree& t) { return to_py(t.tree().text().text()); })
      .def_property_readonly("macros", [](const Tree& t) { return macro_table(t.parsed.defines); })
      .def_property_readonly("sources",
                             [](const Tree& t) {
                               py::list out;
                               std::vector<std::string> seen;
                               for (const o::OriginEntry& e : t.tree().text().origins()) {
                                 const std::string p = e.source_path.string();
                                 if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
                                 seen.push_back(p);
                                 out.append(p);
                               }
                               return out;
                             })
      .def("walk",
           [=](const std::shared_ptr<Tree>& t) {
             return Walk(t, root_link(t), Walk::Mode::Events, std::nullopt, false);
           })
      .def("find", [=](const std::shared_ptr<Tree>& t,
                       const std::string& kind) { return find_from(t, root_link(t), kind); })
      .def("tokens",
           [=](const std::shared_ptr<Tree>& t) {
             return Walk(t, root_link(t), Walk::Mode::Tokens, std::nullopt, false);
           })
      .def_property_readonly("diagnostics",
                             [](const Tree& t) {
                               py::list out;
                               o::SourceCache sources = error_sources(t.path, t.text);
                               for (const o::Error& e : t.parsed.diagnostics)
                                 out.append(error_object(error_info(e, t.path, sources)));
                               return out;
                             })
      .def("text_form", [](const Tree& t) { return to_py(t.tree().text_form()); })
      .def("location", [](const Tree& t, uint64_t offset) { return Node::location_of(t, offset); });

  const auto options = [](bool recover, size_t error_limit, bool keep_comments) {
    o::Options o;
    o.recover = recover;
    o.error_limit = error_limit;
    o.keep_comments = keep_comments;
    return o;
  };
  m.def(
      "_parse_file",
      [=](const std::filesystem::path& path, py::object defines, py::object include_dirs, bool recover,
          size_t error_limit, bool keep_comments) {
        return std::const_pointer_cast<Tree>(
            parse(path, std::nullopt, defines, include_dirs, options(recover, error_limit, keep_comments)));
      },
      py::arg("path"), py::arg("defines"), py::arg("include_dirs"), py::arg("recover"),
      py::arg("error_limit"), py::arg("keep_comments"));
  m.def(
      "_parse_string",
      [=](py::bytes text, const std::filesystem::path& path, py::object defines, py::object include_dirs,
          bool recover, size_t error_limit, bool keep_comments) {
        return std::const_pointer_cast<Tree>(parse(path, std::string(text), defines, include_dirs,
                                                   options(recover, error_limit, keep_comments)));
      },
      py::arg("text"), py::arg("path"), py::arg("defines"), py::arg("include_dirs"), py::arg("recover"),
      py::arg("error_limit"), py::arg("keep_comments"));
  m.def(
      "_preprocess_file",
      [](const std::filesystem::path& path, py::object defines, py::object include_dirs) {
        return preprocess_to_text(path, std::nullopt, defines, include_dirs);
      },
      py::arg("path"), py::arg("defines"), py::arg("include_dirs"));
  m.def(
      "_preprocess_string",
      [](py::bytes text, const std::filesystem::path& path, py::object defines, py::object include_dirs) {
        return preprocess_to_text(path, std::string(text), defines, include_dirs);
      },
      py::arg("text"), py::arg("path"), py::arg("defines"), py::arg("include_dirs"));
  m.def("node_kinds", [] {
    py::list out;
    for (uint32_t k = 0; k < o::kNodeKindLimit; ++k) {
      if (const char* name = o::kind_name(o::NodeKind(k))) out.append(name);
    }
    return out;
  });
}
