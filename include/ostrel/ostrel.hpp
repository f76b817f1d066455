// Everything a caller of the library uses: the entry functions, the tree, its nodes and walks, errors.
#pragma once

#include <ostrel/batch.hpp>
#include <ostrel/command_file.hpp>
#include <ostrel/errors.hpp>
#include <ostrel/facade.hpp>
#include <ostrel/json.hpp>
#include <ostrel/locate.hpp>
#include <ostrel/node.hpp>
#include <ostrel/nodes.hpp>
#include <ostrel/preprocess.hpp>
#include <ostrel/preprocessed_text.hpp>
#include <ostrel/range.hpp>
#include <ostrel/report.hpp>
#include <ostrel/source_text.hpp>
#include <ostrel/tree_text.hpp>
