// Tests of the syntax tree core: kinds, equality, copies, children, references and walks.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <ostrel/nodes.hpp>
#include <ostrel/preprocess.hpp>

#include "children.hpp"

namespace ostrel {
namespace {

Locate loc(uint32_t offset, uint32_t len, uint32_t line = 1) { return Locate{offset, line, len}; }
WhiteSpace blank(uint64_t offset, uint64_t len, uint32_t line = 1) {
  return WhiteSpace(WhiteSpace::Space{}, loc(offset, len, line));
}
WhiteSpace comment(uint64_t offset, uint64_t len) {
  return WhiteSpace(WhiteSpace::Comment{}, Comment(loc(offset, len)));
}
Symbol sym(uint64_t offset, uint64_t len, Vec<WhiteSpace> ws = {}) { return Symbol(loc(offset, len), ws); }
Keyword kw(uint64_t offset, uint64_t len, Vec<WhiteSpace> ws = {}) { return Keyword(loc(offset, len), ws); }
SimpleIdentifier simple(uint64_t offset, uint64_t len) { return SimpleIdentifier(loc(offset, len), {}); }

std::vector<NodeKind> kinds_of(const RefNodes& nodes) {
  std::vector<NodeKind> out;
  for (const RefNode& n : nodes) out.push_back(n.kind());
  return out;
}

TEST(NodeKinds, FixedNumbersOfTheTypesThatExist) {
  const std::vector<std::pair<uint32_t, std::string>> fixed = {
      {0, "Locate"},
      {34, "UdpInstantiation"},
      {244, "EscapedIdentifier"},
      {311, "SimpleIdentifier"},
      {325, "CompilerDirective"},
      {326, "ResetallCompilerDirective"},
      {327, "IncludeCompilerDirective"},
      {332, "TextMacroDefinition"},
      {337, "MacroText"},
      {338, "DefaultText"},
      {339, "TextMacroUsage"},
      {342, "UndefineCompilerDirective"},
      {343, "UndefineallCompilerDirective"},
      {345, "IfdefDirective"},
      {346, "IfndefDirective"},
      {352, "SourceDescriptionNotDirective"},
      {370, "KeywordsDirective"},
      {372, "EndkeywordsDirective"},
      {375, "Comment"},
      {728, "PreprocessorText"},
      {990, "Symbol"},
      {991, "Keyword"},
      {992, "WhiteSpace"},
      {1090, "SourceText"},
      // The module, interface, bind and udp instantiation items, and the assertion statements.
      {34, "UdpInstantiation"},
      {53, "AssertionItem"},
      {54, "DeferredImmediateAssetionItem"},
      {55, "ProceduralAssertionStatement"},
      {56, "ImmediateAssetionStatement"},
      {57, "SimpleImmediateAssertionStatement"},
      {58, "SimpleImmediateAssertStatement"},
      {59, "SimpleImmediateAssumeStatement"},
      {60, "SimpleImmediateCoverStatement"},
      {61, "DeferredImmediateAssertionStatement"},
      {62, "DeferredImmediateAssertStatement"},
      {63, "DeferredImmediateAssumeStatement"},
      {64, "DeferredImmediateCoverStatement"},
      {65, "AssertTiming"},
      {423, "ConcurrentAssertionItem"},
      {424, "ConcurrentAssertionItemStatement"},
      {425, "ConcurrentAssertionStatement"},
      {426, "AssertPropertyStatement"},
      {427, "AssumePropertyStatement"},
      {428, "CoverPropertyStatement"},
      {429, "ExpectPropertyStatement"},
      {430, "CoverSequenceStatement"},
      {431, "RestrictPropertyStatement"},
      {1188, "ModuleCommonItem"},
      {1189, "ModuleItem"},
      {1190, "ModuleOrGenerateItem"},
      {1191, "ModuleOrGenerateItemParameter"},
      {1192, "ModuleOrGenerateItemGate"},
      {1193, "ModuleOrGenerateItemUdp"},
      {1194, "ModuleOrGenerateItemModule"},
      {1195, "ModuleOrGenerateItemModuleItem"},
      {1199, "NonPortModuleItem"},
      {1200, "NonPortModuleItemSpecparam"},
      {1201, "ParameterOverride"},
      {1202, "BindDirective"},
      {1203, "BindDirectiveScope"},
      {1204, "BindDirectiveInstance"},
      {1205, "BindTargetScope"},
      {1206, "BindTargetInstance"},
      {1207, "BindTargetInstanceList"},
      {1208, "BindInstantiation"},
      {1234, "InterfaceOrGenerateItem"},
      {1235, "InterfaceOrGenerateItemModule"},
      {1236, "InterfaceOrGenerateItemExtern"},
      {1237, "ExternTfDeclaration"},
      {1238, "ExternTfDeclarationMethod"},
      {1239, "ExternTfDeclarationTask"},
      {1240, "InterfaceItem"},
      {1241, "NonPortInterfaceItem"},
  };
  std::map<std::string, uint32_t> kind_by_name;
  for (uint32_t k = 0; k < kNodeKindLimit; ++k) {
    if (const char* name = kind_name(NodeKind(k))) kind_by_name[name] = k;
  }
  for (const auto& [kind, name] : fixed) {
    auto it = kind_by_name.find(name);
    if (it == kind_by_name.end()) continue;  // declared by a later part of the grammar
    EXPECT_EQ(it->second, kind) << name;
  }
  EXPECT_EQ(kind_of_v<Locate>, NodeKind(0));
  EXPECT_EQ(kind_of_v<WhiteSpace>, NodeKind(992));
}

// The kind range of every namespace of node types, in kind order.
struct KindRange {
  uint32_t first, last;
  std::string_view name;
};
constexpr KindRange kRanges[] = {
    {1, 8, "udp_declaration_and_instantiation::udp_ports"},
    {9, 25, "udp_declaration_and_instantiation::udp_body"},
    {26, 33, "udp_declaration_and_instantiation::udp_declaration"},
    {34, 35, "udp_declaration_and_instantiation::udp_instantiation"},
    {36, 52, "behavioral_statements::randsequence"},
    {53, 65, "behavioral_statements::assertion_statements"},
    {66, 70, "behavioral_statements::parallel_and_sequential_blocks"},
    {71, 75, "behavioral_statements::conditional_statements"},
    {76, 89, "behavioral_statements::looping_statements"},
    {90, 96, "behavioral_statements::continuous_assignment_and_net_alias_statements"},
    {97, 98, "behavioral_statements::subroutine_call_statements"},
    {99, 128, "behavioral_statements::clocking_block"},
    {129, 162, "behavioral_statements::timing_control_statements"},
    {163, 180, "behavioral_statements::patterns"},
    {181, 198, "behavioral_statements::case_statements"},
    {199, 217, "behavioral_statements::procedural_blocks_and_assignments"},
    {218, 225, "behavioral_statements::statements"},
    {226, 324, "general::identifiers"},
    {325, 372, "general::compiler_directives"},
    {373, 374, "general::attributes"},
    {375, 375, "general::comments"},
    {376, 382, "declarations::module_parameter_declarations"},
    {383, 396, "declarations::interface_declarations"},
    {397, 403, "declarations::delays"},
    {404, 413, "declarations::task_declarations"},
    {414, 422, "declarations::port_declarations"},
    {423, 507, "declarations::assertion_declarations"},
    {508, 533, "declarations::type_declarations"},
    {534, 550, "declarations::function_declarations"},
    {551, 563, "declarations::declaration_lists"},
    {564, 601, "declarations::net_and_variable_types"},
    {602, 621, "declarations::declaration_assignments"},
    {622, 626, "declarations::block_item_declarations"},
    {627, 636, "declarations::let_declarations"},
    {637, 649, "declarations::strengths"},
    {650, 716, "declarations::covergroup_declarations"},
    {717, 727, "declarations::declaration_ranges"},
    {728, 728, "preprocessor::preprocessor"},
    {729, 732, "specify_section::specify_block_declaration"},
    {733, 738, "specify_section::specify_block_terminals"},
    {739, 751, "specify_section::system_timing_check_commands"},
    {752, 768, "specify_section::specify_path_delays"},
    {769, 784, "specify_section::system_timing_check_command_arguments"},
    {785, 796, "specify_section::system_timing_check_event_definitions"},
    {797, 804, "specify_section::specify_path_declarations"},
    {805, 825, "expressions::subroutine_calls"},
    {826, 852, "expressions::numbers"},
    {853, 868, "expressions::concatenations"},
    {869, 873, "expressions::operators"},
    {874, 905, "expressions::primaries"},
    {906, 914, "expressions::expression_leftside_values"},
    {915, 915, "expressions::strings"},
    {916, 950, "expressions::expressions"},
    {951, 968, "primitive_instances::primitive_instantiation_and_instances"},
    {969, 976, "primitive_instances::primitive_strengths"},
    {977, 983, "primitive_instances::primitive_gate_and_switch_types"},
    {984, 989, "primitive_instances::primitive_terminals"},
    {990, 992, "special_node"},
    {993, 1000, "instantiations::checker_instantiation"},
    {1001, 1017, "instantiations::generated_instantiation"},
    {1018, 1018, "instantiations::program_instantiation"},
    {1019, 1019, "instantiations::interface_instantiation"},
    {1020, 1035, "instantiations::module_instantiation"},
    {1036, 1039, "source_text::package_items"},
    {1040, 1065, "source_text::constraints"},
    {1066, 1075, "source_text::checker_items"},
    {1076, 1083, "source_text::program_items"},
    {1084, 1089, "source_text::library_source_text"},
    {1090, 1132, "source_text::system_verilog_source_text"},
    {1133, 1150, "source_text::configuration_source_text"},
    {1151, 1181, "source_text::module_parameters_and_ports"},
    {1182, 1208, "source_text::module_items"},
    {1209, 1233, "source_text::class_items"},
    {1234, 1241, "source_text::interface_items"},
    {1242, 1242, "special_node::recovery"},
};

struct SchemaRange {
  uint32_t first, last, declared;
  std::string_view name;
};
constexpr SchemaRange kSchemaRanges[] = {
#define OSTREL_NODE_RANGE(first, last, declared, name) {first, last, declared, name},
#include <ostrel/node_ranges.def>
#undef OSTREL_NODE_RANGE
};

TEST(NodeKinds, EverySchemaHasTheRangeOfItsNamespace) {
  // The table itself runs without gaps from kind 1 to the last kind.
  uint32_t next = 1;
  for (const KindRange& r : kRanges) {
    EXPECT_EQ(r.first, next) << r.name;
    next = r.last + 1;
  }
  EXPECT_EQ(next, kNodeKindLimit);
  std::map<std::string_view, const KindRange*> by_name;
  for (const KindRange& r : kRanges) by_name[r.name] = &r;
  for (const SchemaRange& s : kSchemaRanges) {
    auto it = by_name.find(s.name);
    ASSERT_NE(it, by_name.end()) << s.name << " is not a namespace of node types";
    EXPECT_EQ(s.first, it->second->first) << s.name;
    EXPECT_EQ(s.last, it->second->last) << s.name;
  }
}

TEST(NodeKinds, EveryRangeIsExactlyFull) {
  std::map<std::string_view, const SchemaRange*> by_name;
  for (const SchemaRange& s : kSchemaRanges) by_name[s.name] = &s;
  for (const KindRange& r : kRanges) {
    auto it = by_name.find(r.name);
    if (it == by_name.end()) {
      ADD_FAILURE() << r.name << " has no schema";
      continue;
    }
    EXPECT_EQ(it->second->declared, r.last - r.first + 1) << r.name;
  }
  // Every kind from Locate at 0 to the last one, and none above.
  constexpr uint32_t kKinds[] = {
#define OSTREL_NODE(kind, Name, Type) kind,
#include <ostrel/node_kinds.def>
#undef OSTREL_NODE
  };
  for (uint32_t i = 0; i < std::size(kKinds); ++i) EXPECT_EQ(kKinds[i], i);
  EXPECT_EQ(std::size(kKinds), kNodeKindLimit);
  EXPECT_EQ(kRanges[std::size(kRanges) - 1].last + 1, kNodeKindLimit);
}

TEST(Equality, ComparesStructureAndPositionsNotText) {
  // Same place, same trailing white space: equal, whatever text they came from.
  EXPECT_EQ(sym(4, 1, {blank(5, 2)}), sym(4, 1, {blank(5, 2)}));
  EXPECT_EQ(comment(3, 6), comment(3, 6));
  // Any position differs.
  EXPECT_NE(sym(4, 1), sym(5, 1));
  EXPECT_NE(Symbol(loc(4, 1, 1), {}), Symbol(loc(4, 1, 2), {}));
  // Trailing white space of another length or of another kind.
  EXPECT_NE(sym(4, 1, {blank(5, 2)}), sym(4, 1, {blank(5, 3)}));
  EXPECT_NE(sym(4, 1, {blank(5, 2)}), sym(4, 1, {comment(5, 2)}));
  EXPECT_NE(sym(4, 1, {blank(5, 2)}), sym(4, 1));
}

TEST(Copy, IsEqualAndIndependent) {
  Keyword original = kw(0, 6, {blank(6, 1), comment(7, 4)});
  Keyword copy = original;
  EXPECT_EQ(copy, original);
  copy.ws.mut()[0] = blank(6, 9);
  copy.ws.push_back(blank(20, 1));
  EXPECT_NE(copy, original);
  ASSERT_EQ(original.ws.size(), 2u);
  EXPECT_EQ(original.ws[0], blank(6, 1));

  // A union's value is shared until one side changes it.
  WhiteSpace ws = blank(1, 2);
  WhiteSpace ws_copy = ws;
  ws_copy.mut<WhiteSpace::Space>().len = 7;
  EXPECT_EQ(ws.get<WhiteSpace::Space>().len, 2u);
  EXPECT_EQ(ws_copy.get<WhiteSpace::Space>().len, 7u);

  // Destroying the copy leaves the original whole.
  auto directive = std::make_unique<TextMacroDefinition>(
      sym(0, 1), kw(1, 6, {blank(7, 1)}),
      TextMacroName(TextMacroIdentifier(Identifier(Identifier::SimpleIdentifier{}, simple(8, 1))), none),
      MacroText(loc(10, 3)));
  TextMacroDefinition kept = *directive;
  directive.reset();
  EXPECT_EQ(kept.text->loc, loc(10, 3));
}

TEST(Copy, ListsGrowShrinkAndDetach) {
  // A list keeps its elements in its own cell, which moves as the list grows past its room.
  Vec<Symbol> list;
  for (uint64_t i = 0; i < 100; ++i) list.push_back(sym(i, 1, {blank(i + 1, 1)}));
  ASSERT_EQ(list.size(), 100u);
  for (uint64_t i = 0; i < 100; ++i) EXPECT_EQ(list[i], sym(i, 1, {blank(i + 1, 1)})) << i;

  // An element made from one of the list's own, at the moment the list must grow.
  Vec<Symbol> own{sym(0, 1), sym(1, 1)};
  own.emplace_back(own[0]);
  EXPECT_EQ(own, (Vec<Symbol>{sym(0, 1), sym(1, 1), sym(0, 1)}));

  // A copy shares the cell until one side changes; then each has its own.
  Vec<Symbol> copy = list;
  copy.pop_back();
  copy.mut()[0] = sym(50, 2);
  EXPECT_EQ(list.size(), 100u);
  EXPECT_EQ(list[0], sym(0, 1, {blank(1, 1)}));
  EXPECT_EQ(list.back(), sym(99, 1, {blank(100, 1)}));
  EXPECT_EQ(copy.size(), 99u);
  EXPECT_EQ(copy[0], sym(50, 2));

  auto& items = copy.mut();
  items.assign(list.begin() + 98, list.end());
  EXPECT_EQ(copy, (Vec<Symbol>{list[98], list[99]}));
  items.reserve(10);
  items.emplace_back(sym(7, 1));
  EXPECT_EQ(copy.size(), 3u);
  items.clear();
  EXPECT_TRUE(copy.empty());
  copy.push_back(sym(8, 1));  // into the emptied cell
  EXPECT_EQ(copy, Vec<Symbol>{sym(8, 1)});
  EXPECT_EQ(list.size(), 100u);
}

TEST(Copy, ListsAtTheirSizeAndWithRoomToSpare) {
  // Lists of one and two elements, and lists made whole, hold no room count; others keep theirs. Every
  // change crosses between the two forms somewhere: the contents must survive each crossing and each
  // cell must be freed at the size it was made with (the sanitizer build checks the sizes).
  const auto upto = [](uint64_t n) {
    std::vector<Symbol> v;
    for (uint64_t i = 0; i < n; ++i) v.push_back(sym(i, 1));
    return v;
  };
  for (uint64_t n = 0; n <= 6; ++n) {
    Vec<Symbol> pushed;
    for (const Symbol& s : upto(n)) pushed.push_back(s);
    Vec<Symbol> made(upto(n));
    EXPECT_EQ(pushed, made) << n;
    for (Vec<Symbol>* list : {&pushed, &made}) {
      Vec<Symbol> shared = *list;
      for (uint64_t k = n; k > 0; --k) {
        list->pop_back();
        EXPECT_EQ(*list, Vec<Symbol>(upto(k - 1))) << n << " " << k;
      }
      EXPECT_TRUE(list->empty());
      EXPECT_EQ(shared, Vec<Symbol>(upto(n)));
      auto& items = shared.mut();
      items.reserve(n + 3);
      items.emplace_back(sym(9, 1));
      EXPECT_EQ(shared.size(), n + 1);
      EXPECT_EQ(shared.back(), sym(9, 1));
    }
  }
}

TEST(Copy, WhiteSpaceListsKeepOneElementInPlace) {
  // A list of white space holds none or one element in place and a longer one in a cell: every change
  // crosses between the forms, with blanks (held in the value) and comments (in cells of their own).
  const auto upto = [](uint64_t n) {
    std::vector<WhiteSpace> v;
    for (uint64_t i = 0; i < n; ++i) v.push_back(i % 2 ? comment(i, 2) : blank(i, 1));
    return v;
  };
  for (uint64_t n = 0; n <= 5; ++n) {
    Vec<WhiteSpace> pushed;
    for (const WhiteSpace& w : upto(n)) pushed.push_back(w);
    const Vec<WhiteSpace> made(upto(n));
    ASSERT_EQ(pushed.size(), n);
    EXPECT_EQ(pushed, made) << n;
    Vec<WhiteSpace> shared = pushed;
    Vec<WhiteSpace> moved = std::move(pushed);
    EXPECT_TRUE(pushed.empty()) << n;  // NOLINT: a moved-from list is empty
    for (uint64_t k = n; k > 0; --k) {
      moved.pop_back();
      EXPECT_EQ(moved, Vec<WhiteSpace>(upto(k - 1))) << n << " " << k;
    }
    EXPECT_EQ(shared, made);
    if (n) shared.mut()[0] = comment(40, 3);  // detaches from made's copies
    EXPECT_EQ(made, Vec<WhiteSpace>(upto(n)));
    auto& items = shared.mut();
    items.reserve(n + 3);
    items.emplace_back(items.size() ? WhiteSpace(items[0]) : blank(9, 1));  // made from its own element
    EXPECT_EQ(shared.size(), n + 1);
    items.assign(made.begin(), made.end());
    EXPECT_EQ(shared, made);
    shared.swap(moved);
    EXPECT_TRUE(shared.empty());
    EXPECT_EQ(moved, made);
    moved.clear();
    EXPECT_TRUE(moved.empty());
  }
  // An element of no case (a union moved from) still counts.
  Vec<WhiteSpace> odd;
  WhiteSpace gone = blank(1, 1);
  WhiteSpace taken = std::move(gone);
  odd.push_back(std::move(gone));  // NOLINT: its state of no case is the point
  ASSERT_EQ(odd.size(), 1u);
  odd.push_back(taken);
  EXPECT_EQ(odd.size(), 2u);
  EXPECT_EQ(odd[1], blank(1, 1));
}

TEST(Copy, LargeOptionalPartsAreSharedUntilChanged) {
  // An optional part larger than a few words is held in a cell: absent, it costs a pointer.
  using Part = Paren<Symbol>;
  static_assert(sizeof(Opt<Part>) == sizeof(void*));
  Opt<Part> part(Part{sym(0, 1), sym(1, 1), sym(2, 1)});
  Opt<Part> copy = part;
  EXPECT_EQ(copy, part);
  copy->inner = sym(1, 3);
  EXPECT_EQ(part->inner, sym(1, 1));
  EXPECT_NE(copy, part);
  copy.emplace(*copy);  // made from its own value
  EXPECT_EQ(copy->inner, sym(1, 3));
  copy.reset();
  EXPECT_FALSE(copy);
  EXPECT_NE(copy, part);
  EXPECT_EQ(Opt<Part>(), copy);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->close, sym(2, 1));

