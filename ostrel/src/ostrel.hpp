// Everything a caller of the library uses: the entry function, the tree, its nodes and walks, errors.
#pragma once

#include "errors.hpp"
#include "facade.hpp"
#include "json.hpp"
#include "locate.hpp"
#include "node.hpp"
#include "nodes.hpp"
#include "preprocess.hpp"
#include "preprocessed_text.hpp"
#include "range.hpp"
#include "report.hpp"
#include "tree_text.hpp"
