// libFuzzer harness for the entry function: any text, with a small include directory, gives a tree
// that holds exactly the preprocessed text, or an Error whose position lies inside its file; with
// recovery it always gives a tree, the strict one where the text has no error.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/facade.hpp>

#include "framework/keywords.hpp"

namespace {

namespace fs = std::filesystem;

// A broken promise of the library: stop so that the fuzzer keeps the input.
void require(bool holds) {
  if (!holds) std::abort();
}

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  require(static_cast<bool>(out));
}

// The files an input may include: a macro header, a header that includes it, a module, and one that
// includes itself (the include depth limit).
struct Workspace {
  fs::path dir, include_dir, top;
  Workspace() {
    dir = fs::temp_directory_path() / ("ostrel_parse_fuzz_" + std::to_string(getpid()));
    include_dir = dir / "inc";
    fs::create_directories(include_dir);
    write_file(include_dir / "defs.svh", "`define WIDTH 8\n`define ADD(a, b) ((a) + (b))\n");
    write_file(include_dir / "uses.svh", "`include \"defs.svh\"\nlocalparam int W = `WIDTH;\n");
    write_file(include_dir / "mod.svh",
               "module m #(parameter P = 1) (input logic a, output logic y);\n"
               "  assign y = a;\nendmodule\n");
    write_file(include_dir / "self.svh", "`include \"self.svh\"\n");
    top = dir / "top.sv";
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

// The texts of the tree's Locate leaves, in walk order.
std::string leaf_text(const ostrel::SyntaxTree& tree) {
  std::string out;
  ostrel::Iter it(tree.root().ref());
  while (auto n = it.next()) {
    if (const ostrel::Locate* loc = n->get_if<ostrel::Locate>()) out += tree.str(*loc);
  }
  return out;
}

// The recovering parse of the same file: a tree whatever the text (memory running out aside), lossless,
// at most the limit of diagnostics from the grammar; the strict tree and none where the strict parse
// succeeded, and the strict parse's error first where it failed in the grammar.
void check_recovery(const fs::path& top, const ostrel::Defines& defines,
                    const std::vector<fs::path>& includes, const std::vector<int>& versions,
                    const ostrel::Expected<ostrel::Parsed>& strict) {
  using namespace ostrel;
  Options options;
  options.recover = true;
  options.error_limit = 5;
  Expected<Parsed> r = kestle(top, defines, includes, options);
  parser::version_stack() = versions;
  if (!r) {
    require(r.error().kind().is<ErrorKind::OutOfMemory>() || !strict);
    return;
  }
  const SyntaxTree& tree = r.value().tree;
  require(leaf_text(tree) == tree.text().text());
  if (strict) {
    require(r.value().diagnostics.empty() && tree.root() == strict.value().tree.root());
    return;
  }
  require(!r.value().diagnostics.empty());
  const auto* want = strict.error().kind().get_if<ErrorKind::Parse>();
  const auto* got = r.value().diagnostics.front().kind().get_if<ErrorKind::Parse>();
  if (want && got && want->position && got->position) {
    require(want->position->path == got->position->path && want->position->offset == got->position->offset &&
            want->expected == got->expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostrel;
  static const Workspace ws;
  static const Defines predefined = [] {
    Defines d;
    d.emplace("EMPTY", std::nullopt);
    d.emplace("ONE", Define{"ONE", {}, DefineText{" 1", {"pre.sv", Range(0, 2)}}});
    return d;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  write_file(ws.top, text);

  // The file may change the keyword versions; each input starts from the same ones.
  const std::vector<int> versions = parser::version_stack();
  Expected<Parsed> r = kestle(ws.top, predefined, {ws.include_dir});
  parser::version_stack() = versions;
  check_recovery(ws.top, predefined, {ws.include_dir}, versions, r);
  if (!r) {
    if (const auto* p = r.error().kind().get_if<ErrorKind::Parse>(); p && p->position) {
      if (p->position->path == ws.top) require(p->position->offset <= size);
    }
    return 0;
  }
  const SyntaxTree& tree = r.value().tree;
  require(tree.root().kind() == NodeKind::SourceText);
  // Lossless: the leaves give back the preprocessed text, every byte once.
  require(leaf_text(tree) == tree.text().text());
  // A second parse of the same file gives an equal tree: nothing of the first parse is left behind.
  Expected<Parsed> again = kestle(ws.top, predefined, {ws.include_dir});
  parser::version_stack() = versions;
  require(again && again.value().tree.root() == tree.root());
  (void)tree.text_form();
  return 0;
}
