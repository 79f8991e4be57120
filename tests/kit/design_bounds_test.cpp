// A form design gives the client area's size; the layout steps that follow give outer sizes.
#include <gtest/gtest.h>

#include "kit/kit.h"

namespace vexa::kit {
namespace {

TEST(DesignBounds, DesignSizeIsTheClientAreaUntilALayoutStepSetsAnOuterSize) {
  Form f;
  f.setBorderStyle(BorderStyle::FixedDialog);
  f.setDesignBoundsTw(2895, 3375, 3630, 2220);  // 242 x 148 pixels of client area
  EXPECT_EQ(f.widthTw(), 3630);
  EXPECT_EQ(f.heightTw(), 2220);
  EXPECT_EQ(f.client()->size(), QSize(242, 148));

  f.setHeightTw(2250);  // outer: less the frame and the caption
  EXPECT_EQ(f.heightTw(), 2250);
  EXPECT_EQ(f.client()->size(), QSize(242, 150 - 8 - 19)) << "the width stays the design's";

  f.setWidthTw(3630);
  EXPECT_EQ(f.client()->size(), QSize(242 - 8, 150 - 8 - 19));
}

TEST(DesignBounds, TheDesignClientAreaLiesBelowTheMenuBar) {
  Form f;
  f.setDesignBoundsTw(60, 630, 9495, 6120);
  MenuEntry* m = f.addMenu("FILE_MENU", 1000, "File");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(f.client()->size(), QSize(633, 408));
  EXPECT_GT(f.client()->y(), 0);
  EXPECT_EQ(f.height(), 408 + f.client()->y());
}

}  // namespace
}  // namespace vexa::kit
