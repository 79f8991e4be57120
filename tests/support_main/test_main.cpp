// The main of the model tests: the test environment, then the tests.
#include <gtest/gtest.h>

#include "support/fixtures.h"

int main(int argc, char** argv) {
  vexa::test::applyTestEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
