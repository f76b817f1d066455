// What the source-text functions make of a tree once and keep with it: the source files rebuilt and the
// tree's tokens in text order.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <ostrel/locate.hpp>

namespace ostrel {

class SyntaxTree;

// Built on first use, each part once, whatever the number of threads that read it at once.
class TreeSources {
 public:
  explicit TreeSources(size_t sources) : files_(std::make_unique<File[]>(sources)) {}

  // The text of the tree's source reading `source`, made again from the text and the dropped pieces;
  // nullptr where the pieces leave a byte out.
  const std::string* file(const SyntaxTree& tree, size_t source);
  // The tree's tokens, as ostrel::tokens gives them.
  const std::vector<Locate>& tokens(const SyntaxTree& tree);

  // How many source readings were made again: a count of the work, for the tests.
  uint64_t rebuilds() const noexcept { return rebuilds_.load(std::memory_order_relaxed); }

 private:
  struct File {
    std::once_flag once;
    std::optional<std::string> text;
  };
  std::unique_ptr<File[]> files_;
  std::once_flag tokens_once_;
  std::vector<Locate> tokens_;
  std::atomic<uint64_t> rebuilds_{0};
};

}  // namespace ostrel
