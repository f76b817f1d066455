// libFuzzer harness for preprocess_str: any text must give a result or an Error, with a sound origin map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <ostrel/preprocess.hpp>

#include "framework/keywords.hpp"

namespace {

// A broken promise of the engine: stop so that the fuzzer keeps the input.
void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostrel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path path = "fuzz.sv";
  static const std::vector<std::filesystem::path> no_include_paths;
  static const Defines predefined = [] {
    Defines d;
    d.emplace("EMPTY", std::nullopt);
    d.emplace("ONE", Define{"ONE", {}, DefineText{" 1", {"pre.sv", Range(0, 2)}}});
    d.emplace(
        "PAIR",
        Define{"PAIR", {{"a", std::nullopt}, {"b", " 0"}}, DefineText{" a+b", {"pre.sv", Range(0, 4)}}});
    // Quoted macro text: a formal and a macro use inside `"...`", and an escaped quotation mark.
    d.emplace(
        "STR",
        Define{"STR", {{"x", std::nullopt}}, DefineText{" `\"x `ONE`\\`\"`\"", {"pre.sv", Range(0, 15)}}});
    return d;
  }();

  const std::vector<int> versions = parser::version_stack();
  Expected<Preprocessed> r = preprocess_str(text, path, predefined, no_include_paths);
  require(parser::version_stack() == versions);
  if (!r) {
    // A parse position of this text lies inside it.
    if (const auto* p = r.error().kind().get_if<ErrorKind::Parse>();
        p && p->position && p->position->path == path) {
      require(p->position->offset <= size);
    }
    return 0;
  }
  // The pieces cover the text in order, and those of this text map inside it.
  const PreprocessedText& out = r.value().text;
  uint64_t at = 0;
  for (const OriginEntry& e : out.origins()) {
    require(e.range.begin() == at && e.range.end() > at);
    at = e.range.end();
    if (e.source_path == path) require(e.source_range.end() <= size);
  }
  require(at == out.text().size());
  if (!out.text().empty()) {
    require(out.origin(0).has_value());
    require(out.origin(out.text().size() - 1).has_value());
  }
  require(!out.origin(out.text().size()).has_value());
  return 0;
}
