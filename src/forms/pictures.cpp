#include "forms/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRadialGradient>

namespace vexa::forms::pictures {

namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);
const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);
const QColor kDarkRed(128, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kOlive(128, 128, 0);

QImage blank(int w, int h, QColor fill) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  return img;
}

// Pixel art: one character a pixel, looked up in a small palette.
QImage fromRows(const char* const* rows, int w, int h,
                std::initializer_list<std::pair<char, QColor>> palette, QColor background) {
  QImage img = blank(w, h, background);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (const auto& [ch, colour] : palette)
        if (rows[y][x] == ch) img.setPixelColor(x, y, colour);
  return img;
}

}  // namespace

// The cells' edges: a light and a dark line meet in the top-right and bottom-left corners.
// The dark line takes a corner unless the light line is named for it: the raised cell's
// white left column runs down to its bottom-left pixel, the sunken cell's white right
// column runs up to its top-right pixel. So a sunken cell is a raised one with its white
// and black swapped.
QImage blankCell() {
  QImage img = blank(8, 8, kSilver);
  for (int i = 0; i < 8; ++i) {
    img.setPixelColor(i, 0, kWhite);  // top row
    img.setPixelColor(0, i, kWhite);  // left column, down to the bottom-left pixel
  }
  for (int i = 0; i < 8; ++i) img.setPixelColor(7, i, kBlack);  // right column
  for (int i = 1; i < 8; ++i) img.setPixelColor(i, 7, kBlack);  // bottom row
  return img;
}

QImage sunkenCell(QColor fill) {
  QImage img = blank(8, 8, fill);
  for (int i = 0; i < 8; ++i) {
    img.setPixelColor(i, 0, kBlack);  // top row
    img.setPixelColor(0, i, kBlack);  // left column, down to the bottom-left pixel
  }
  for (int i = 0; i < 8; ++i) img.setPixelColor(7, i, kWhite);  // right column
  for (int i = 1; i < 8; ++i) img.setPixelColor(i, 7, kWhite);  // bottom row
  return img;
}

QImage verifyCell() { return sunkenCell(QColor(0, 128, 0)); }
QImage backupCell() { return sunkenCell(QColor(0, 0, 255)); }
QImage restoreCell() { return sunkenCell(QColor(255, 255, 0)); }

QImage progressSlice() { return blank(1, 14, kRed); }

QImage folderIcon() {
  static const char* const rows[13] = {
      ".............",  //
      ".............",  //
      "..ooooo......",  //
      ".oLLLLLo.....",  //
      "oLYYYYYYooooo",  //
      "oLLLLLLLLLLLo",  //
      "oLYYYYYYYYYYo",  //
      "oLYYYYYYYYYYo",  //
      "oLYYYYYYYYYYo",  //
      "oLYYYYYYYYYYo",  //
      "oLYYYYYYYYYYo",  //
      "ooooooooooooo",  //
      ".............",  //
  };
  return fromRows(rows, 13, 13,
                  {{'o', kOlive}, {'Y', kYellow}, {'L', QColor(255, 255, 192)}}, kWhite);
}

QImage notEqualIcon() {
  static const char* const rows[13] = {
      ".............",  //
      "........RR...",  //
      "........RR...",  //
      ".......RR....",  //
      ".RRRRRRRRRRR.",  //
      ".RRRRRRRRRRR.",  //
      ".....RR......",  //
      ".RRRRRRRRRRR.",  //
      ".RRRRRRRRRRR.",  //
      "...RR........",  //
      "...RR........",  //
      "..RR.........",  //
      ".............",  //
  };
  return fromRows(rows, 13, 13, {{'R', kRed}}, kWhite);
}

QImage heart(QColor background) {
  static const char* const rows[16] = {
      "................",  //
      "..oooo....oooo..",  //
      ".orrrro..orrrro.",  //
      "orwwrrroorrrrrro",  //
      "orwrrrrrrrrrrrro",  //
      "orrrrrrrrrrrrrro",  //
      "orrrrrrrrrrrrrro",  //
      ".orrrrrrrrrrrro.",  //
      "..orrrrrrrrrro..",  //
      "...orrrrrrrro...",  //
      "....orrrrrro....",  //
      ".....orrrro.....",  //
      "......orro......",  //
      ".......oo.......",  //
      "................",  //
      "................",  //
  };
  return fromRows(rows, 16, 16, {{'o', kDarkRed}, {'r', kRed}, {'w', QColor(255, 160, 160)}},
                  background);
}

QImage backArrow() {
  static const char* const rows[16] = {
      "................",  //
      "................",  //
      "................",  //
      "......k.........",  //
      ".....kk.........",  //
      "....kkk.........",  //
      "...kkkkkkkkkkk..",  //
      "..kkkkkkkkkkkk..",  //
      "..kkkkkkkkkkkk..",  //
      "...kkkkkkkkkkk..",  //
      "....kkk.........",  //
      ".....kk.........",  //
      "......k.........",  //
      "................",  //
      "................",  //
      "................",  //
  };
  return fromRows(rows, 16, 16, {{'k', kBlack}}, windowGrey());
}

