// Specify path delays: the edge of an edge-sensitive path or event.
#include "framework/parser.hpp"

namespace ostrel::parser {

// edge_identifier ::= posedge | negedge | edge
OSTREL_RULE(EdgeIdentifier, edge_identifier, FirstSet("pne")) {
  return one_of_keywords<EdgeIdentifier>(s, "posedge", "negedge", "edge");
}

}  // namespace ostrel::parser
