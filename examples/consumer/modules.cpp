// modules: parses a SystemVerilog file and prints the name of each module in it with its line.
#include <iostream>

#include <ostrel/ostrel.hpp>

namespace {

// The first token under `id`, the module's name: its text and its line in the preprocessed text.
void print_module(const ostrel::SyntaxTree& tree, const ostrel::ModuleIdentifier& id) {
  ostrel::Iter walk{ostrel::RefNode(id)};
  while (ostrel::Opt<ostrel::RefNode> node = walk.next()) {
    if (const ostrel::Locate* loc = node->get_if<ostrel::Locate>()) {
      std::cout << tree.str(*loc) << " " << loc->line << "\n";
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: modules FILE\n";
    return 2;
  }
  ostrel::Expected<ostrel::Parsed> parsed = ostrel::kestle(argv[1], {}, {});
  if (!parsed) {
    std::cerr << argv[1] << ": " << parsed.error() << "\n";
    return 1;
  }
  const ostrel::SyntaxTree& tree = parsed.value().tree;
  // Every form of module declaration holds its name in a header or, the wildcard form, itself.
  ostrel::Iter walk{tree.root().ref()};
  while (ostrel::Opt<ostrel::RefNode> node = walk.next()) {
    if (const auto* header = node->get_if<ostrel::ModuleAnsiHeader>()) print_module(tree, header->id);
    if (const auto* header = node->get_if<ostrel::ModuleNonansiHeader>()) print_module(tree, header->id);
    if (const auto* module = node->get_if<ostrel::ModuleDeclarationWildcard>())
      print_module(tree, module->id);
  }
  return 0;
}
