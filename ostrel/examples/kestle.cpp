// kestle: parses each SystemVerilog file named on the command line and reports whether it parsed.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <ostrel/batch.hpp>
#include <ostrel/command_file.hpp>
#include <ostrel/errors.hpp>
#include <ostrel/facade.hpp>
#include <ostrel/json.hpp>
#include <ostrel/preprocess.hpp>
#include <ostrel/report.hpp>

#include "large_stack.hpp"

namespace {

// What the program prints for a file that failed: its failure, then the count line.
void print_failure(const std::string& file, const ostrel::Error& error) {
  std::cout << ostrel::failure_text(file, error, ostrel::read_source_file) << ostrel::error_count_line(1);
}

// What the program prints for a file with errors: each of them, then the count line; each file they lie in
// is read once.
void print_failures(const std::string& file, const std::vector<ostrel::Error>& errors) {
  std::cout << ostrel::failures_text(file, errors, ostrel::read_source_file);
}

constexpr const char* kVersion = "0.2.0";

constexpr const char* kUsage = "Usage: kestle [OPTION]... FILE...\n";

constexpr const char* kHelp =
    R"(Parses each SystemVerilog FILE in the order given, the macros of each file that parses going on to
the next, and prints whether it parsed.

Arguments:
  FILE                    A SystemVerilog source file; after "--" every argument is one.

Options:
  -i, --include DIR       Search DIR for included files, after the current directory; the
                          directories are searched in the order given.
  -I DIR                  The same as -i.
  +incdir+DIR[+DIR...]    The same as -i, for each DIR.
  -D, --define NAME[=VALUE]
                          Define the macro NAME before the first file, with the body VALUE (empty
                          without it), as a `define at the top of the first file would.
  +define+NAME[=VALUE][+NAME[=VALUE]...]
                          The same as -D, for each macro.
  -f FILE                 Read more arguments from the command file FILE: source files, -i, -I,
                          -D, +incdir+, +define+, -f and -F, with // # and /* */ comments and
                          $VAR or ${VAR} from the environment; its relative paths are taken from
                          the current directory. Options of other tools that name no input
                          (-y, -v, -l, -timescale, -top, -sv, +libext+ and other +options) are
                          skipped with a warning.
  -F FILE                 The same as -f, with the relative paths of FILE taken from its folder.
  -E                      Print the preprocessed text of each file (what the parser reads) in
                          place of parsing it.
  -t, --tree              Print the syntax tree of each file, one token a line, indented by depth;
                          of a file with errors, the tree of what parsed, with the text skipped
                          and the tokens found missing.
  -q, --quiet             Print nothing for a file that parses.
      --json              Print one JSON document per file, on one line: its tree, its errors, or
                          both.
      --error-limit N     Report at most N errors per file (default 20; 0: no limit); the rest of
                          a file after the last is not parsed.
      --keep-comments     Keep the comments of the source (outside macro definitions) in the
                          preprocessed text, where the tree holds them as white space of the token
                          before.
  -j, --jobs N            Parse N files at once (default: the number of cores); the output is
                          the same whatever N is.
  -h, --help              Print this help and exit.
      --version           Print the version and exit.

Each error of a file is reported, after the parse took up again past the one before; then a line
counts them.

Exit status: 0 when every file parsed, 1 when a file had an error or the output could not be
written, 2 on a usage error.
)";

// A usage error: its message is printed on one line and the program exits with status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The place of a command file's diagnostic as the start of its line: "FILE:LINE: ", or nothing for
// the command line.
std::string place_prefix(const ostrel::CommandFilePlace& place) {
  if (place.file.empty()) return "";
  return ostrel::valid_utf8(place.file.string()) + ":" + std::to_string(place.line) + ": ";
}

// Prints the warnings of a command file and throws its error; its arguments become options of this
// program: an include directory --include=DIR, a macro --define=SPEC, a source file itself.
void take_command_arguments(const ostrel::CommandFileResult& read, std::vector<std::string>& out) {
  for (const ostrel::CommandFileDiagnostic& w : read.warnings) {
    std::cerr << "kestle: warning: " << place_prefix(w.place) << w.message << "\n";
  }
  if (read.error) throw UsageError(place_prefix(read.error->place) + read.error->message);
  for (const ostrel::CommandArgument& a : read.arguments) {
    switch (a.kind) {
      case ostrel::CommandArgument::Kind::IncludeDir:
        out.push_back("--include=" + a.value);
        break;
      case ostrel::CommandArgument::Kind::Define:
        out.push_back("--define=" + a.value);
        break;
      case ostrel::CommandArgument::Kind::Source:
        out.push_back(a.value);
        break;
    }
  }
}

// The options that take the next argument as their value.
bool takes_value(std::string_view a) {
  return a == "-i" || a == "-I" || a == "-D" || a == "-j" || a == "--include" || a == "--define" ||
         a == "--jobs" || a == "--error-limit";
}

// The arguments with the command files (-f, -F) and the simulators' +incdir+ and +define+ read into
// options of this program. --help and --version end the program here, whatever else is given.
std::vector<std::string> expand_arguments(int argc, char** argv) {
  std::vector<std::string> out = {argv[0]};
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (!options) {
      out.emplace_back(a);
    } else if (a == "--") {
      options = false;
      out.emplace_back(a);
    } else if (a == "-h" || a == "--help") {
      std::cout << kUsage << kHelp;
      std::exit(std::cout.flush() ? 0 : 1);
    } else if (a == "--version") {
      std::cout << "kestle " << kVersion << "\n";
      std::exit(std::cout.flush() ? 0 : 1);
    } else if (a == "-f" || a == "-F") {
      if (i + 1 == argc) throw UsageError(std::string(a) + " needs the name of a command file");
      const ostrel::CommandFileRelative relative =
          a == "-F" ? ostrel::CommandFileRelative::FileFolder : ostrel::CommandFileRelative::CurrentDirectory;
      take_command_arguments(ostrel::read_command_file(argv[++i], relative), out);
    } else if (ostrel::is_plus_argument(a)) {
      take_command_arguments(ostrel::read_plus_argument(a), out);
    } else {
      out.emplace_back(a);
      if (takes_value(a) && i + 1 < argc) out.emplace_back(argv[++i]);
    }
  }
  return out;
}

// The value of -j: a positive whole number.
unsigned parse_jobs(const std::string& text) {
  unsigned n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n == 0) {
    throw UsageError("-j takes a positive whole number, not " + ostrel::quoted_path(text));
  }
  return n;
}

// The value of --error-limit: a whole number, 0 for no limit.
size_t parse_error_limit(const std::string& text) {
  size_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) {
    throw UsageError("--error-limit takes a whole number, not " + ostrel::quoted_path(text));
  }
  return n;
}

// What CLI11 says of a command line it refuses, as one line.
std::string parse_error_message(const CLI::ParseError& e) {
  std::string what = e.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    const size_t colon = what.find(": ");
    const std::string extras = colon == std::string::npos ? what : what.substr(colon + 2);
    return extras.starts_with('-') ? "unknown option " + extras : "unexpected argument " + extras;
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    // "--include: 1 required TEXT missing": the option given last, without its value.
    const size_t colon = what.find(": ");
    if (colon != std::string::npos && what.ends_with(" missing"))
      return what.substr(0, colon) + " needs a value";
  }
  std::replace(what.begin(), what.end(), '\n', ' ');
  return what;
}

#ifdef OSTREL_PGO_GENERATE
extern "C" void __gcov_dump();
#endif

// Ends the run: standard output flushed, and an error that kept it from being written is a failure.
[[noreturn]] void finish(int status) {
  errno = 0;
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "kestle: cannot write to standard output"
              << (errno ? std::string(": ") + std::strerror(errno) : "") << "\n";
    status = 1;
  }
  std::cerr.flush();
#ifdef OSTREL_PGO_GENERATE
  __gcov_dump();  // the profile of a training run, which _Exit would not write
#endif
  // The program ends here, leaving its trees and the parse state to the operating system, which takes
  // the memory back at once, where freeing them cell by cell costs a sixth of a run.
  std::_Exit(status);
}

// While it lives, what goes to standard output goes to standard error: under -E, where the standard
// output is the preprocessed text, the lines of a failure.
class FailuresToStandardError {
 public:
  FailuresToStandardError() : saved_(std::cout.rdbuf(std::cerr.rdbuf())) {}
  ~FailuresToStandardError() { std::cout.rdbuf(saved_); }
  FailuresToStandardError(const FailuresToStandardError&) = delete;
  FailuresToStandardError& operator=(const FailuresToStandardError&) = delete;

 private:
  std::streambuf* saved_;
};

// -E: each file preprocessed in order, the macros of each file that preprocessed going on to the next,
// its text printed and ended by a line feed.
int print_preprocessed(const std::vector<std::string>& files, const ostrel::Defines& defines,
                       const std::vector<std::filesystem::path>& include_paths,
                       const ostrel::Options& options) {
  int status = 0;
  ostrel::Defines current = defines;
  for (const std::string& file : files) {
    ostrel::Expected<ostrel::Preprocessed> pre = ostrel::preprocess(file, current, include_paths, options);
    if (pre && !pre.value().diagnostics.empty()) {
      // The text of what preprocessed, and the errors met on the way; the macros do not go on.
      status = 1;
      const std::string_view text = pre.value().text.text();
      std::cout << text;
      if (!text.empty() && text.back() != '\n') std::cout << '\n';
      std::cout.flush();
      FailuresToStandardError to_stderr;
      print_failures(file, pre.value().diagnostics);
      continue;
    }
    if (!pre) {
      status = 1;
      std::cout.flush();
      FailuresToStandardError to_stderr;
      print_failure(file, pre.error());
      continue;
    }
    const std::string_view text = pre.value().text.text();
    std::cout << text;
    if (!text.empty() && text.back() != '\n') std::cout << '\n';
    if (!std::cout) break;
    current = std::move(pre.value().defines);
  }
  return status;
}

int run(int argc, char** argv) {
  std::vector<std::string> arguments = expand_arguments(argc, argv);
  CLI::App app;
  app.name("kestle");
  app.set_help_flag();
  std::vector<std::string> files;
  std::vector<std::string> includes;
  std::vector<std::string> includes_upper;
  std::vector<std::string> macros;
  bool tree = false;
  bool quiet = false;
  bool preprocess_only = false;
  std::string jobs_text;
  std::string error_limit_text;
  bool json = false;
  ostrel::Options options;
  app.add_option("files", files);
  CLI::Option* lower = app.add_option("-i,--include", includes)->allow_extra_args(false)->take_all();
  CLI::Option* upper = app.add_option("-I", includes_upper)->allow_extra_args(false)->take_all();
  app.add_option("-D,--define", macros)->allow_extra_args(false)->take_all();
  app.add_flag("-t,--tree", tree);
  app.add_flag("-q,--quiet", quiet);
  app.add_option("-j,--jobs", jobs_text);
  app.add_option("--error-limit", error_limit_text);
  app.add_flag("--json", json);
  app.add_flag("-E", preprocess_only);
  app.add_flag("--keep-comments", options.keep_comments);
  std::vector<char*> args;
  for (std::string& a : arguments) args.push_back(a.data());
  try {
    app.parse(static_cast<int>(args.size()), args.data());
  } catch (const CLI::ParseError& e) {
    throw UsageError(parse_error_message(e));
  }
  const unsigned jobs =
      jobs_text.empty() ? std::max(1u, std::thread::hardware_concurrency()) : parse_jobs(jobs_text);
  options.recover = true;
  if (!error_limit_text.empty()) options.error_limit = parse_error_limit(error_limit_text);
  if (files.empty()) {
    std::cerr << kUsage << "Try 'kestle --help' for more information.\n";
    return 2;
  }
  if (preprocess_only && (tree || json))
    throw UsageError(std::string("-E does not go with ") + (tree ? "-t" : "--json"));

  // -i and -I are one list, in the order given.
  std::vector<std::filesystem::path> include_paths;
  size_t next_lower = 0, next_upper = 0;
  for (const CLI::Option* o : app.parse_order()) {
    if (o == lower && next_lower < includes.size()) include_paths.emplace_back(includes[next_lower++]);
    if (o == upper && next_upper < includes_upper.size())
      include_paths.emplace_back(includes_upper[next_upper++]);
  }
  ostrel::Defines defines;
  for (const std::string& m : macros) {
    if (std::optional<std::string> why = ostrel::add_command_line_define(defines, m)) {
      throw UsageError("-D " + ostrel::quoted_path(m) + ": " + *why);
    }
  }
  if (preprocess_only) {
    // On the stack a parse has, so that the text printed is the one a parse reads, however deep its
    // conditional groups nest.
    int status = 0;
    try {
      ostrel::run_on_large_stack(
          [&] { status = print_preprocessed(files, defines, include_paths, options); });
    } catch (const ostrel::ParseStackUnavailable& e) {
      std::cerr << "kestle: " << e.what() << "\n";
      return 1;
    }
    return status;
  }

  const std::vector<std::filesystem::path> paths(files.begin(), files.end());
  int status = 0;
  auto report = [&](size_t k, const ostrel::Expected<ostrel::Parsed>& parsed) {
    const std::string& file = files[k];
    if (json) {
      if (parsed) {
        ostrel::write_json(std::cout, file, parsed.value().tree, parsed.value().diagnostics);
        if (!parsed.value().diagnostics.empty()) status = 1;
      } else {
        ostrel::write_json(std::cout, file, parsed.error());
        status = 1;
      }
    } else if (parsed) {
      if (tree) {
        try {
          std::cout << parsed.value().tree << "\n";
        } catch (const std::bad_alloc&) {
          // The tree's text did not fit in memory: this file fails, the others go on.
          status = 1;
          print_failure(file, ostrel::Error(ostrel::ErrorKind::OutOfMemory{file}));
          return;
        }
      }
      if (!parsed.value().diagnostics.empty()) {
        status = 1;
        print_failures(file, parsed.value().diagnostics);
      } else if (!quiet) {
        std::cout << "parse succeeded: " << ostrel::quoted_path(file) << "\n";
      }
    } else {
      status = 1;
      print_failure(file, parsed.error());
    }
    // The last file reported, or the output lost: nothing more to do.
    if (k + 1 == files.size() || !std::cout) finish(status);
  };
  ostrel::kestle_files(paths, defines, include_paths, std::min<size_t>(jobs, files.size()), report, options);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    finish(run(argc, argv));
  } catch (const UsageError& e) {
    std::cerr << "kestle: " << e.what() << "\n";
    std::cout.flush();
    return 2;
  }
}
