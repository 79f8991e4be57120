// Letters of a word sit at whole-pixel advances: a picture box's printed text and a label's
// caption put each glyph where the font's own integer advances say, so words show even gaps.
// On a scaled screen (the TextSpacingScale tests, run under QT_SCALE_FACTOR=2 by their own
// CTest entry) the gaps between the letters' ink are those of the text drawn directly at the
// screen's size.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <vector>

#include "kit/kit.h"

using namespace vexa::kit;

namespace {

using Draw = std::function<QImage(const QString&)>;

// The first column in which the two drawings differ; -1 when they are the same.
int firstDifferentColumn(const QImage& a, const QImage& b) {
  for (int x = 0; x < a.width(); ++x)
    for (int y = 0; y < a.height(); ++y)
      if (a.pixel(x, y) != b.pixel(x, y)) return x;
  return -1;
}

// Where each letter's origin was drawn: the first column of the ink that letter i adds to the
// first i letters, less that letter's own left bearing (its first ink column drawn alone).
std::vector<int> glyphOrigins(const Draw& draw, const QString& word) {
  const QImage empty = draw(QString());
  std::vector<int> origins;
  QImage before = empty;
  for (qsizetype i = 0; i < word.size(); ++i) {
    const QImage with = draw(word.left(i + 1));
    const int ink = firstDifferentColumn(before, with);
    const int bearing = firstDifferentColumn(empty, draw(QString(word[i])));
    origins.push_back(ink < 0 || bearing < 0 ? -1000 : ink - bearing);
    before = with;
  }
  return origins;
}

// Each gap between two letters is within one pixel of the first letter's integer advance, and
// no letter strays more than one pixel from the pen position those advances give.
void expectEvenLetters(const Draw& draw, const QFont& font, const QString& word) {
  SCOPED_TRACE(word.toStdString());
  const QFontMetrics fm(font);
  const std::vector<int> at = glyphOrigins(draw, word);
  std::string drawn;
  for (int x : at) drawn += std::to_string(x) + " ";
  int pen = at[0];
  for (qsizetype i = 1; i < word.size(); ++i) {
    const int advance = fm.horizontalAdvance(word[i - 1]);
    pen += advance;
    const int gap = at[size_t(i)] - at[size_t(i - 1)];
    EXPECT_LE(std::abs(gap - advance), 1)
        << "'" << char(word[i - 1].toLatin1()) << char(word[i].toLatin1()) << "': gap " << gap
        << ", advance " << advance << "; origins " << drawn;
    EXPECT_LE(std::abs(at[size_t(i)] - pen), 1)
        << "letter " << i << " at " << at[size_t(i)] << ", advances give " << pen << "; origins "
        << drawn;
  }
}

// Words that showed uneven gaps with fractional glyph positions (at one size or the other);
// none holds a ligature, which would not grow letter by letter.
const char* const kWords[] = {"VexaCopy", "initially", "transferred", "scheduled", "display",
                              "completion"};

struct Case {
  double pt;
  bool bold;
};
// The panes' and labels' font, its bold form (the captions), and the tour page's font.
const Case kCases[] = {{8.25, false}, {8.25, true}, {9.75, false}};

TEST(TextSpacing, PictureBoxPrintsLettersAtWholePixelAdvances) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.pt << (c.bold ? " bold" : ""));
    QWidget parent;
    auto* box = new PictureBox(&parent);
    box->setBorder(false);
    box->resize(240, 24);
    box->setBackColor(Qt::white);
    box->setFontV(arial(c.pt, c.bold));
    const Draw draw = [box](const QString& text) {
      box->Cls();
      box->Print(3, 2, text);
      return box->picture().copy();
    };
    for (const char* w : kWords) expectEvenLetters(draw, box->fontV(), QString::fromLatin1(w));
  }
}

TEST(TextSpacing, LabelDrawsLettersAtWholePixelAdvances) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.pt << (c.bold ? " bold" : ""));
    QWidget parent;
    auto* label = new Label(&parent);
    label->setFont(arial(c.pt, c.bold));
    label->resize(240, 24);
    const Draw draw = [label](const QString& text) {
      label->setCaption(text);
      return label->grab().toImage();
    };
    for (const char* w : kWords) expectEvenLetters(draw, label->font(), QString::fromLatin1(w));
  }
}

