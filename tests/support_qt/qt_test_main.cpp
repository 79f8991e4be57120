// The main of the window tests: the test environment, a QApplication set up as the program
// sets it up (style, font) under the offscreen platform, then the tests.
#include <gtest/gtest.h>

#include <QApplication>

#include "kit/kit.h"
#include "support/fixtures.h"

int main(int argc, char** argv) {
  vexa::test::applyTestEnvironment();
  QApplication app(argc, argv);
  vexa::kit::SetupApplication(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
