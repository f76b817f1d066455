// Tests of the command-file reader: what each form gives, where its paths lead, and its errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <ostrel/command_file.hpp>

#include "tools/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// The current directory moved into `dir` while it lives: -f paths are taken from it.
class InDirectory {
 public:
  // saved_ is initialised before the body runs, so it holds the directory from before the move.
  explicit InDirectory(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(saved_); }
  // A copy would restore the directory a second time, at a moment of its own.
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  fs::path saved_;
};

// A result as lines: each argument ("source", "incdir" or "define", its value and its place), each
// warning, then the error.
std::string render(const CommandFileResult& r) {
  // An empty file path marks an argument that came from no command file, and its line number is
  // then left out.
  const auto place = [](const CommandFilePlace& p) {
    return p.file.empty() ? std::string("command line") : p.file.string() + ":" + std::to_string(p.line);
  };
  // Indexed by the numeric value of the argument's kind, so the order here has to match the order
  // of that enumeration.
  static const char* const kKinds[] = {"source", "incdir", "define"};
  std::string out;
  for (const CommandArgument& a : r.arguments) {
    out += std::string(kKinds[static_cast<int>(a.kind)]) + " " + a.value + " @" + place(a.place) + "\n";
  }
  // Warnings are printed after all arguments, so the expected texts show the order within each
  // group but not how the groups interleave.
  for (const CommandFileDiagnostic& w : r.warnings)
    out += "warning " + place(w.place) + ": " + w.message + "\n";
  // An error does not hide the arguments collected before it: both appear in the rendered text.
  if (r.error) out += "error " + place(r.error->place) + ": " + r.error->message + "\n";
  return out;
}

struct Case {
  const char* name;
  // The map sorts by path, and check() starts from its first key. A case therefore has to name its
  // top file so that it sorts first, as a.f does before l0.f and sub/x.
  std::map<std::string, std::string> files;  // below the test's directory, the first one read
  // Applies to the file read first; a nested file follows the -f or -F that names it.
  CommandFileRelative relative;
  std::string expected;
};

constexpr CommandFileRelative kF = CommandFileRelative::CurrentDirectory;
constexpr CommandFileRelative kUpperF = CommandFileRelative::FileFolder;

// The environment of the cases.
std::optional<std::string> environment(const std::string& name) {
  static const std::map<std::string, std::string> vars = {
      {"ROOT", "/proj"}, {"SUB", "rtl"}, {"EMPTY", ""}, {"SPACED", "a b.sv"}};
  const auto it = vars.find(name);
  // Unset and empty are different answers: EMPTY turns x$EMPTY.sv into x.sv, while NOPE, which is
  // not in the map, ends the reading with an error.
  if (it == vars.end()) return std::nullopt;
  return it->second;
}

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Adds the case name to a failure, since all cases share the one EXPECT_EQ below.
    SCOPED_TRACE(c.name);
    ostrel::testing::TempDir dir;
    for (const auto& [path, text] : c.files) dir.write(path, text);
    // Declared after dir, so it is destroyed first and the process has left the directory before
    // dir ends.
    InDirectory in(dir.path());
    // The path is passed relative to the directory just entered, which keeps the places in the
    // expected text short, such as a.f:1, and free of the temporary directory's name.
    EXPECT_EQ(render(read_command_file(c.files.begin()->first, c.relative, environment)), c.expected);
  }
}

TEST(CommandFile, Forms) {
  check({
      {"sources separated by any white space",
       {{"a.f", "a.sv  b.sv\n\tc.sv\r\nd.sv\f"}},
       kF,
       "source a.sv @a.f:1\nsource b.sv @a.f:1\nsource c.sv @a.f:2\nsource d.sv @a.f:3\n"},
      {"comments of three kinds, and their lines counted",
       {{"a.f", "// x.sv\na.sv # y.sv\n/* z.sv\n w.sv */ b.sv\n# /* not open\nc.sv//kept\n"}},
       kF,
       "source a.sv @a.f:2\nsource b.sv @a.f:4\nsource c.sv//kept @a.f:6\n"},
      {"+incdir+ with several directories, empty pieces left out",
       {{"a.f", "+incdir+inc+../lib/inc++/abs\n"}},
       kF,
       "incdir inc @a.f:1\nincdir ../lib/inc @a.f:1\nincdir /abs @a.f:1\n"},
      {"+define+ with and without values",
       {{"a.f", "+define+A+W=8+S=\"s\"+E=\n"}},
       kF,
       "define A @a.f:1\ndefine W=8 @a.f:1\ndefine S=\"s\" @a.f:1\ndefine E= @a.f:1\n"},
      {"-I, -i, -D as on the command line: separate, attached and long",
       {{"a.f", "-I a -Ib -i c -id --include e --include=f\n-D X -DY=1 --define Z --define=V=2\n"}},
       kF,
       "incdir a @a.f:1\nincdir b @a.f:1\nincdir c @a.f:1\nincdir d @a.f:1\nincdir e @a.f:1\n"
       "incdir f @a.f:1\ndefine X @a.f:2\ndefine Y=1 @a.f:2\ndefine Z @a.f:2\ndefine V=2 @a.f:2\n"},
      {"a value on the next line", {{"a.f", "-I\ninc\n"}}, kF, "incdir inc @a.f:1\n"},
      {"environment variables, both spellings, in any part of an argument",
       {{"a.f", "$ROOT/a.sv ${ROOT}/${SUB}/b.sv +incdir+$ROOT/inc x$EMPTY.sv $5 a$\n"}},
       kF,
       "source /proj/a.sv @a.f:1\nsource /proj/rtl/b.sv @a.f:1\nincdir /proj/inc @a.f:1\n"
       "source x.sv @a.f:1\nsource $5 @a.f:1\nsource a$ @a.f:1\n"},
      {"an expanded value with blanks stays one argument",
       {{"a.f", "${SPACED}\n"}},
       kF,
       "source a b.sv @a.f:1\n"},
  });
}

