// kestle: parses each SystemVerilog file named on the command line and reports whether it parsed.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "errors.hpp"
#include "facade.hpp"
#include "report.hpp"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  if (in) buf << in.rdbuf();
  return buf.str();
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
  int status = 0;
  for (const std::string& file : files) {
    ostrel::Expected<ostrel::Parsed> parsed = ostrel::kestle(file, defines, include_paths);
    if (parsed) {
      if (tree) std::cout << parsed.value().tree << "\n";
      defines = std::move(parsed.value().defines);
      if (!quiet) std::cout << "parse succeeded: " << ostrel::quoted_path(file) << "\n";
      continue;
    }
    status = 1;
    const ostrel::ErrorKind& kind = parsed.error().kind();
    const auto* parse = kind.get_if<ostrel::ErrorKind::Parse>();
    if (kind.is<ostrel::ErrorKind::Include>()) {
      std::cout << "parse failed: " << ostrel::quoted_path(file) << "\n";
      std::cout << ostrel::include_failure(parsed.error(),
                                           [](const auto& p) { return read_file(p.string()); });
    } else if (parse && parse->position) {
      std::cout << "parse failed: " << ostrel::quoted_path(file) << "\n";
      const std::string path = parse->position->path.string();
      const std::string text = read_file(path);
      if (parse->too_deep || !parse->expected.empty()) {
        std::cout << ostrel::message_line(path, text, parse->position->offset, ostrel::parse_message(*parse));
      }
      std::cout << ostrel::location_block(path, text, parse->position->offset);
      for (const ostrel::ErrorKind::Expansion& e : parse->expansions) {
        const std::string def = e.definition.path.string();
        std::cout << "in expansion of macro " << e.name << " defined at " << ostrel::valid_utf8(def) << ":"
                  << ostrel::line_of(read_file(def), e.definition.offset) << "\n";
      }
    } else {
      std::cout << "parse failed: " << ostrel::quoted_path(file) << " (" << ostrel::to_string(kind) << ")\n";
    }
  }
  std::cout.flush();
  return status;
}
