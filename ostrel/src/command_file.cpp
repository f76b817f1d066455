// Command files: the text cut into arguments, each read as an input of the parse, skipped or refused.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include <ostrel/command_file.hpp>
#include <ostrel/errors.hpp>
#include <ostrel/preprocess.hpp>

namespace ostrel {

namespace fs = std::filesystem;

// A variable that is set but empty gives an empty string, not nullopt, so `split` expands it to
// nothing and refuses only a variable that is not set. The value is copied because a later change
// to the environment may overwrite what getenv points to.
std::optional<std::string> process_environment(const std::string& name) {
  if (const char* value = std::getenv(name.c_str())) return std::string(value);
  return std::nullopt;
}

namespace {

// Options of other tools that name no input of a parse, skipped where a file list holds them: those
// that take the next argument as their value, and those that stand alone. Every "+word" that is not
// +incdir+ or +define+ (+libext+, +notimingchecks, +librescan, run-time plusargs) is skipped as well.
constexpr std::string_view kSkippedWithValue[] = {"-y",   "-v",    "-l",         "-L",
                                                  "-top", "--top", "-timescale", "-work"};
// Matched as whole arguments, and tested before the "-i" prefix in `text`: otherwise "-incr" would
// be read as the include directory "ncr".
constexpr std::string_view kSkippedAlone[] = {"-sv", "-sverilog", "-mfcu", "-incr"};

// Plain ASCII ranges, independent of the locale. A digit cannot start a name, so "$1" stays as
// written, while "$TOP/rtl" takes the name TOP and stops at the slash.
bool is_word_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_word_char(char c) { return is_word_start(c) || (c >= '0' && c <= '9'); }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One argument of a command file and the line it starts on.
struct Word {
  std::string text;
  uint32_t line;
};

// Command files read in one run, counting each time a file is named.
constexpr size_t kMaxCommandFileReads = 10000;

// Walks a tree of command files depth first: `file` opens one and hands its contents to `text`,
// which calls `file` again for each -f or -F. All levels write to the one `result`, so the
// arguments of a nested list land exactly where the list was named. The first error ends every
// level, as each loop tests `result.error`.
class Reader {
 public:
  explicit Reader(const EnvironmentLookup& environment) : environment_(environment) {}

  CommandFileResult result;

  // Reads the command file `path` (named at `from`) whose relative paths are taken as `relative` says.
  void file(const fs::path& path, CommandFileRelative relative, const CommandFilePlace& from) {
    // With an error_code, status reports a failure in `ec` rather than throwing, so it becomes a
    // diagnostic at the place that named the file.
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec) return fail(from, "cannot read command file " + quoted_path(path.string()) + ": " + ec.message());
    if (fs::is_directory(st)) {
      return fail(from, "cannot read command file " + quoted_path(path.string()) + ": it is a directory");
    }
    // The canonical path makes different spellings of one file equal, such as "a.f", "./a.f" or a
    // symbolic link to it.
    const fs::path key = fs::canonical(path, ec);
    // Only files still being read count as a cycle. A list named twice in a row is read twice,
    // since it has left `open_` by the second time.
    const auto open = std::find(open_.begin(), open_.end(), key);
    if (open != open_.end()) {
      std::string cycle;
      // `open_` and `names_` run in step, so an index into one serves the other. If a.f names b.f
      // and b.f names a.f, the message shows a.f -> b.f -> a.f, in the spellings the lists used.
      for (auto it = open; it != open_.end(); ++it)
        cycle += quoted_path(names_[it - open_.begin()].string()) + " -> ";
      return fail(from, "command files name each other in a cycle: " + cycle + quoted_path(path.string()));
    }
    // Lists that name one nested list several times at each level would take exponential time.
    if (++reads_ > kMaxCommandFileReads) {
      return fail(from, "more than " + std::to_string(kMaxCommandFileReads) +
                            " command files read: the lists name the same files too many times");
    }
    std::string text;
    if (!read(path, text)) {
      return fail(from,
                  "cannot read command file " + quoted_path(path.string()) + ": " + std::strerror(errno));
    }
    open_.push_back(key);
    names_.push_back(path);
    // `this->` is needed because the local string hides the method of the same name.
    this->text(text, path, relative);
    open_.pop_back();
    names_.pop_back();
  }

