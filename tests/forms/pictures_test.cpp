// The design pictures: the cells pixel for pixel, and the icons' sizes and colours.
#include <gtest/gtest.h>

#include <QSet>

#include "forms/frmMain.h"
#include "forms/frmTour.h"
#include "forms/pictures.h"

namespace vexa::test {
namespace {

namespace pics = forms::pictures;

// One character a pixel: W white, K black, S silver (192,192,192), C the cell's colour.
QImage expected(const std::vector<const char*>& rows, QColor cell) {
  // The first row sets the width, so there must be at least one row and the others must be as long
  // as it, since the loop reads every row to that width.
  QImage img(int(strlen(rows[0])), int(rows.size()), QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const char ch = rows[y][x];
      // W, K and S are the fixed letters; any other character falls through to the cell's colour,
      // C by convention.
      img.setPixelColor(x, y, ch == 'W'   ? QColor(255, 255, 255)
                              : ch == 'K' ? QColor(0, 0, 0)
                              : ch == 'S' ? QColor(192, 192, 192)
                                          : cell);
    }
  return img;
}

// White along the top and left, black along the right and bottom. There is no C in it, so the
// colour passed to expected() has no effect on this pattern.
const std::vector<const char*> kRaised = {
    "WWWWWWWK",  //
    "WSSSSSSK",  //
    "WSSSSSSK",  //
    "WSSSSSSK",  //
    "WSSSSSSK",  //
    "WSSSSSSK",  //
    "WSSSSSSK",  //
    "WKKKKKKK",  //
};
// The edges of kRaised with black and white swapped, around a 6 by 6 middle in the cell's own
// colour.
const std::vector<const char*> kSunken = {
    "KKKKKKKW",  //
    "KCCCCCCW",  //
    "KCCCCCCW",  //
    "KCCCCCCW",  //
    "KCCCCCCW",  //
    "KCCCCCCW",  //
    "KCCCCCCW",  //
    "KWWWWWWW",  //
};

// The size check comes first so that no pixel is read outside the smaller image. A failed ASSERT
// returns from this helper only, and the calling test carries on. Building a QColor from the pixel
// value drops its alpha, so only red, green and blue are compared.
void expectSamePixels(const QImage& actual, const QImage& want) {
  ASSERT_EQ(actual.size(), want.size());
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x)
      EXPECT_EQ(QColor(actual.pixel(x, y)), QColor(want.pixel(x, y))) << "pixel " << x << "," << y;
}

struct CellRow {
  const char* name;
  forms::frmMain* form;
  // A pointer to member, so that a row names the box to test; the loop resolves it against its
  // form with f.*(c.box).
  kit::PictureBox* forms::frmMain::*box;
  const std::vector<const char*>* rows;
  QColor colour;
};

TEST(CellPictures, EachCellPixelForPixel) {
  forms::frmMain f;
  const std::vector<CellRow> cells = {
      {"BlankBMP", &f, &forms::frmMain::BlankBMP, &kRaised, QColor(192, 192, 192)},
      {"VerifyBMP", &f, &forms::frmMain::VerifyBMP, &kSunken, QColor(0, 128, 0)},
      {"BackupBMP", &f, &forms::frmMain::BackupBMP, &kSunken, QColor(0, 0, 255)},
      {"RestoreBMP", &f, &forms::frmMain::RestoreBMP, &kSunken, QColor(255, 255, 0)},
  };
  for (const CellRow& c : cells) {
    SCOPED_TRACE(c.name);
    kit::PictureBox* box = f.*(c.box);
    EXPECT_EQ(box->areaSize(), QSize(8, 8));
    expectSamePixels(box->picture(), expected(*c.rows, c.colour));
  }
}

TEST(CellPictures, PaintedCellsLookTheSameInTheMap) {
  forms::frmMain f;
  f.Imagebox->Cls();
  f.Imagebox->PaintPicture(*f.BlankBMP, 1, 1);
  // The first cell covers x 1 to 8, so x 9 sets the second directly beside it; a cell painted one
  // pixel off would spoil one of the two copies compared below.
  f.Imagebox->PaintPicture(*f.BackupBMP, 9, 1);
  const QImage map = f.Imagebox->picture();
  // The empty colour is never used, because kRaised has no C.
  expectSamePixels(map.copy(1, 1, 8, 8), expected(kRaised, {}));
  expectSamePixels(map.copy(9, 1, 8, 8), expected(kSunken, QColor(0, 0, 255)));
}

TEST(BarSlice, OnePixelWideFourteenHighRed) {
  forms::frmMain f;
  const QImage slice = f.ProgressBMP->picture();
  ASSERT_EQ(slice.size(), QSize(1, 14));
  for (int y = 0; y < 14; ++y) EXPECT_EQ(QColor(slice.pixel(0, y)), QColor(255, 0, 0)) << y;
}

// Alpha is forced to opaque because QColor::rgb(), which the icon test looks up in this set,
// returns opaque values.
QSet<QRgb> coloursOf(const QImage& img) {
  QSet<QRgb> set;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) set.insert(img.pixel(x, y) | 0xFF000000u);
  return set;
}