  // An optional union is absent as the union's state without a case: no room for a flag.
  static_assert(sizeof(Opt<WhiteSpace>) == sizeof(WhiteSpace));
  Opt<WhiteSpace> ws;
  EXPECT_FALSE(ws);
  ws.emplace(blank(3, 1));
  Opt<WhiteSpace> ws_copy = ws;
  ASSERT_TRUE(ws_copy);
  EXPECT_EQ(*ws_copy, blank(3, 1));
  ws.reset();
  EXPECT_FALSE(ws);
  EXPECT_NE(ws, ws_copy);
  EXPECT_EQ(ws, Opt<WhiteSpace>(none));
  ws = ws_copy;
  EXPECT_EQ(ws, ws_copy);
}

TEST(Copy, WhiteSpaceAssignedAcrossItsCases) {
  // A run of blanks is held in the value itself, a comment or directive in a cell: assignments and
  // moves between the two kinds keep each value whole.
  const WhiteSpace run = blank(4, 3, 2);
  const WhiteSpace note = comment(9, 5);
  WhiteSpace x = run;
  x = note;
  EXPECT_EQ(x, note);
  x = run;
  EXPECT_EQ(x, run);
  EXPECT_EQ(x.get<WhiteSpace::Space>(), loc(4, 3, 2));
  WhiteSpace moved = std::move(x);
  EXPECT_EQ(moved, run);
  moved = WhiteSpace(note);
  WhiteSpace& self = moved;
  moved = self;
  EXPECT_EQ(moved, note);
  EXPECT_EQ(note.get<WhiteSpace::Comment>().loc, loc(9, 5));
  // Same offset, another line or length: not equal.
  EXPECT_NE(run, blank(4, 3, 1));
  EXPECT_NE(run, blank(4, 4, 2));
  EXPECT_EQ(kinds_of(run.next()), std::vector<NodeKind>{NodeKind::Locate});
  EXPECT_EQ(*run.next()[0].get_if<Locate>(), loc(4, 3, 2));

  // A token with its white space is 32 bytes, the run held in place; the last place a text may hold
  // keeps its every bit through a move.
  static_assert(sizeof(Keyword) == 32 && sizeof(WhiteSpace) == 16);
  const WhiteSpace last = blank(uint64_t{kMaxTextBytes} - 1, 1, UINT32_MAX);
  WhiteSpace last_copy = last;
  const WhiteSpace last_moved = std::move(last_copy);
  EXPECT_EQ(last_moved.get<WhiteSpace::Space>(), (Locate{uint32_t(kMaxTextBytes - 1), UINT32_MAX, 1}));
}

TEST(Children, OfTokensWhiteSpaceAndComments) {
  EXPECT_TRUE(loc(0, 1).next().empty());
  EXPECT_EQ(kinds_of(sym(0, 1).next()), std::vector<NodeKind>{NodeKind::Locate});
  EXPECT_EQ(kinds_of(kw(0, 5, {blank(5, 1), comment(6, 4)}).next()),
            (std::vector<NodeKind>{NodeKind::Locate, NodeKind::WhiteSpace, NodeKind::WhiteSpace}));
  EXPECT_EQ(kinds_of(blank(0, 3).next()), std::vector<NodeKind>{NodeKind::Locate});
  EXPECT_EQ(kinds_of(comment(0, 3).next()), std::vector<NodeKind>{NodeKind::Comment});
  EXPECT_EQ(kinds_of(Comment(loc(0, 3)).next()), std::vector<NodeKind>{NodeKind::Locate});
  // Two calls give the same entries.
  Keyword k = kw(0, 5, {blank(5, 1)});
  EXPECT_EQ(k.next(), k.next());
}

TEST(Children, WrappersListsAndOptionalValuesDissolve) {
  // A wrapper around an absent value gives its two symbols.
  Paren<Opt<Keyword>> empty{sym(0, 1), none, sym(1, 1)};
  RefNodes out;
  push_entries(out, empty);
  EXPECT_EQ(kinds_of(out), (std::vector<NodeKind>{NodeKind::Symbol, NodeKind::Symbol}));

  auto formal = [](uint64_t at) { return FormalArgument(simple(at, 1), none); };
  ListOfFormalArguments one(List<Symbol, FormalArgument>{formal(0), {}});
  EXPECT_EQ(kinds_of(one.next()), std::vector<NodeKind>{NodeKind::FormalArgument});
  ListOfFormalArguments three(
      List<Symbol, FormalArgument>{formal(0), {{sym(1, 1), formal(2)}, {sym(3, 1), formal(4)}}});
  EXPECT_EQ(kinds_of(three.next()),
            (std::vector<NodeKind>{NodeKind::FormalArgument, NodeKind::Symbol, NodeKind::FormalArgument,
                                   NodeKind::Symbol, NodeKind::FormalArgument}));
  // An optional pair that is present gives both parts.
  FormalArgument with_default(simple(0, 1), Tuple<Symbol, DefaultText>{sym(1, 1), DefaultText(loc(2, 3))});
  EXPECT_EQ(kinds_of(with_default.next()),
            (std::vector<NodeKind>{NodeKind::SimpleIdentifier, NodeKind::Symbol, NodeKind::DefaultText}));
}

TEST(Children, UnionGivesWhatItsCaseHolds) {
  // A case holding one node: the union has that one child.
  Identifier id(Identifier::SimpleIdentifier{}, simple(0, 1));
  EXPECT_EQ(kinds_of(id.next()), std::vector<NodeKind>{NodeKind::SimpleIdentifier});
  // A case holding a pair or a triple: its parts are children of the union itself.
  ImplicitClassHandle this_super(ImplicitClassHandle::ThisSuper{},
                                 Tuple<Keyword, Symbol, Keyword>{kw(0, 4), sym(4, 1), kw(5, 5)});
  EXPECT_EQ(kinds_of(this_super.next()),
            (std::vector<NodeKind>{NodeKind::Keyword, NodeKind::Symbol, NodeKind::Keyword}));
  ImplicitClassHandleOrPackageScope handle(
      ImplicitClassHandleOrPackageScope::Handle{},
      Tuple<ImplicitClassHandle, Symbol>{ImplicitClassHandle(ImplicitClassHandle::This{}, kw(0, 4)),
                                         sym(4, 1)});
  EXPECT_EQ(kinds_of(handle.next()),
            (std::vector<NodeKind>{NodeKind::ImplicitClassHandle, NodeKind::Symbol}));
  EXPECT_EQ(kinds_of(handle.get<ImplicitClassHandleOrPackageScope::Handle>()._0.next()),
            std::vector<NodeKind>{NodeKind::Keyword});
}

TEST(RefNodeAndAnyNode, ConversionsAndEquality) {
  AnyNode any(Comment(loc(2, 4)));
  EXPECT_EQ(any.kind(), NodeKind::Comment);
  RefNode ref(any);
  EXPECT_EQ(ref.kind(), NodeKind::Comment);
  Comment direct(loc(2, 4));
  EXPECT_EQ(ref, RefNode(direct));  // different nodes, same structure

  AnyNode copy = any;
  Opt<Comment> back = std::move(copy).into<Comment>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->loc, loc(2, 4));
  EXPECT_FALSE(std::move(any).into<WhiteSpace>());
  EXPECT_FALSE(any.holds_value());

