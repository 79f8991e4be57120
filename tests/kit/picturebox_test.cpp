// Picture boxes keep what is drawn into them and give it back pixel for pixel.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPaintEvent>
#include <QRegion>
#include <vector>
#include <QSignalSpy>
#include <QTest>

#include "kit/kit.h"

using namespace vexa::kit;

namespace {

// The bounding box of the pixels that differ from `back`.
QRect inkBox(const QImage& img, QColor back) {
  // A default QRect is null and uniting with it gives the other rectangle, so the first differing
  // pixel sets the box. When no pixel differs the result stays empty, which the callers test with
  // isEmpty().
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) != back) box |= QRect(x, y, 1, 1);
  return box;
}

// The set of distinct colours in the image. Alpha is forced to 0xFF so that the entries compare
// equal to QColor::rgb(), which always reports an opaque colour.
QSet<QRgb> colours(const QImage& img) {
  QSet<QRgb> s;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) s.insert(img.pixel(x, y) | 0xFF000000u);
  return s;
}

// A white picture box inside a parent that stays hidden until a test shows it. The parent owns the
// box and deletes it, so the raw pointer must not be deleted here.
struct Box {
  QWidget parent;
  PictureBox* box;
  Box(int w, int h, bool border) {
    box = new PictureBox(&parent);
    box->setBorder(border);
    box->resize(w, h);
    box->setBackColor(Qt::white);
    box->setForeColor(vbColor(0x00800000));
  }
};

TEST(PictureBox, DrawingAreaIsInsideTheBorder) {
  Box b(100, 30, true);
  // The border takes two pixels on each side: 100 - 4 = 96 and 30 - 4 = 26.
  EXPECT_EQ(b.box->areaSize(), QSize(96, 26));
  EXPECT_EQ(b.box->picture().size(), QSize(96, 26));
  b.box->setBorder(false);
  // Removing the border enlarges the kept picture at once, with no resize or paint in between.
  EXPECT_EQ(b.box->picture().size(), QSize(100, 30));
  b.box->resize(120, 40);  // a hidden box follows its size as well
  EXPECT_EQ(b.box->picture().size(), QSize(120, 40));
}

TEST(PictureBox, PrintPutsTheTopOfTheFontAtTheGivenRow) {
  const struct {
    double pt;
    int x, y;
  } cases[] = {{8.25, 5, 3}, {8.25, 0, 0}, {9.75, 20, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pt << " at " << c.x << "," << c.y);
    // A new box for each case, so ink from an earlier size or position cannot widen the measured
    // rectangle.
    Box b(120, 40, false);
    b.box->setFontV(arial(c.pt, true));
    b.box->Print(c.x, c.y, "HI");
    // Measured with the font the box reports, not with the one passed in, so the expected rows
    // follow what Print really uses.
    const QFontMetrics fm(b.box->fontV());
    const QRect ink = inkBox(b.box->picture(), Qt::white);
    ASSERT_FALSE(ink.isEmpty());
    // Capitals stand on the baseline: the font's ascent below the given top.
    EXPECT_EQ(ink.bottom(), c.y + fm.ascent() - 1);
    EXPECT_GE(ink.top(), c.y);
    EXPECT_GE(ink.left(), c.x);
    // Up to two blank columns are allowed for the left bearing of the H.
    EXPECT_LE(ink.left(), c.x + 2);
    EXPECT_LE(ink.right(), c.x + fm.horizontalAdvance("HI"));
    // No antialiasing: the text is the fore colour alone.
    EXPECT_EQ(colours(b.box->picture()),
              (QSet<QRgb>{QColor(Qt::white).rgb(), vbColor(0x00800000).rgb()}));
  }
}

TEST(PictureBox, PaintPictureCopiesTheOtherBoxsDrawing) {
  Box src(10, 6, false);
  src.box->setBackColor(Qt::red);
  Box dst(40, 20, true);
  // The border leaves an area of 36 x 16, and the position counts from its corner: the 10 x 6
  // source covers columns 20 to 29 and rows 5 to 10.
  dst.box->PaintPicture(*src.box, 20, 5);
  // img is read again after the second PaintPicture, so it has to be the box's live image and not
  // a copy.
  const QImage& img = dst.box->picture();
  EXPECT_EQ(inkBox(img, Qt::white), QRect(20, 5, 10, 6));
  EXPECT_EQ(img.pixelColor(20, 5), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(29, 10), QColor(Qt::red));
  // Partly outside the area: clipped, nothing else touched.
  ASSERT_EQ(img.size(), QSize(36, 16));
  // Only 3 columns (33 to 35) and 4 rows (12 to 15) fit. Together with the first copy the ink runs
  // from (20, 5) to (35, 15), which is 16 x 11.
  dst.box->PaintPicture(*src.box, 33, 12);
  EXPECT_EQ(inkBox(img, Qt::white), QRect(20, 5, 16, 11));
  EXPECT_EQ(img.pixelColor(35, 15), QColor(Qt::red));
}

