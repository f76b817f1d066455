// Command files (file lists) in the form simulators share, read into sources, include directories and macros.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// A place in a command file, for messages: the file as it was named (with the folder of the file that
// named it, where that one was read with -F) and the line, from 1. An empty file is the command line.
struct CommandFilePlace {
  std::filesystem::path file;
  uint32_t line = 0;

  bool operator==(const CommandFilePlace&) const = default;
};

// What a command file says about where it stands.
struct CommandFileDiagnostic {
  CommandFilePlace place;
  std::string message;

  bool operator==(const CommandFileDiagnostic&) const = default;
};

// One argument that a command file gives, in the order written, those of a nested file in its place.
struct CommandArgument {
  enum class Kind { Source, IncludeDir, Define };
  Kind kind;
  // A source file or an include directory (relative to the folder of a file read with -F), or a macro
  // definition NAME or NAME=VALUE (whose name is an identifier).
  std::string value;
  CommandFilePlace place;

  bool operator==(const CommandArgument&) const = default;
};

// What reading gives: the arguments, a warning for each option of other tools that was skipped, and
// the error that stopped the reading, if one did (the arguments read before it are kept).
struct CommandFileResult {
  std::vector<CommandArgument> arguments;
  std::vector<CommandFileDiagnostic> warnings;
  std::optional<CommandFileDiagnostic> error;
};

// How the relative paths written in a command file are taken: as they are, from the current directory
// (-f), or from the folder of the command file (-F).
enum class CommandFileRelative { CurrentDirectory, FileFolder };

// The value of an environment variable, or nothing where it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The environment of the process.
std::optional<std::string> process_environment(const std::string& name);

// Reads the command file at `path`. The text is arguments separated by white space; `//` and `#` where
// an argument would start begin a comment to the end of the line, `/*` one to the next `*/`. `$NAME` and
// `${NAME}` take the value of the environment variable (one that is not set is an error). An argument is
//   +incdir+DIR[+DIR...]                   include directories
//   +define+NAME[=VALUE][+NAME[=VALUE]...] macros
//   -I DIR, -IDIR, -i DIR, --include DIR, --include=DIR      an include directory
//   -D SPEC, -DSPEC, --define SPEC, --define=SPEC            a macro NAME or NAME=VALUE
//   -f FILE, -F FILE                       a nested command file, read in place
//   an option of other tools that names no input of the parse (-y DIR, -v FILE, -l FILE,
//   -timescale X, -top X, -sv, +libext+..., any other +word): skipped with a warning
//   anything else that starts with "-": an error (an unknown option)
//   anything else: a source file.
// A command file that cannot be read, or one that is being read already (a cycle), is an error at the
// place that names it.
CommandFileResult read_command_file(const std::filesystem::path& path, CommandFileRelative relative,
                                    const EnvironmentLookup& environment = process_environment);

// The same for `text`, which came from the command file `path` (which need not exist).
CommandFileResult read_command_text(std::string_view text, const std::filesystem::path& path,
                                    CommandFileRelative relative,
                                    const EnvironmentLookup& environment = process_environment);

// Whether a command-line argument is one of the simulators' forms +incdir+... and +define+..., and if
// so, what it gives (read_plus_argument; the place of its arguments and errors is the command line).
bool is_plus_argument(std::string_view argument);
CommandFileResult read_plus_argument(std::string_view argument);

}  // namespace ostrel
