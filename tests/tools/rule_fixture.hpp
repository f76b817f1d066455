// The fixture of a test that calls grammar rules directly.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace ostrel::testing
