// Twips geometry: what was set reads back exactly, and widgets sit at the pixel equivalents.
#include <gtest/gtest.h>

#include <QMenuBar>

#include "kit/kit.h"

using namespace vexa::kit;

namespace {

// Checks that positions and sizes set in twips read back unchanged while the widget itself sits on
// whole pixels, 15 twips to each. The cases go from a plain child, through children of a picture
// box and a frame, to forms whose client area gives up room to the window frame, the caption and
// the menu bar. No widget is shown, so the geometry has to be right as soon as a setter returns.
struct Bounds {
  int left, top, width, height;
};

TEST(Geometry, ControlTwipsReadBackAndPlacePixels) {
  const Bounds cases[] = {
      {5040, 0, 255, 240},     // not whole pixels: 336, 0, 17, 16
      {120, -60, 9315, 795},   // negative top
      {14, 29, 1, 16},         // below one pixel
      {240, 1020, 5355, 300},  // whole pixels
  };
  QWidget parent;
  for (const Bounds& b : cases) {
    SCOPED_TRACE(testing::Message() << b.left << "," << b.top << " " << b.width << "x" << b.height);
    QWidget w(&parent);
    setBoundsTw(&w, b.left, b.top, b.width, b.height);
    EXPECT_EQ(leftTw(&w), b.left);
    EXPECT_EQ(topTw(&w), b.top);
    EXPECT_EQ(widthTw(&w), b.width);
    EXPECT_EQ(heightTw(&w), b.height);
    // Integer division drops the remainder: 14, 29, 1, 16 become 0, 1, 0, 1, so a width below 15
    // twips gives a widget zero pixels wide.
    EXPECT_EQ(w.geometry(), QRect(b.left / 15, b.top / 15, b.width / 15, b.height / 15));
  }
}

TEST(Geometry, SingleSetterChangesOnlyItsValue) {
  QWidget parent;
  QWidget w(&parent);
  setBoundsTw(&w, 5040, 20, 255, 241);
  setLeftTw(&w, 3005);
  setHeightTw(&w, 4470);
  EXPECT_EQ(leftTw(&w), 3005);
  // The untouched top shows whether twips are stored: rebuilt from its single pixel, 20 would come
  // back as 15.
  EXPECT_EQ(topTw(&w), 20);
  EXPECT_EQ(widthTw(&w), 255);
  EXPECT_EQ(heightTw(&w), 4470);
  EXPECT_EQ(w.geometry(), QRect(200, 1, 17, 298));
}

TEST(Geometry, ChildrenOfABorderedPictureBoxSitInsideTheBorder) {
  QWidget parent;
  PictureBox box(&parent);
  setBoundsTw(&box, 240, 1020, 5355, 300);
  QWidget bar(&box);
  setBoundsTw(&bar, 5040, 0, 255, 240);
  // The border's 2 pixels shift only the shown place, not the twips. The box is 357 wide, which
  // leaves 353 inside, exactly 336 + 17.
  EXPECT_EQ(bar.geometry(), QRect(2 + 336, 2, 17, 16));
  // The last pixel of the bar meets the inner edge of the border.
  EXPECT_EQ(bar.geometry().right() + 1, 2 + box.areaSize().width());

  // Dropping the border has to move children that were placed earlier.
  box.setBorder(false);
  EXPECT_EQ(bar.geometry(), QRect(336, 0, 17, 16));
  EXPECT_EQ(leftTw(&bar), 5040);
}

TEST(Geometry, ChildrenOfAFrameUseFrameCoordinates) {
  QWidget parent;
  Frame frame(&parent);
  setBoundsTw(&frame, 120, 780, 9315, 675);
  Button b(&frame);
  setBoundsTw(&b, 300, 150, 855, 315);
  EXPECT_EQ(b.parentWidget(), &frame);
  EXPECT_EQ(b.geometry(), QRect(20, 10, 57, 21));
}

TEST(Geometry, FormClientAreaIsOuterSizeLessFrameAndCaption) {
  const struct {
    BorderStyle style;
    int clientW, clientH;
  } cases[] = {
      {BorderStyle::Sizable, 633 - 8, 408 - 8 - 19},
      {BorderStyle::FixedSingle, 633 - 8, 408 - 8 - 19},
      {BorderStyle::FixedDialog, 633 - 8, 408 - 8 - 19},
      {BorderStyle::None, 633, 408},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.style));
    Form f;
    f.setBorderStyle(c.style);
    f.setBoundsTw(60, 630, 9500, 6125);  // 633.3 x 408.3 pixels
    EXPECT_EQ(f.leftTw(), 60);
    EXPECT_EQ(f.topTw(), 630);
    EXPECT_EQ(f.widthTw(), 9500);
    EXPECT_EQ(f.heightTw(), 6125);
    EXPECT_EQ(widthTw(&f), 9500);  // the free functions read a form's own values
    // The 8 covers the frame on both sides and the 19 the caption, so a bordered form keeps 625 x
    // 381 of its 633 x 408.
    EXPECT_EQ(f.client()->geometry(), QRect(0, 0, c.clientW, c.clientH));
    EXPECT_EQ(f.pos(), QPoint(4, 42));
  }
}

TEST(Geometry, MenuBarTakesItsHeightFromTheClientArea) {
  Form f;
  f.setBoundsTw(0, 0, 6000, 4500);  // 400 x 300 outer
  f.addMenu("FILE_MENU", 1, "File");
  ASSERT_NE(f.menuBar(), nullptr);
  const int mb = f.menuBar()->height();
  EXPECT_GT(mb, 10);
  EXPECT_EQ(f.client()->geometry(), QRect(0, mb, 392, 300 - 8 - 19 - mb));
  // QRect's bottom() is the last row inside the rectangle, hence the + 1 for the row where the
  // client area starts.
  EXPECT_EQ(f.client()->geometry().top(), f.menuBar()->geometry().bottom() + 1);
}

}  // namespace
