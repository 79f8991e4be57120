// The window tests run with the program's look: the classic style and Arial 8.25.
#include <gtest/gtest.h>

#include <QApplication>

#include "kit/kit.h"

namespace {

class KitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { vexa::kit::SetupApplication(*qApp); }
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new KitEnvironment);

}  // namespace