// The last column with ink (not the background colour of the top left pixel); -1 for none.
int lastInkColumn(const QImage& img) {
  const QRgb back = img.pixel(0, 0);
  for (int x = img.width() - 1; x >= 0; --x)
    for (int y = 0; y < img.height(); ++y)
      if (img.pixel(x, y) != back) return x;
  return -1;
}

// The blank columns between each letter's ink and the ink of the letters before it (negative
// where they overlap), in the drawing's own pixels; a blank adds its width to the gap after it.
std::vector<int> inkGaps(const Draw& draw, const QString& word) {
  std::vector<int> gaps;
  QImage before = draw(word.left(1));
  for (qsizetype i = 1; i < word.size(); ++i) {
    if (word[i] == QLatin1Char(' ')) continue;
    const QImage with = draw(word.left(i + 1));
    gaps.push_back(firstDifferentColumn(before, with) - lastInkColumn(before) - 1);
    before = with;
  }
  return gaps;
}

std::string joined(const std::vector<int>& v) {
  std::string s;
  for (int x : v) s += std::to_string(x) + " ";
  return s;
}

// Words that showed letters apart at twice the size ("of w hich", "A NNUAL~1.DOC").
const char* const kScaledWords[] = {"of which", "ANNUAL~1.DOC", "VexaCopy", "megaBytes",
                                    "initially", "transferred"};

// What the same text looks like drawn at `ratio` times the font's size on an unscaled image.
Draw reference(const QFont& font, qreal ratio) {
  QFont big = font;
  big.setPointSizeF(font.pointSizeF() * ratio);
  big.setHintingPreference(QFont::PreferFullHinting);
  return [big](const QString& text) {
    QImage img(520, 48, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(big);
    p.setPen(Qt::black);
    p.drawText(6, 4 + QFontMetrics(big, &img).ascent(), text);
    return img;
  };
}

void expectGapsOfTheSize(const Draw& scaled, const QFont& font, qreal ratio) {
  for (const char* w : kScaledWords) {
    const QString word = QString::fromLatin1(w);
    SCOPED_TRACE(w);
    const std::vector<int> got = inkGaps(scaled, word);
    const std::vector<int> want = inkGaps(reference(font, ratio), word);
    ASSERT_EQ(got.size(), want.size());
    // Hinting at the large size moves a stem by a pixel either way: two pixels of the
    // screen's, one of the design's. Letters placed by the small size's advances stray further.
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_LE(std::abs(got[i] - want[i]), 2)
          << "gap " << i << ": gaps " << joined(got) << "drawn directly " << joined(want);
  }
}

TEST(TextSpacingScale, PictureBoxLettersKeepTheGapsOfTheScreensSize) {
  QWidget parent;
  auto* box = new PictureBox(&parent);
  box->setBorder(false);
  box->resize(240, 24);
  box->setBackColor(Qt::white);
  const qreal r = box->devicePixelRatioF();
  if (r < 2) GTEST_SKIP() << "an unscaled screen (run under QT_SCALE_FACTOR=2)";
  const Draw draw = [box](const QString& text) {
    box->Cls();
    box->Print(3, 2, text);
    return box->picture().copy();
  };
  expectGapsOfTheSize(draw, box->fontV(), r);
}

TEST(TextSpacingScale, LabelLettersKeepTheGapsOfTheScreensSize) {
  QWidget parent;
  auto* label = new Label(&parent);
  label->setFont(arial(8.25));
  label->resize(240, 24);
  const qreal r = label->devicePixelRatioF();
  if (r < 2) GTEST_SKIP() << "an unscaled screen (run under QT_SCALE_FACTOR=2)";
  const Draw draw = [label](const QString& text) {
    label->setCaption(text);
    return label->grab().toImage();
  };
  expectGapsOfTheSize(draw, label->font(), r);
}

}  // namespace
