// Whole files through kestle: every directory under tests/acceptance holds a top.sv (or top.v), an
// optional include/ directory passed with -i, an optional args file with more arguments on one line,
// and expected.txt, kestle's exact output for the file.
#include <gtest/gtest.h>

#include <string>

#include "acceptance/acceptance_cases.hpp"

namespace {

using ostrel::testing::AcceptanceCase;
using ostrel::testing::KestleRun;
using ostrel::testing::read_file;
using ostrel::testing::run_kestle;

class Acceptance : public ::testing::TestWithParam<AcceptanceCase> {};

TEST_P(Acceptance, File) {
  const AcceptanceCase& c = GetParam();
  const std::string expected = read_file(c.dir / "expected.txt");
  ASSERT_FALSE(expected.empty()) << c.dir << " has no expected.txt";
  const KestleRun run = run_kestle(OSTREL_KESTLE, c);
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.status, expected.find("parse failed: ") == std::string::npos ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Whole, Acceptance,
                         ::testing::ValuesIn(ostrel::testing::load_acceptance_cases(OSTREL_ACCEPTANCE_DIR)),
                         ostrel::testing::acceptance_case_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Acceptance);

}  // namespace
