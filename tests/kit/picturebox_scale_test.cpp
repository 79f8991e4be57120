// Picture boxes on a high-resolution screen: the kept drawing is made at the screen's pixel
// ratio, so what shows is drawn at the screen's resolution, not an enlargement. The same test
// runs at ratio 1 (every run) and under QT_SCALE_FACTOR=2 (its own CTest entry).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "kit/kit.h"

using namespace vexa::kit;

namespace {

// True when every 2 x 2 block of pixels is one colour: an image enlarged from half its size.
bool madeOfPairs(const QImage& img) {
  for (int y = 0; y + 1 < img.height(); y += 2)
    for (int x = 0; x + 1 < img.width(); x += 2) {
      const QRgb c = img.pixel(x, y);
      if (img.pixel(x + 1, y) != c || img.pixel(x, y + 1) != c || img.pixel(x + 1, y + 1) != c)
        return false;
    }
  return true;
}

TEST(PictureBoxScale, KeptDrawingIsAtTheScreensPixelRatio) {
  QWidget parent;
  auto* box = new PictureBox(&parent);
  box->setBorder(false);
  box->resize(200, 40);
  box->setBackColor(Qt::white);
  box->setFontV(arial(9.75));
  parent.resize(200, 40);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  box->Print(4, 4, "Welcome to a tour");
  box->Refresh();
  const qreal r = box->devicePixelRatioF();
  const QImage& kept = box->picture();
  EXPECT_EQ(kept.devicePixelRatio(), r);
  EXPECT_EQ(kept.size(), QSize(qRound(200 * r), qRound(40 * r)));
  // Text without antialiasing: two colours only, at any ratio.
  QSet<QRgb> colours;
  for (int y = 0; y < kept.height(); ++y)
    for (int x = 0; x < kept.width(); ++x) colours.insert(kept.pixel(x, y) | 0xFF000000u);
  EXPECT_EQ(colours.size(), 2);
  // What the screen gets is the kept drawing itself, pixel for pixel.
  const QImage shown = box->grab().toImage().convertToFormat(kept.format());
  ASSERT_EQ(shown.size(), kept.size());
  EXPECT_EQ(shown, kept);
  // At ratio 2 the glyphs have their own detail at the fine pixels.
  if (r >= 2) {
    EXPECT_FALSE(madeOfPairs(kept));
  }
}

}  // namespace