struct IconRow {
  const char* name;
  QImage picture;
  QSize size;
  QColor mustHave;    // the icon's own colour
  QColor background;  // what its corners show
};

TEST(Icons, SizesColoursAndBackgrounds) {
  forms::frmMain f;
  forms::frmTour tour;
  const QColor red(255, 0, 0), yellow(255, 255, 0), white(255, 255, 255), grey(192, 192, 192),
      black(0, 0, 0);
  const std::vector<IconRow> rows = {
      {"Directory", f.Directory->picture(), {13, 13}, yellow, white},
      {"NotEqual", f.NotEqual->picture(), {13, 13}, red, white},
      {"Kalvori", f.Kalvori->picture(), {16, 16}, red, white},
      {"frmMain.Image1", f.Image1->picture(), {16, 16}, red, grey},
      {"frmMain.Image2", f.Image2->picture(), {16, 16}, red, grey},
      {"Back", f.Back->picture(), {16, 16}, black, grey},
      {"frmTour.Image1", tour.Image1->picture(), {16, 16}, red, grey},
  };
  for (const IconRow& r : rows) {
    SCOPED_TRACE(r.name);
    // A wrong size ends the whole test, so the corners below are read only from a picture of the
    // expected size.
    ASSERT_EQ(r.picture.size(), r.size);
    EXPECT_TRUE(coloursOf(r.picture).contains(r.mustHave.rgb()));
    // The last column and row: 12 for a 13 pixel icon, 15 for a 16 pixel one.
    const int w = r.size.width() - 1, h = r.size.height() - 1;
    for (QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)})
      EXPECT_EQ(QColor(r.picture.pixel(corner)), r.background);
  }
}

TEST(Icons, UnequalSignHasTwoBarsAndASlash) {
  const QImage ne = pics::notEqualIcon();
  const QRgb red = QColor(255, 0, 0).rgb();
  // Rows that are red across most of the width are the bars; the slash crosses the rest.
  int barRows = 0, slashRows = 0;
  for (int y = 0; y < ne.height(); ++y) {
    int n = 0;
    for (int x = 0; x < ne.width(); ++x) n += ne.pixel(x, y) == red;
    // A row with no red counts as neither bar nor slash.
    if (n >= 9) ++barRows;
    else if (n > 0) ++slashRows;
  }
  // Bar rows are counted wherever they lie, so four is the thickness of the bars taken together.
  EXPECT_EQ(barRows, 4);
  EXPECT_GE(slashRows, 4);
}

TEST(Banner, ScalesToTheSizeAskedFor) {
  for (QSize s : {QSize(201, 61), QSize(197, 57)}) {
    // The icon's side is half the banner's height in whole pixels: 30 for 61 and 28 for 57.
    EXPECT_EQ(pics::productBanner(s).size(), s);
    EXPECT_EQ(pics::productIcon(QSize(s.height() / 2, s.height() / 2)).size(),
              QSize(s.height() / 2, s.height() / 2));
  }
}

}  // namespace
}  // namespace vexa::test
