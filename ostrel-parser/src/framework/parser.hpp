// Everything a grammar rule file uses: node types, the framework and the declarations of all rules.
#pragma once

#include <ostrel/nodes.hpp>

#include "framework/brackets.hpp"
#include "framework/combinators.hpp"
#include "framework/first.hpp"
#include "framework/keywords.hpp"
#include "framework/memo.hpp"
#include "framework/recovery.hpp"
#include "framework/result.hpp"
#include "framework/rule.hpp"
#include "framework/shapes.hpp"
#include "framework/span.hpp"
#include "framework/tokens.hpp"
#include "general/first_sets.hpp"
#include "rules.hpp"