TEST(PictureBox, ClsClearsToTheBackColourAndTheDesignPicture) {
  Box b(50, 20, false);
  b.box->Print(2, 2, "text");
  ASSERT_FALSE(inkBox(b.box->picture(), Qt::white).isEmpty());
  b.box->Cls();
  EXPECT_TRUE(inkBox(b.box->picture(), Qt::white).isEmpty());

  QImage design(4, 3, QImage::Format_RGB32);
  design.fill(Qt::green);
  b.box->setPicture(design);
  b.box->Print(20, 2, "more");
  b.box->Cls();
  // The text at column 20 is gone, but the 4 x 3 design picture is back in the top left corner.
  EXPECT_EQ(inkBox(b.box->picture(), Qt::white), QRect(0, 0, 4, 3));
  // A new back colour shows without another Cls: (10, 10) lies outside the design picture and
  // turns black, while (1, 1) inside it stays green.
  b.box->setBackColor(Qt::black);
  EXPECT_EQ(b.box->picture().pixelColor(10, 10), QColor(Qt::black));
  EXPECT_EQ(b.box->picture().pixelColor(1, 1), QColor(Qt::green));
}

TEST(PictureBox, DrawingSurvivesAResizeAndShowsOnScreenInsideTheBorder) {
  Box b(40, 20, true);
  b.box->Print(1, 1, "A");
  // Held by value, since the resize replaces the content of the kept picture.
  const QImage before = b.box->picture();
  b.box->resize(60, 30);
  const QImage& after = b.box->picture();
  ASSERT_EQ(after.size(), QSize(56, 26));
  EXPECT_EQ(after.copy(0, 0, before.width(), before.height()), before);
  // The added columns and rows must be plain background: ink there would enlarge the rectangle.
  EXPECT_EQ(inkBox(after, Qt::white), inkBox(before, Qt::white));

  b.parent.show();
  b.box->Refresh();
  // QImage equality also compares the format, so the grab is converted before it is compared with
  // the kept picture.
  const QImage shown = b.box->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.copy(2, 2, 56, 26), after);
  EXPECT_NE(shown.pixelColor(0, 0), QColor(Qt::white));  // the border
}

TEST(PictureBox, MouseCoordinatesAreRelativeToTheDrawingArea) {
  Box b(60, 30, true);
  b.parent.show();
  QSignalSpy down(b.box, &PictureBox::MouseDown);
  QSignalSpy dbl(b.box, &PictureBox::DblClick);
  // The point is in widget coordinates. Less the two pixels of border, (12, 7) is reported as (10,
  // 5).
  QTest::mousePress(b.box, Qt::LeftButton, {}, QPoint(12, 7));
  QTest::mouseRelease(b.box, Qt::LeftButton, {}, QPoint(12, 7));
  ASSERT_EQ(down.count(), 1);
  EXPECT_EQ(down[0][0].toInt(), 10);
  EXPECT_EQ(down[0][1].toInt(), 5);
  QTest::mouseDClick(b.box, Qt::LeftButton, {}, QPoint(12, 7));
  EXPECT_EQ(dbl.count(), 1);
}

TEST(PictureBox, WithoutItsOwnColourItClearsToTheButtonFace) {
  QWidget parent;
  QPalette pal = parent.palette();
  // A fixed grey keeps the result independent of the desktop's theme. The box gets no
  // setBackColor, so it has to find this colour through its parent's palette.
  pal.setColor(QPalette::Button, vbColor(0x00C0C0C0));
  parent.setPalette(pal);
  // Declared after its parent, so it is destroyed first and leaves the parent's child list. In the
  // other order the parent would delete an object on the stack.
  PictureBox box(&parent);
  box.resize(20, 10);
  box.Print(0, 0, "x");
  box.Cls();
  EXPECT_EQ(box.backColor(), vbColor(0x00C0C0C0));
  EXPECT_TRUE(inkBox(box.picture(), vbColor(0x00C0C0C0)).isEmpty());
}

}  // namespace

