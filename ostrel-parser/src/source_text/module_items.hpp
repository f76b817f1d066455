// The port-declaration pair that module, interface and program items share.
#pragma once

#include "framework/parser.hpp"

namespace ostrel::parser {

// port_declaration ; as one pair; the port declaration already read is dropped when the ";" is missing.
PResult<Tuple<PortDeclaration, Symbol>> port_declaration_pair(Span s);

}  // namespace ostrel::parser