// With -F the folder of the file is put before relative paths, while absolute ones such as /abs
// stay. The mode is not inherited: sub/a.F names b.f with -f, so the file is found as sub/b.f, but
// the b.sv in it stays b.sv. Folders add up through nested -F, from lib/b.F and deeper/c.F to
// lib/deeper/y.sv, and after.sv shows that the outer file's own mode is back afterwards. A
// repeated file is accepted once its first reading has ended.
TEST(CommandFile, RelativePathsAndNesting) {
  check({
      {"-f: paths stay as written, relative to the current directory",
       {{"sub/a.f", "a.sv +incdir+inc -I i2 -f sub/b.f\n"}, {"sub/b.f", "b.sv\n"}},
       kF,
       "source a.sv @sub/a.f:1\nincdir inc @sub/a.f:1\nincdir i2 @sub/a.f:1\nsource b.sv @sub/b.f:1\n"},
      {"-F: sources, include directories and nested files from the file's folder",
       {{"sub/a.F", "a.sv +incdir+inc+/abs -i i2 /abs/c.sv -f b.f\n"}, {"sub/b.f", "b.sv\n"}},
       kUpperF,
       "source sub/a.sv @sub/a.F:1\nincdir sub/inc @sub/a.F:1\nincdir /abs @sub/a.F:1\n"
       "incdir sub/i2 @sub/a.F:1\nsource /abs/c.sv @sub/a.F:1\nsource b.sv @sub/b.f:1\n"},
      {"-F nested in -F: each from its own folder",
       {{"a.F", "top.sv -F lib/b.F after.sv\n"},
        {"lib/b.F", "x.sv -F deeper/c.F\n"},
        {"lib/deeper/c.F", "y.sv\n"}},
       kF,
       "source top.sv @a.F:1\nsource lib/x.sv @lib/b.F:1\nsource lib/deeper/y.sv @lib/deeper/c.F:1\n"
       "source after.sv @a.F:1\n"},
      {"the same file twice, one after the other, is no cycle",
       {{"a.f", "-f b.f -f b.f\n"}, {"b.f", "b.sv\n"}},
       kF,
       "source b.sv @b.f:1\nsource b.sv @b.f:1\n"},
  });
}

TEST(CommandFile, OptionsOfOtherToolsAreSkipped) {
  check({
      {"with and without values, the value taken from the next argument",
       {{"a.f",
         "-y lib -v cells.v +libext+.v+.sv a.sv\n-timescale 1ns/1ps -timescale=1ns/1ps +notimingchecks\n"
         "-sv --top t -top=t +librescan -l run.log b.sv +UVM_TESTNAME=t\n"}},
       kF,
       "source a.sv @a.f:1\nsource b.sv @a.f:3\n"
       "warning a.f:1: skipped option -y lib\nwarning a.f:1: skipped option -v cells.v\n"
       "warning a.f:1: skipped option +libext+.v+.sv\nwarning a.f:2: skipped option -timescale 1ns/1ps\n"
       "warning a.f:2: skipped option -timescale=1ns/1ps\nwarning a.f:2: skipped option +notimingchecks\n"
       "warning a.f:3: skipped option -sv\nwarning a.f:3: skipped option --top t\n"
       "warning a.f:3: skipped option -top=t\nwarning a.f:3: skipped option +librescan\n"
       "warning a.f:3: skipped option -l run.log\nwarning a.f:3: skipped option +UVM_TESTNAME=t\n"},
  });
}

