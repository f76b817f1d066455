// kestle: parses each SystemVerilog file named on the command line and reports whether it parsed.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
  CLI::App app;
  app.name("ostrel");
  app.set_version_flag("--version", "0.2.0");
  std::vector<std::string> files;
  std::vector<std::string> includes;
  bool tree = false;
  bool quiet = false;
  bool json = false;
  app.add_option("files", files);
  app.add_option("-i,--include", includes, "Include path")->allow_extra_args(false)->take_all();
  app.add_flag("-t,--tree", tree, "Show syntax tree");
  app.add_flag("-q,--quiet", quiet, "Quiet");
  app.add_flag("--json", json, "Print one JSON document per file: its tree or its failure");
  CLI11_PARSE(app, argc, argv);

  const std::vector<std::filesystem::path> include_paths(includes.begin(), includes.end());
  ostrel::Defines defines;
  int status = 0;
  for (const std::string& file : files) {
    ostrel::Expected<ostrel::Parsed> parsed = ostrel::kestle(file, defines, include_paths);
    if (json) {
      if (parsed) {
        ostrel::write_json(std::cout, file, parsed.value().tree);
        defines = std::move(parsed.value().defines);
      } else {
        ostrel::write_json(std::cout, file, parsed.error());
        status = 1;
      }
      continue;
    }
    if (parsed) {
      if (tree) std::cout << parsed.value().tree << "\n";
      defines = std::move(parsed.value().defines);
      if (!quiet) std::cout << "parse succeeded: " << ostrel::quoted_path(file) << "\n";
      continue;
    }
    status = 1;
    const ostrel::ErrorKind& kind = parsed.error().kind();
    const auto* parse = kind.get_if<ostrel::ErrorKind::Parse>();
    if (parse && parse->position) {
      std::cout << "parse failed: " << ostrel::quoted_path(file) << "\n";
      const std::string path = parse->position->path.string();
      std::cout << ostrel::location_block(path, read_file(path), parse->position->offset);
    } else {
      std::cout << "parse failed: " << ostrel::quoted_path(file) << " (" << ostrel::to_string(kind) << ")\n";
    }
  }
  std::cout.flush();
  return status;
}
