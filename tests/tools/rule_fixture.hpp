// The fixture of a test that calls grammar rules directly.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "framework/keywords.hpp"
#include "framework/parser.hpp"

namespace ostrel::testing {

// Empties the memo table before each test, so that no result of another text at the same offsets is
// served, and gives back the keyword versions a test pushed.
class RuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parser::parser_state().memo.clear();
    saved_ = parser::version_stack();
  }
  void TearDown() override { parser::version_stack() = saved_; }

 private:
  std::vector<int> saved_;
};

// A rule's result on deep input: the whole text, or the depth failure, which no alternative may take
// up again.
template <class T>
void expect_whole_or_too_deep(const parser::PResult<T>& r, std::string_view text) {
  if (r.ok()) {
    EXPECT_EQ(r.rest().offset, text.size());
  } else {
    EXPECT_FALSE(r.recoverable());
    EXPECT_EQ(r.failure().report.front().kind, parser::EntryKind::TooDeep);
  }
}

}  // namespace ostrel::testing