  // Different kinds are unequal even around the same Locate.
  Symbol s = sym(0, 1);
  EXPECT_NE(RefNode(s), RefNode(s.loc));
}

std::vector<std::pair<NodeEvent::Kind, NodeKind>> trace(RefNode start) {
  std::vector<std::pair<NodeEvent::Kind, NodeKind>> out;
  EventIter it(start);
  while (auto e = it.next()) out.emplace_back(e->kind, e->node.kind());
  return out;
}

TEST(Walks, SymbolFollowedByABlank) {
  Symbol paren = sym(0, 1, {blank(1, 1)});
  std::vector<NodeKind> order;
  Iter it = RefNode(paren).into_iter();
  while (auto n = it.next()) order.push_back(n->kind());
  EXPECT_EQ(order, (std::vector<NodeKind>{NodeKind::Symbol, NodeKind::Locate, NodeKind::WhiteSpace,
                                          NodeKind::Locate}));
  EXPECT_FALSE(it.next());
  using E = NodeEvent;
  EXPECT_EQ(trace(paren), (std::vector<std::pair<E::Kind, NodeKind>>{
                              {E::Enter, NodeKind::Symbol},
                              {E::Enter, NodeKind::Locate},
                              {E::Leave, NodeKind::Locate},
                              {E::Enter, NodeKind::WhiteSpace},
                              {E::Enter, NodeKind::Locate},
                              {E::Leave, NodeKind::Locate},
                              {E::Leave, NodeKind::WhiteSpace},
                              {E::Leave, NodeKind::Symbol},
                          }));
  // A leaf alone.
  Locate leaf = loc(3, 1);
  EXPECT_EQ(trace(leaf), (std::vector<std::pair<E::Kind, NodeKind>>{{E::Enter, NodeKind::Locate},
                                                                    {E::Leave, NodeKind::Locate}}));
  // An event walk made from a walk under way covers what is left on its stack.
  Iter part = RefNode(paren).into_iter();
  part.next();  // the Symbol
  part.next();  // its Locate
  EventIter rest = std::move(part).event();
  int enters = 0;
  while (auto e = rest.next()) enters += e->kind == E::Enter;
  EXPECT_EQ(enters, 2);  // the WhiteSpace and its Locate
}