  // Reads the arguments of `text`, which came from the command file `path`.
  void text(std::string_view text, const fs::path& path, CommandFileRelative relative) {
    std::vector<Word> words;
    if (!split(text, path, words)) return;
    // An empty folder means paths stay as written. That is so for CurrentDirectory, and also for a
    // file named without any folder, whose parent path is empty.
    const fs::path folder = relative == CommandFileRelative::FileFolder ? path.parent_path() : fs::path();
    const auto in_place = [&](const std::string& p) {
      const fs::path as_written(p);
      return folder.empty() || as_written.is_absolute() ? p : (folder / as_written).string();
    };
    // `k` also moves inside `value`, which consumes the next word. `w` and `at` stay bound to the
    // option itself, so messages give the option's text and line even when its value stands on a
    // later line.
    for (size_t k = 0; k < words.size() && !result.error; ++k) {
      const std::string& w = words[k].text;
      const CommandFilePlace at{path, words[k].line};
      // The value of an option: attached to it, after "=" for the long spellings, or the next argument.
      const auto value = [&](std::string_view name, const char* what) -> std::optional<std::string> {
        // With the name "-D", "-DA=1" gives "A=1": only an "=" directly after the name is dropped.
        // "--define=A=1" gives "A=1" too.
        if (w.size() > name.size()) return w.substr(name.size() + (w[name.size()] == '=' ? 1 : 0));
        if (k + 1 < words.size()) return words[++k].text;
        fail(at, std::string(name) + " needs " + what);
        return std::nullopt;
      };
      // A bare prefix is not enough: "-top" and "-top=x" match, but "-topmost" does not and ends
      // as an unknown option.
      const auto long_option = [&](std::string_view name) {
        return w == name || (w.starts_with(name) && w[name.size()] == '=');
      };
      if (w.starts_with("+incdir+")) {
        plus(w, at, CommandArgument::Kind::IncludeDir, in_place);
      } else if (w.starts_with("+define+")) {
        plus(w, at, CommandArgument::Kind::Define, in_place);
      } else if (w.starts_with('+')) {
        // Must follow the +incdir+ and +define+ tests, as it takes every other word that starts
        // with a plus.
        skip(at, w);
      } else if (const auto* s = std::find_if(std::begin(kSkippedWithValue), std::end(kSkippedWithValue),
                                              [&](std::string_view o) { return long_option(o); });
                 s != std::end(kSkippedWithValue)) {
        if (std::optional<std::string> v = value(*s, "a value"))
          skip(at, w.size() > s->size() ? w : w + " " + *v);
      } else if (std::find(std::begin(kSkippedAlone), std::end(kSkippedAlone), w) !=
                 std::end(kSkippedAlone)) {
        skip(at, w);
      } else if (w.starts_with("-I") || w.starts_with("-i") || long_option("--include")) {
        // The name passed on must be the spelling used, as `value` cuts the argument at the name's
        // length: 2 characters for "-Irtl", 9 for "--include=rtl".
        const std::string_view name = w.starts_with("--") ? "--include" : std::string_view(w).substr(0, 2);
        if (std::optional<std::string> dir = value(name, "a directory")) {
          add(CommandArgument::Kind::IncludeDir, in_place(*dir), at);
        }
      } else if (w.starts_with("-D") || long_option("--define")) {
        if (std::optional<std::string> spec =
                value(w.starts_with("--") ? "--define" : "-D", "a macro definition")) {
          define(*spec, "-D " + quoted_path(*spec), at);
        }
      } else if (w == "-f" || w == "-F") {
        if (std::optional<std::string> name = value(w, "a file name")) {
          // The nested file's own name is resolved by the rule of the present file; -f or -F only
          // decides how the paths inside the nested file are taken. With lists/a.f read relative
          // to its folder, "-f sub/b.f" opens lists/sub/b.f, but the paths in b.f stay as written.
          file(in_place(*name),
               w == "-F" ? CommandFileRelative::FileFolder : CommandFileRelative::CurrentDirectory, at);
        }
      } else if (w.starts_with('-')) {
        fail(at, "unknown option " + w);
      } else {
        add(CommandArgument::Kind::Source, in_place(w), at);
      }
    }
  }

  // +incdir+A+B or +define+A=1+B: each non-empty piece one argument.
  template <class InPlace>
  void plus(std::string_view w, const CommandFilePlace& at, CommandArgument::Kind kind,
            const InPlace& in_place) {
    // Needs a second "+" in `w`, which both callers check by prefix. For "+define+A=1+B" head is
    // 8; the pieces are [8, 11) and [12, 13), and i = 14 then ends the loop. A value given this
    // way cannot itself hold a "+", as the cut comes first.
    const size_t head = w.find('+', 1) + 1;
    bool any = false;
    for (size_t i = head; i <= w.size() && !result.error;) {
      const size_t end = std::min(w.find('+', i), w.size());
      const std::string piece(w.substr(i, end - i));
      i = end + 1;
      if (piece.empty()) continue;
      any = true;
      if (kind == CommandArgument::Kind::IncludeDir) {
        add(kind, in_place(piece), at);
      } else {
        define(piece, "+define+" + piece, at);
      }
    }
    // Reached with "+incdir+" or "+define+++", where every piece was empty.
    if (!any && !result.error) {
      fail(at, std::string(w.substr(0, head)) +
                   (kind == CommandArgument::Kind::IncludeDir ? " names no directory" : " names no macro"));
    }
  }

 private:
  void add(CommandArgument::Kind kind, std::string value, const CommandFilePlace& at) {
    result.arguments.push_back({kind, std::move(value), at});
  }

