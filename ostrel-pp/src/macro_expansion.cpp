// Macro expansion: binding arguments, substituting them into the body, preprocessing the result again.
#include <string>
#include <unordered_map>
#include <utility>

#include <ostrel/nodes.hpp>
#include <ostrel/preprocess.hpp>

#include "preprocess_engine.hpp"

namespace ostrel {
namespace {

bool is_word_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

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

// The body without its one-line comments. A comment ends at a line continuation, which stays and joins
// the lines; left in, it would swallow every later line of the body once the continuations are gone.
// Block comments stay for the nested preprocessing to drop, and a "//" inside one starts nothing.
std::string without_line_comments(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  size_t i = 0;
  for (;;) {
    const size_t slash = body.find('/', i);
    if (slash == std::string_view::npos || slash + 1 == body.size()) break;
    if (body[slash + 1] == '*') {
      const size_t close = body.find("*/", slash + 2);
      const size_t end = close == std::string_view::npos ? body.size() : close + 2;
      out.append(body.substr(i, end - i));
      i = end;
    } else if (body[slash + 1] == '/') {
      out.append(body.substr(i, slash - i));
      const size_t cont = body.find("\\\n", slash + 2);
      i = cont == std::string_view::npos ? body.size() : cont;
    } else {
      out.append(body.substr(i, slash + 1 - i));
      i = slash + 1;
    }
  }
  out.append(body.substr(i));
  return out;
}

// Appends `s` without each occurrence of `pattern`, scanning once from the left.
void append_without(std::string& out, std::string_view s, std::string_view pattern) {
  for (size_t i = 0;;) {
    const size_t at = s.find(pattern, i);
    if (at == std::string_view::npos) {
      out.append(s.substr(i));
      return;
    }
    out.append(s.substr(i, at - i));
    i = at + pattern.size();
  }
}

// Appends `run` without its double backticks, and then without its line continuations.
void append_cleaned(std::string& out, std::string_view run, std::string& scratch) {
  if (run.find_first_of("`\\") == std::string_view::npos) {
    out.append(run);
    return;
  }
  scratch.clear();
  append_without(scratch, run, "``");
  append_without(out, scratch, "\\\n");
}

}  // namespace

std::vector<std::string> split_text(std::string_view text) {
  std::vector<std::string> runs;
  for_each_run(text, [&](std::string_view run, bool) { runs.emplace_back(run); });
  return runs;
}

namespace engine {

UseSite use_site(const TextMacroUsage& usage) {
  const Locate& start = usage.backtick.loc;
  const Locate last = usage.args ? usage.args->close.loc : name_locate(usage.id);
  return UseSite{start.offset, last.offset + last.len, start.line};
}

Expected<Expanded> expand(const TextMacroUsage& usage, std::string_view text,
                          const std::filesystem::path& path, Defines defines, const Context& ctx) {
  const std::string name(name_locate(usage.id).str(text));
  std::vector<std::string_view> actuals;
  if (usage.args) {
    const List<Symbol, ActualArgument>& list = usage.args->inner.args;
    actuals.push_back(list.first.loc.str(text));
    for (const auto& t : list.rest) actuals.push_back(t._1.loc.str(text));
  }

  const auto found = defines.find(name);
  if (found == defines.end()) return Error(ErrorKind::DefineNotFound{name});
  if (!found->second) return Error(ErrorKind::DefineTextNotFound{name});
  const Define& def = *found->second;

  // A formal that repeats an earlier one's name overwrites its binding; extra actuals are dropped. An
  // actual left empty (nothing but white space) takes the formal's default when it has one, and is
  // the empty text otherwise.
  auto blank = [](std::string_view a) { return a.find_first_not_of(" \t\r\n") == std::string_view::npos; };
  std::unordered_map<std::string_view, std::string_view> bindings;
  for (size_t i = 0; i < def.arguments.size(); ++i) {
    const auto& [formal, dflt] = def.arguments[i];
    if (i < actuals.size() && !(dflt && blank(actuals[i]))) {
      bindings[formal] = actuals[i];
    } else if (dflt) {
      bindings[formal] = *dflt;
    } else {
      return Error(ErrorKind::DefineArgNotFound{formal});
    }
  }
  if (!def.text) return Error(ErrorKind::DefineTextNotFound{name});
  // A macro that uses itself, directly or through others, ends here.
  if (ctx.expansion_depth >= kMaxExpansionDepth) return Error(ErrorKind::Preprocess{});

  // Only whole word runs can be formals; replacements are not scanned again.
  const std::string body = without_line_comments(def.text->text);
  std::string result;
  std::string scratch;
  bool too_large = false;
  for_each_run(body, [&](std::string_view run, bool word) {
    if (too_large) return;
    if (word && !bindings.empty()) {
      if (const auto b = bindings.find(run); b != bindings.end()) {
        result.append(b->second);
        too_large = result.size() > kMaxExpansionBytes;
        return;
      }
    }
    append_cleaned(result, run, scratch);
    too_large = result.size() > kMaxExpansionBytes;
  });
  if (too_large) return Error(ErrorKind::Preprocess{});
  // Keeps the expansion apart from a word that follows the use.
  result += ' ';

  Context inner = ctx;
  inner.expansion_depth += 1;
  if (!inner.use) inner.use = use_site(usage);
  Expected<Walked> r = run(result, path, std::move(defines), inner);
  if (!r) return std::move(r).error();
  return Expanded{std::move(r.value().plain), std::move(r.value().defines)};
}

}  // namespace engine

Expected<Expansion> resolve_text_macro_usage(const TextMacroUsage& usage, std::string_view text,
                                             const std::filesystem::path& path, const Defines& defines,
                                             const std::vector<std::filesystem::path>& include_paths) {
  engine::VersionStackGuard versions;
  const engine::Context ctx(include_paths);
  Expected<engine::Expanded> r = engine::expand(usage, text, path, Defines(defines), ctx);
  if (!r) return std::move(r).error();
  const engine::UseSite site = engine::use_site(usage);
  return Expansion{std::move(r.value().text), path, Range(site.begin, site.end),
                   std::move(r.value().defines)};
}

}  // namespace ostrel