// Conditional directives nested depth levels deep.
SourceDescription nested_ifdefs(int depth) {
  uint64_t at = 0;
  auto leaf = [&] {
    return SourceDescription(SourceDescription::SourceDescriptionNotDirective{},
                             SourceDescriptionNotDirective(loc(at++, 1)));
  };
  SourceDescription inner = leaf();
  for (int i = 0; i < depth; ++i) {
    const uint64_t base = at;
    at += 5;
    IfdefDirective d(sym(base, 1), kw(base + 1, 1),
                     TextMacroIdentifier(Identifier(Identifier::SimpleIdentifier{}, simple(base + 2, 1))),
                     IfdefGroupOfLines(Vec<SourceDescription>{inner}), {}, none, sym(base + 3, 1),
                     kw(base + 4, 1));
    ConditionalCompilerDirective c(ConditionalCompilerDirective::IfdefDirective{}, d);
    inner = SourceDescription(SourceDescription::CompilerDirective{},
                              CompilerDirective(CompilerDirective::ConditionalCompilerDirective{}, c));
  }
  return inner;
}

TEST(Walks, DeepTreesWalkInConstantCallDepth) {
  constexpr int kDepth = 5000;
  SourceDescription deep = nested_ifdefs(kDepth);
  // Walk on a thread with a small stack: recursion over the depth would overflow it.
  struct Result {
    const SourceDescription* root;
    size_t nodes = 0, enters = 0, leaves = 0;
  } result{&deep};
  auto walk = [](void* arg) -> void* {
    auto* r = static_cast<Result*>(arg);
    Iter it = RefNode(*r->root).into_iter();
    while (it.next()) ++r->nodes;
    EventIter events(*r->root);
    while (auto e = events.next()) (e->kind == NodeEvent::Enter ? r->enters : r->leaves)++;
    return nullptr;
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, walk, &result), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_GT(result.nodes, size_t{kDepth} * 10);
  EXPECT_EQ(result.enters, result.nodes);
  EXPECT_EQ(result.leaves, result.nodes);
}

