// Running one grammar rule on a text the way the parse_rule tool and the corpus test do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <ostrel/node.hpp>

namespace ostrel::testing {

struct RuleRun {
  bool known = true;  // false when no rule has that name
  bool parsed = false;
  uint64_t consumed = 0;  // after a success: the bytes consumed
  std::string output;     // the tree text and "consumed N", or "failed at OFFSET"
  std::string types;      // the types form and "consumed N", or "failed at OFFSET"
  // After a failure: "stopped at OFFSET, expected" and the tried set of the furthest token refusal
  // (the place a whole-file parse reports), or empty when no token was refused.
  std::string furthest;
  // The memo keys of the rules in that set that have no name for an expected list.
  std::vector<std::string> unnamed;
  std::string lossless;  // after a success: empty when the leaves give back the consumed input, else why not
  std::string report;    // after a failure: its status, entry count and the entries kept, innermost first
};

// What of a successful run is rendered.
enum RunParts : unsigned { kTreeText = 1, kTypes = 2, kLossless = 4, kAllParts = 7 };

// Empties the memo table, parses text with the named rule and renders the outcome (the parts asked for).
RuleRun run_rule(std::string_view rule, std::string_view text, unsigned parts = kAllParts);

// The types form of a tree: one line per node, indented two blanks per depth, holding its node type
// name. White space is left out, and so are the nodes that hold no token outside it (an empty select)
// beside nodes that do; in a tree that holds no token at all every node is shown. A chain of nodes that each
// have exactly one child node is folded onto one line, the names joined by "/"; a chain that ends at a token
// ends with a blank and the token's text:
//   Expression/ExpressionBinary
//     Expression/Primary/PrimaryHierarchical/HierarchicalIdentifier/Identifier/SimpleIdentifier a
//     BinaryOperator/Symbol -
//     ...
std::string types_text(RefNode root, std::string_view text);

// Empty when the texts of every Locate under root, white space and comments included, in walk order,
// joined give exactly the first `consumed` bytes of text; otherwise the first offset where they differ
// and what each holds there.
std::string lossless_mismatch(RefNode root, std::string_view text, uint64_t consumed);

}  // namespace ostrel::testing