// Reading stops at the first error, so b.sv after -frobnicate is absent while a.sv before it is
// kept. An unterminated comment differs: not even the a.sv ahead of it is reported. In a cycle the
// place is the line that closes it, and ./a.f is recognised as a.f despite its spelling. The
// nested lists would need 1 + 1 + 10 + 100 + 1000 + 10000 = 11112 readings, which passes the bound
// of 10000 although no file names itself. The } after the blank in ${ROOT/a.sv } belongs to
// another argument and closes nothing.
TEST(CommandFile, ErrorsNameTheFileAndLine) {
  check({
      {"an unknown option, after what came before it",
       {{"a.f", "a.sv\n-frobnicate\nb.sv\n"}},
       kF,
       "source a.sv @a.f:1\nerror a.f:2: unknown option -frobnicate\n"},
      {"a missing nested file, at the line that names it",
       {{"a.f", "\n-f nowhere.f\n"}},
       kF,
       "error a.f:2: cannot read command file \"nowhere.f\": No such file or directory\n"},
      {"a directory as a command file",
       {{"a.f", "-F sub\n"}, {"sub/x", ""}},
       kF,
       "error a.f:1: cannot read command file \"sub\": it is a directory\n"},
      {"a cycle, with the files in it",
       {{"a.f", "a.sv\n-f b.f\n"}, {"b.f", "\n\n-F a.f\n"}},
       kF,
       "source a.sv @a.f:1\n"
       "error b.f:3: command files name each other in a cycle: \"a.f\" -> \"b.f\" -> \"a.f\"\n"},
      {"a file naming itself",
       {{"a.f", "-f ./a.f\n"}},
       kF,
       "error a.f:1: command files name each other in a cycle: \"a.f\" -> \"./a.f\"\n"},
      {"an option without its value at the end",
       {{"a.f", "-I inc\n-D\n"}},
       kF,
       "incdir inc @a.f:1\nerror a.f:2: -D needs a macro definition\n"},
      {"a skipped option without its value", {{"a.f", "-y"}}, kF, "error a.f:1: -y needs a value\n"},
      {"a macro name that is no identifier",
       {{"a.f", "+define+OK+1X=2\n"}},
       kF,
       "define OK @a.f:1\nerror a.f:1: +define+1X=2: the macro name \"1X\" is not an identifier\n"},
      {"-D with an empty name",
       {{"a.f", "-D =1\n"}},
       kF,
       "error a.f:1: -D \"=1\": the macro name is empty\n"},
      {"+incdir+ naming nothing", {{"a.f", "+incdir+\n"}}, kF, "error a.f:1: +incdir+ names no directory\n"},
      {"an unset environment variable",
       {{"a.f", "\n$NOPE/a.sv\n"}},
       kF,
       "error a.f:2: the environment variable NOPE is not set\n"},
      {"${ without its }", {{"a.f", "${ROOT/a.sv }\n"}}, kF, "error a.f:1: \"${\" without its \"}\"\n"},
      {"lists that name one list many times at each level, stopped at a bound",
       {{"a.f", "-f l4.f\n"},
        {"l4.f", "-f l3.f -f l3.f -f l3.f -f l3.f -f l3.f -f l3.f -f l3.f -f l3.f -f l3.f -f l3.f\n"},
        {"l3.f", "-f l2.f -f l2.f -f l2.f -f l2.f -f l2.f -f l2.f -f l2.f -f l2.f -f l2.f -f l2.f\n"},
        {"l2.f", "-f l1.f -f l1.f -f l1.f -f l1.f -f l1.f -f l1.f -f l1.f -f l1.f -f l1.f -f l1.f\n"},
        {"l1.f", "-f l0.f -f l0.f -f l0.f -f l0.f -f l0.f -f l0.f -f l0.f -f l0.f -f l0.f -f l0.f\n"},
        {"l0.f", ""}},
       kF,
       "error l1.f:1: more than 10000 command files read: the lists name the same files too many times\n"},
      {"an unterminated block comment, at its start",
       {{"a.f", "a.sv\n/* b.sv\n"}},
       kF,
       "error a.f:2: a comment \"/*\" without its \"*/\"\n"},
  });
  // The file named first: the error has no place of its own.
  EXPECT_EQ(render(read_command_file("/nonexistent/x.f", kF, environment)),
            "error command line: cannot read command file \"/nonexistent/x.f\": No such file or directory\n");
}

TEST(CommandFile, PlusArgumentsOfTheCommandLine) {
  EXPECT_TRUE(is_plus_argument("+incdir+a"));
  EXPECT_TRUE(is_plus_argument("+define+A"));
  // Command files skip +libext+ with a warning, but here it does not count as a plus argument.
  EXPECT_FALSE(is_plus_argument("+libext+.v"));
  EXPECT_FALSE(is_plus_argument("a.sv"));
  EXPECT_EQ(render(read_plus_argument("+incdir+a+b")), "incdir a @command line\nincdir b @command line\n");
  // The value keeps its $X: unlike read_command_file, this call is given no environment to look
  // names up in.
  EXPECT_EQ(render(read_plus_argument("+define+A=$X")), "define A=$X @command line\n");
  // A +define+ with nothing after it is an error, not an empty list of macros.
  EXPECT_EQ(render(read_plus_argument("+define+")), "error command line: +define+ names no macro\n");
}

}  // namespace
}  // namespace ostrel