TEST(Teardown, DeepTreesAreFreedInBoundedStack) {
  // Freeing recurses over the depth up to a bound; deeper cells wait in a queue that the outermost free
  // empties. Free on a thread whose stack the recursion over the whole depth would overflow.
  constexpr int kDepth = 50000;
  struct Held {
    Opt<SourceDescription> tree;
    Opt<AnyNode> any;
  } held;
  held.tree.emplace(nested_ifdefs(kDepth));
  held.any.emplace(AnyNode(nested_ifdefs(kDepth)));
  auto free_both = [](void* arg) -> void* {
    auto* h = static_cast<Held*>(arg);
    h->tree.reset();
    h->any.reset();
    return nullptr;
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, free_both, &held), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_FALSE(held.tree);
  EXPECT_FALSE(held.any);
}

// Enough small cells that a thread taking new slabs for them grows the heap by about 3 MB.
std::vector<Box<uint64_t>> many_cells() {
  constexpr int kCells = 200000;
  std::vector<Box<uint64_t>> cells;
  cells.reserve(kCells);
  for (int i = 0; i < kCells; ++i) cells.emplace_back(uint64_t(i));
  return cells;
}

// The bytes the pool of a new thread grows by while it runs work.
template <class F>
size_t pool_growth_of(F work) {
  size_t grown = 0;
  std::thread([&] {
    work();
    grown = cell_pool::carved_bytes();
  }).join();
  return grown;
}

