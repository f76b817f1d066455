// One test over every node kind: conversions to and from AnyNode and RefNode, copies, equality and
// children, on sample values of each type (each case of a union).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "children.hpp"
#include "node_samples.hpp"

namespace ostrel {
namespace {

using samples::Sampler;

// The offsets of the Locate leaves under node, in walk order.
std::vector<uint64_t> leaf_offsets(RefNode node) {
  std::vector<uint64_t> out;
  Iter it(node);
  while (auto n = it.next()) {
    if (const Locate* loc = n->get_if<Locate>()) out.push_back(loc->offset);
  }
  return out;
}

// What the typed part of the test sees of one sample; the checks read it without knowing the type.
struct Sample {
  AnyNode node, same, moved;  // the sample, one built apart alike, one with other positions
  uint64_t leaves = 0;
  bool kind_of_matches = false, ref_matches = false, into_gives_it_back = false, into_other_fails = false;
  bool copy_is_independent = false;
};

// Builds the samples of T (each case of a union) and does what needs the type.
template <class T>
std::vector<Sample> samples_of() {
  std::vector<Sample> out;
  for (uint32_t v = 0; v < samples::variants<T>(); ++v) {
    Sampler a(0), b(0), c(1000000);
    const T x = samples::make_variant<T>(a, v);
    const T same = samples::make_variant<T>(b, v);
    const T moved = samples::make_variant<T>(c, v);
    Sample s{AnyNode(x), AnyNode(same), AnyNode(moved), a.next};
    s.kind_of_matches = s.node.kind() == kind_of_v<T>;
    s.ref_matches = RefNode(x).kind() == kind_of_v<T> && RefNode(x).get_if<T>() == &x;
    Opt<T> back = AnyNode(s.node).into<T>();
    s.into_gives_it_back = back && *back == x;
    if constexpr (std::is_same_v<T, Locate>) {
      s.into_other_fails = !AnyNode(x).into<Symbol>();
    } else {
      s.into_other_fails = !AnyNode(x).into<Locate>();
    }
    T copied = x;
    const bool equal_copy = copied == x;
    copied = moved;
    s.copy_is_independent = equal_copy && copied == moved && x == same;
    out.push_back(std::move(s));
  }
  return out;
}

void check_kind(uint32_t kind, const char* name, const std::vector<Sample>& samples) {
  for (size_t v = 0; v < samples.size(); ++v) {
    SCOPED_TRACE(std::string(name) + " sample " + std::to_string(v));
    const Sample& s = samples[v];
    EXPECT_TRUE(s.kind_of_matches);
    EXPECT_EQ(s.node.kind(), NodeKind(kind));
    EXPECT_TRUE(s.ref_matches);
    EXPECT_TRUE(s.into_gives_it_back);
    EXPECT_TRUE(s.into_other_fails);
    EXPECT_TRUE(s.copy_is_independent);
    // Equality compares structure: the sample built apart is equal, the moved one is not.
    EXPECT_TRUE(s.node == s.same);
    EXPECT_TRUE(s.node.ref() == s.same.ref());
    if (s.leaves > 0) {
      EXPECT_FALSE(s.node == s.moved);
    }
    const AnyNode copy = s.node;
    EXPECT_TRUE(copy == s.node);
    EXPECT_EQ(RefNode(s.node).ptr(), s.node.ptr());
    // The children list every leaf once, in the order the parts were built.
    std::vector<uint64_t> expected(s.leaves);
    for (uint64_t i = 0; i < s.leaves; ++i) expected[i] = i;
    EXPECT_EQ(leaf_offsets(s.node.ref()), expected);
    for (const RefNode& child : s.node.ref().next()) EXPECT_NE(kind_name(child.kind()), nullptr);
  }
}

TEST(EveryKind, ConvertsCopiesComparesAndListsItsChildren) {
  uint32_t kinds = 0;
#define OSTREL_NODE(kind, Name, Type)          \
  check_kind(kind, #Name, samples_of<Type>()); \
  ++kinds;
#include <ostrel/node_kinds.def>
#undef OSTREL_NODE
  EXPECT_GT(kinds, 0u);
}

}  // namespace
}  // namespace ostrel