QImage productIcon(QSize size) {
  QImage img = blank(size.width(), size.height(), windowGrey());
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.scale(size.width() / 36.0, size.height() / 36.0);
  // Two disks, the system disk and its backup behind it, with the heart in front.
  for (int d = 0; d < 2; ++d) {
    const QRectF disk(2 + d * 8, 2 + d * 6, 24, 24);
    QRadialGradient g(disk.center() - QPointF(4, 4), 16);
    g.setColorAt(0, d == 0 ? QColor(200, 200, 255) : kWhite);
    g.setColorAt(1, d == 0 ? kNavy : kGrey);
    p.setPen(QPen(kBlack, 1));
    p.setBrush(g);
    p.drawEllipse(disk);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawEllipse(disk.adjusted(4, 4, -4, -4));
    p.setPen(QPen(kBlack, 1));
    p.setBrush(kSilver);
    p.drawEllipse(QRectF(disk.center() - QPointF(3, 3), QSizeF(6, 6)));
  }
  p.resetTransform();
  p.setRenderHint(QPainter::Antialiasing, false);
  const QImage h = heart(windowGrey());
  QImage mask = h.createMaskFromColor(windowGrey().rgb(), Qt::MaskOutColor);
  QImage small = h.scaled(size.width() * 14 / 36, size.height() * 14 / 36);
  QImage smallMask = mask.scaled(small.size());
  const QPoint at(2, size.height() - small.height() - 1);
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x)
      if (smallMask.pixelIndex(x, y) == 1) img.setPixel(at.x() + x, at.y() + y, small.pixel(x, y));
  return img;
}

QImage productBanner(QSize size) {
  const int w = size.width(), h = size.height();
  QImage img = blank(w, h, kNavy);
  QPainter p(&img);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(0, 0, 96));
  sky.setColorAt(1, QColor(0, 64, 160));
  p.fillRect(img.rect(), sky);
  p.setRenderHint(QPainter::Antialiasing, true);

  // The disk motif on the left: a platter with its tracks and a read arm.
  const double d = h - 12.0;
  const QRectF platter(6, 6, d, d);
  QRadialGradient g(platter.center() - QPointF(d / 5, d / 5), d * 0.7);
  g.setColorAt(0, kWhite);
  g.setColorAt(1, QColor(120, 120, 140));
  p.setPen(QPen(kBlack, 1));
  p.setBrush(g);
  p.drawEllipse(platter);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(90, 90, 110, 150), 1));
  for (double inset = d * 0.12; inset < d * 0.36; inset += d * 0.08)
    p.drawEllipse(platter.adjusted(inset, inset, -inset, -inset));
  p.setPen(QPen(kBlack, 1));
  p.setBrush(kSilver);
  p.drawEllipse(QRectF(platter.center() - QPointF(d * 0.09, d * 0.09), QSizeF(d * 0.18, d * 0.18)));
  p.setPen(QPen(QColor(60, 60, 60), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(platter.topRight() + QPointF(0, d * 0.1), platter.center() + QPointF(d * 0.12, -d * 0.2));

  // The lettering, with a drop shadow, and the line under it.
  const double textLeft = platter.right() + 8;
  QFont title("Liberation Sans");
  title.setBold(true);
  title.setItalic(true);
  title.setPixelSize(qMax(8, h * 26 / 61));
  p.setFont(title);
  const QRectF titleBox(textLeft, 2, w - textLeft - 4, h * 0.62);
  p.setPen(kBlack);
  p.drawText(titleBox.translated(2, 2), Qt::AlignLeft | Qt::AlignVCenter, "VexaCopy");
  p.setPen(kWhite);
  p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, "VexaCopy");
  p.setPen(QPen(kYellow, 1));
  p.drawLine(QPointF(textLeft, h * 0.64), QPointF(w - 6, h * 0.64));
  QFont sub("Liberation Sans");
  sub.setPixelSize(qMax(6, h * 10 / 61));
  p.setFont(sub);
  p.setPen(kYellow);
  p.drawText(QRectF(textLeft, h * 0.66, w - textLeft - 4, h * 0.3), Qt::AlignLeft | Qt::AlignVCenter,
             "Backup and Restore Strategy");

  // A thin raised edge, as the pictures of the time had.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(96, 96, 224));
  p.drawLine(0, 0, w - 1, 0);
  p.drawLine(0, 0, 0, h - 1);
  p.setPen(kBlack);
  p.drawLine(w - 1, 0, w - 1, h - 1);
  p.drawLine(0, h - 1, w - 1, h - 1);
  return img;
}

}  // namespace vexa::forms::pictures