TEST(CellPool, CellsFreedOnAThreadThatOnlyFreesServeLaterThreads) {
  if (!OSTREL_CELL_POOL) GTEST_SKIP() << "every cell goes to the general allocator";
  // A thread that frees a tree it never allocated (as one freeing a finished parse's tree does) hands
  // the blocks to the depot when it ends; lost there, every tree freed that way would be memory gone.
  const auto make = &many_cells;
  auto* made = new std::vector<Box<uint64_t>>(make());
  std::thread([made] { delete made; }).join();
  // Without the blocks of the freeing thread, the new thread takes about 3 MB of new slabs.
  EXPECT_LT(pool_growth_of(make), 512 * 1024);
}

TEST(CellPool, CellsFreedUnderFreeToDepotServeOtherThreadsAndTheThreadKeepsItsOwn) {
  if (!OSTREL_CELL_POOL) GTEST_SKIP() << "every cell goes to the general allocator";
  // A worker that frees a finished parse's tree hands that tree's blocks on while it goes on running;
  // the blocks it held before stay its own, first in line for its next cell.
  const auto make = &many_cells;
  std::thread([&] {
    auto* made = new std::vector<Box<uint64_t>>(make());
    void* own = cell_pool::allocate(sizeof(uint64_t) + 8);
    cell_pool::release(own, sizeof(uint64_t) + 8);
    {
      cell_pool::FreeToDepot to_depot;
      delete made;
    }
    EXPECT_LT(pool_growth_of(make), 512 * 1024);
    void* next = cell_pool::allocate(sizeof(uint64_t) + 8);
    EXPECT_EQ(next, own);
    cell_pool::release(next, sizeof(uint64_t) + 8);
  }).join();
}