  // A macro definition, checked as the command line's -D is.
  void define(const std::string& spec, const std::string& shown, const CommandFilePlace& at) {
    // The table serves the check alone and is dropped; the argument keeps the text of the
    // definition.
    Defines scratch;
    if (std::optional<std::string> why = add_command_line_define(scratch, spec))
      return fail(at, shown + ": " + *why);
    add(CommandArgument::Kind::Define, spec, at);
  }

  void skip(const CommandFilePlace& at, const std::string& what) {
    result.warnings.push_back({at, "skipped option " + what});
  }

  void fail(const CommandFilePlace& at, std::string message) {
    // Later errors are ignored, so the one reported is the first in reading order.
    if (!result.error) result.error = CommandFileDiagnostic{at, std::move(message)};
  }

  static bool read(const fs::path& path, std::string& text) {
    // Binary mode leaves "\r\n" as it is; `is_blank` takes the "\r" as a separator.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[1 << 14];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
  }

  // Cuts the text into arguments, comments left out and environment variables expanded.
  bool split(std::string_view text, const fs::path& path, std::vector<Word>& words) {
    uint32_t line = 1;
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (is_blank(c)) {
        line += c == '\n';
        ++i;
      } else if (c == '#' || text.substr(i, 2) == "//") {
        while (i < text.size() && text[i] != '\n') ++i;
      } else if (text.substr(i, 2) == "/*") {
        const size_t end = text.find("*/", i + 2);
        if (end == std::string_view::npos) {
          fail({path, line}, "a comment \"/*\" without its \"*/\"");
          return false;
        }
        // Lines inside the comment count too, or every later argument would be reported too high
        // up.
        line += static_cast<uint32_t>(std::count(text.begin() + i, text.begin() + end, '\n'));
        i = end + 2;
      } else {
        Word w{{}, line};
        // Comment marks are looked for only where a word begins, so "rtl//a.sv" and "a#b" are
        // single words.
        while (i < text.size() && !is_blank(text[i])) {
          if (text[i] != '$') {
            w.text.push_back(text[i++]);
            continue;
          }
          std::string name;
          if (text.substr(i, 2) == "${") {
            const size_t close = text.find('}', i + 2);
            // The closing brace must come before the next blank. In "${TOP /a}" the blank is at
            // offset 5 and the brace at 8, so it is refused.
            const size_t blank = std::find_if(text.begin() + i, text.end(), is_blank) - text.begin();
            if (close == std::string_view::npos || close > blank) {
              fail({path, line}, "\"${\" without its \"}\"");
              return false;
            }
            name = text.substr(i + 2, close - i - 2);
            i = close + 1;
          } else if (i + 1 < text.size() && is_word_start(text[i + 1])) {
            size_t end = i + 1;
            while (end < text.size() && is_word_char(text[end])) ++end;
            name = text.substr(i + 1, end - i - 1);
            i = end;
          } else {
            // A "$" that starts no name is an ordinary character.
            w.text.push_back(text[i++]);
            continue;
          }
          std::optional<std::string> v = environment_(name);
          if (!v) {
            fail({path, line}, "the environment variable " + name + " is not set");
            return false;
          }
          // The value is added as it is: blanks in it do not split the word, and a "$" in it is
          // not expanded again.
          w.text += *v;
        }
        words.push_back(std::move(w));
      }
    }
    return true;
  }

  const EnvironmentLookup& environment_;
  std::vector<fs::path> open_;   // the files being read, canonical, outermost first
  std::vector<fs::path> names_;  // the same as they were named
  size_t reads_ = 0;
};

}  // namespace

CommandFileResult read_command_file(const fs::path& path, CommandFileRelative relative,
                                    const EnvironmentLookup& environment) {
  Reader r(environment);
  r.file(path, relative, {});
  // `result` is a member, not a local variable, so without std::move it would be copied.
  return std::move(r.result);
}

CommandFileResult read_command_text(std::string_view text, const fs::path& path, CommandFileRelative relative,
                                    const EnvironmentLookup& environment) {
  Reader r(environment);
  // `path` is not opened here: it names the place in diagnostics and gives the folder for relative
  // paths.
  r.text(text, path, relative);
  return std::move(r.result);
}

bool is_plus_argument(std::string_view argument) {
  return argument.starts_with("+incdir+") || argument.starts_with("+define+");
}

CommandFileResult read_plus_argument(std::string_view argument) {
  Reader r(process_environment);
  if (!is_plus_argument(argument)) {
    r.result.error = CommandFileDiagnostic{{}, "not +incdir+ or +define+: " + std::string(argument)};
    return std::move(r.result);
  }
  // An argument given by itself has no command file whose folder could apply, so its directories
  // stay as typed.
  const auto as_written = [](const std::string& p) { return p; };
  const CommandArgument::Kind kind =
      argument.starts_with("+incdir+") ? CommandArgument::Kind::IncludeDir : CommandArgument::Kind::Define;
  r.plus(argument, {}, kind, as_written);
  return std::move(r.result);
}

}  // namespace ostrel
