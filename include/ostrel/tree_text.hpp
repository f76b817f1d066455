// The text form of a tree: every token outside white space on a line of its own, indented by depth.
#pragma once

#include <string>
#include <string_view>

#include <ostrel/node.hpp>

namespace ostrel {

// One line per Locate that lies outside every WhiteSpace node: one blank per enclosing node, the
// token's text from `text`, a line feed. White space, comments and directive tokens are not printed.
std::string tree_text(RefNode root, std::string_view text);

}  // namespace ostrel