TEST(CellPool, AThreadUsingFewCellsOfEachClassTouchesAPageOrTwoOfEach) {
  if (!OSTREL_CELL_POOL) GTEST_SKIP() << "every cell goes to the general allocator";
  // Each worker of a pool starts by taking cells of most classes: a whole slab a class would be 4 MB of
  // new memory a worker before its first file is read.
  std::vector<std::pair<void*, size_t>> cells;
  const size_t grown = pool_growth_of([&] {
    for (size_t n = cell_pool::kGranule; n <= cell_pool::kLargeMin; n += cell_pool::kGranule) {
      for (int i = 0; i < 4; ++i) cells.emplace_back(cell_pool::allocate(n), n);
    }
    for (auto [p, n] : cells) cell_pool::release(p, n);
  });
  EXPECT_LT(grown, 512 * 1024);
}

TEST(CellPool, LargeCellsArePooledByTheirSizeStep) {
  if (!OSTREL_CELL_POOL) GTEST_SKIP() << "every cell goes to the general allocator";
  using cell_pool::class_bytes;
  using cell_pool::large_class;
  std::thread([] {
    // A freed large block, written whole, serves the next cell of its step, of any size in the step.
    for (const size_t n : {size_t{513}, size_t{4000}, cell_pool::kLargeMax}) {
      void* a = cell_pool::allocate(n);
      std::memset(a, 0xAB, n);
      cell_pool::release(a, n);
      const size_t top = class_bytes(large_class(n));
      void* b = cell_pool::allocate(top);
      EXPECT_EQ(a, b) << n;
      cell_pool::release(b, top);
    }
    // Past the largest step a cell is the general allocator's; the pool does not grow for it.
    const size_t before = cell_pool::carved_bytes();
    void* big = cell_pool::allocate(cell_pool::kLargeMax + 1);
    std::memset(big, 0, cell_pool::kLargeMax + 1);
    cell_pool::release(big, cell_pool::kLargeMax + 1);
    EXPECT_EQ(cell_pool::carved_bytes(), before);
  }).join();
  // A list that grows one element at a time, each copy freed as the next is made, reuses the blocks of
  // the classes it passes: the pool grows by a block or two of each class (about 1.5 MB), not by one
  // block a size.
  EXPECT_LT(pool_growth_of([] {
              void* last = nullptr;
              size_t last_size = 0;
              for (size_t n = 600; n <= 60000; n += 24) {
                void* p = cell_pool::allocate(n);
                if (last) cell_pool::release(last, last_size);
                last = p;
                last_size = n;
              }
              cell_pool::release(last, last_size);
            }),
            4 * 1024 * 1024);  // one block a size: about 56 MB
  // The large blocks of a thread that has ended serve later threads, as the small ones do.
  constexpr size_t kBlock = 6000;
  std::vector<void*> blocks;
  std::thread([&] {
    for (int i = 0; i < 500; ++i) blocks.push_back(cell_pool::allocate(kBlock));
    for (void* p : blocks) cell_pool::release(p, kBlock);
  }).join();
  std::vector<void*> again;
  EXPECT_EQ(pool_growth_of([&] {
              for (int i = 0; i < 500; ++i) again.push_back(cell_pool::allocate(kBlock));
            }),
            0u);
  for (void* p : again) cell_pool::release(p, kBlock);
}

