// Letters of a word sit at whole-pixel advances: a picture box's printed text and a label's
// caption put each glyph where the font's own integer advances say, so words show even gaps.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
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

}  // namespace
