// kestle: parses each SystemVerilog file named on the command line and reports whether it parsed.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <ostrel/batch.hpp>
#include <ostrel/errors.hpp>
#include <ostrel/facade.hpp>
#include <ostrel/json.hpp>
#include <ostrel/report.hpp>

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  if (in) buf << in.rdbuf();
  return buf.str();
}

// What the program prints for a file that failed.
void print_failure(const std::string& file, const ostrel::Error& error) {
  std::cout << ostrel::failure_text(file, error, [](const auto& p) { return read_file(p.string()); });
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app;
  app.name("ostrel");
  app.set_version_flag("--version", "0.2.0");
  std::vector<std::string> files;
  std::vector<std::string> includes;
  std::vector<std::string> includes_upper;
  std::vector<std::string> macros;
  bool tree = false;
  bool quiet = false;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  bool json = false;
  app.add_option("files", files);
  CLI::Option* lower =
      app.add_option("-i,--include", includes, "Include path")->allow_extra_args(false)->take_all();
  CLI::Option* upper =
      app.add_option("-I", includes_upper, "Include path (-i)")->allow_extra_args(false)->take_all();
  app.add_option("-D,--define", macros, "Define a macro: NAME or NAME=VALUE")
      ->allow_extra_args(false)
      ->take_all();
  app.add_flag("-t,--tree", tree, "Show syntax tree");
  app.add_flag("-q,--quiet", quiet, "Quiet");
  app.add_option("-j,--jobs", jobs, "Files parsed at once (default: the number of cores)")
      ->check(CLI::PositiveNumber);
  app.add_flag("--json", json, "Print one JSON document per file: its tree or its failure");
  CLI11_PARSE(app, argc, argv);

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
      std::cerr << "kestle: -D " << ostrel::quoted_path(m) << ": " << *why << "\n";
      return 2;
    }
  }
  const std::vector<std::filesystem::path> paths(files.begin(), files.end());
  int status = 0;
  auto report = [&](size_t k, const ostrel::Expected<ostrel::Parsed>& parsed) {
    const std::string& file = files[k];
    if (json) {
      if (parsed) {
        ostrel::write_json(std::cout, file, parsed.value().tree);
      } else {
        ostrel::write_json(std::cout, file, parsed.error());
        status = 1;
      }
      return;
    }
    if (parsed) {
      if (tree) std::cout << parsed.value().tree << "\n";
      if (!quiet) std::cout << "parse succeeded: " << ostrel::quoted_path(file) << "\n";
      return;
    }
    status = 1;
    print_failure(file, parsed.error());
  };
  ostrel::kestle_files(paths, defines, include_paths, jobs,
                       [&](size_t k, const ostrel::Expected<ostrel::Parsed>& parsed) {
                         report(k, parsed);
                         if (k + 1 == files.size()) {
                           // The last file is reported: the program ends here, leaving its tree and
                           // the parse state to the operating system, which takes the memory back at
                           // once, where freeing them cell by cell costs a sixth of a run.
                           std::cout.flush();
                           std::cerr.flush();
                           std::_Exit(status);
                         }
                       });
  std::cout.flush();
  return status;
}