TEST(LocateTryFrom, JoinsDirectiveText) {
  // `begin_keywords "1800-2017" // c\n  x
  const std::string text = "`begin_keywords \"1800-2017\" // c\n  x";
  KeywordsDirective d(
      sym(0, 1), kw(1, 14, {blank(15, 1)}), sym(16, 1), VersionSpecifier(kw(17, 9)),
      sym(26, 1, {blank(27, 1), comment(28, 4), WhiteSpace(WhiteSpace::Space{}, loc(32, 3))}));
  Opt<Locate> joined = Locate::try_from(d);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->str(text), "`begin_keywords \"1800-2017\" // c\n  ");
  EXPECT_EQ(joined->line, 1u);

  // Blanks between the backtick and the word are covered too.
  EndkeywordsDirective end(sym(40, 1, {blank(41, 2)}), Keyword(loc(43, 12, 3), {}));
  EXPECT_EQ(Locate::try_from(end), loc(40, 15));

  MacroText body(loc(7, 9, 2));
  EXPECT_EQ(Locate::try_from(body), body.loc);

  // Leaves that leave a gap are refused rather than joined over the gap.
  EndkeywordsDirective gap(sym(40, 1), kw(45, 12));
  EXPECT_FALSE(Locate::try_from(gap));
}

TEST(LocateStr, SlicesTheText) {
  const std::string text = "(  x";
  Symbol paren = sym(0, 1, {blank(1, 2)});
  EXPECT_EQ(paren.loc.str(text), "(");
  EXPECT_EQ(paren.ws[0].get<WhiteSpace::Space>().str(text), "  ");
  EXPECT_EQ(loc(3, 5).str(text), "x");
  EXPECT_EQ(loc(9, 1).str(text), "");
}

}  // namespace
}  // namespace ostrel