// Records the region of each paint the box gets.
class PaintRegions : public QObject {
 public:
  std::vector<QRegion> regions;

 protected:
  // Returning false passes the event on, so the box still paints while its regions are recorded.
  // The cast is valid because the type is checked first.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(e)->region());
    return false;
  }
};

// A refresh sends what was drawn since the last one to the screen, and nothing more: a map
// drawn a cell at a time repaints one cell at a time. What the screen then shows is the
// whole drawing all the same.
TEST(PictureBox, RefreshRepaintsWhatWasDrawnSinceTheLastOne) {
  Box b(200, 100, true);
  // The source cell is also a child of the window and lies over the box's top left 8 x 8 pixels.
  // The copies below start at widget column 11, clear of it.
  PictureBox cell(&b.parent);
  cell.setBorder(false);
  cell.resize(8, 8);
  cell.setBackColor(Qt::blue);
  b.parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.parent));
  // Sends the drawing left from the set-up before the filter is installed, so that only later
  // paints are counted.
  b.box->Refresh();
  PaintRegions paints;
  b.box->installEventFilter(&paints);

  b.box->PaintPicture(cell, 9, 1);
  b.box->Refresh();
  // No event loop runs between the refresh and this check, so the paint has to happen inside
  // Refresh().
  ASSERT_EQ(paints.regions.size(), 1u);
  EXPECT_EQ(paints.regions[0].boundingRect(), QRect(9 + 2, 1 + 2, 8, 8));  // inside the border

  b.box->PaintPicture(cell, 17, 1);
  b.box->PaintPicture(cell, 25, 1);
  // The two copies cover columns 17 to 24 and 25 to 32. They are joined into one paint, 16 pixels
  // wide.
  b.box->Refresh();
  ASSERT_EQ(paints.regions.size(), 2u);
  EXPECT_EQ(paints.regions[1].boundingRect(), QRect(17 + 2, 1 + 2, 16, 8));

  b.box->Refresh();  // nothing drawn since: the whole box
  ASSERT_EQ(paints.regions.size(), 3u);
  EXPECT_EQ(paints.regions[2].boundingRect(), b.box->rect());

  const QImage shown = b.box->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.copy(2, 2, 196, 96), b.box->picture());
  // Column 30 and row 4 of the drawing lie in the third cell, so the parts painted separately are
  // all present.
  EXPECT_EQ(shown.pixelColor(2 + 30, 2 + 4), QColor(Qt::blue));
}

namespace {

TEST(PictureBox, TextWidthIsTheWidthPrintGives) {
  QWidget parent;
  auto* box = new PictureBox(&parent);
  box->setBorder(false);
  // Wide enough for the whole text: clipped ink would end early and break the lower bound.
  box->resize(400, 20);
  box->setBackColor(Qt::white);
  const QString text = "When the system time equals";
  box->Print(0, 0, text);
  const QRect ink = inkBox(box->picture(), Qt::white);
  ASSERT_FALSE(ink.isEmpty());
  // The ink ends within the advance, at most a pixel of bearing short of it.
  EXPECT_LE(ink.right() + 1, box->TextWidth(text));
  // For an advance of 150 the last ink column has to be 148 or 149.
  EXPECT_GE(ink.right() + 2, box->TextWidth(text));
  EXPECT_GT(box->TextWidth(text + " the"), box->TextWidth(text));
}

TEST(PictureBox, KeysPressedWhileItHasTheFocusAreReported) {
  QWidget window;
  auto* box = new PictureBox(&window);
  box->setFocusPolicy(Qt::ClickFocus);
  QSignalSpy keys(box, &PictureBox::KeyDown);
  window.show();
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Down);
  QTest::keyClick(box, Qt::Key_Home);
  // A key click is a press and a release, so a count of two shows that releases are not reported
  // as KeyDown.
  ASSERT_EQ(keys.count(), 2);
  EXPECT_EQ(keys[0][0].toInt(), int(Qt::Key_Down));
  EXPECT_EQ(keys[1][0].toInt(), int(Qt::Key_Home));
}

}  // namespace
