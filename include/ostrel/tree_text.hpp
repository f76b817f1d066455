// The text form of a tree: every token outside white space on a line of its own, indented by depth.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include <ostrel/node.hpp>

namespace ostrel {

// One line per Locate that lies outside every WhiteSpace node: one blank per enclosing node, the
// token's text from `text`, a line feed. White space, comments and directive tokens are not printed.
std::string tree_text(RefNode root, std::string_view text);

// The same written to `out` as the walk goes, through a buffer of bounded size, so that the text (whose
// size grows with the square of the tree's depth) never exists in memory as a whole. The stream's
// failure state tells whether the write succeeded.
void write_tree_text(std::ostream& out, RefNode root, std::string_view text);

}  // namespace ostrel
