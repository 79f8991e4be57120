// A value label kept clear of its caption: wherever the caption's text would come closer than
// one blank, the value is shown one blank behind the text; its twips stay as set.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include "kit/kit.h"

using namespace vexa::kit;

namespace {

struct Pair {
  QWidget parent;
  Label* caption;
  Label* value;
  Pair(const QString& text, int captionLeftTw, int valueLeftTw) {
    parent.resize(600, 60);
    parent.setFont(arial(8.25));
    caption = new Label(&parent);
    caption->setAutoSize(true);
    setBoundsTw(caption, captionLeftTw, 150, 300, 195);
    caption->setCaption(text);
    value = new Label(&parent);
    value->setAutoSize(true);
    setBoundsTw(value, valueLeftTw, 150, 300, 195);
    value->setCaption("00:00:00");
    value->keepClearOf(caption);
  }
  // Where the caption's text ends, measured in its own font.
  int textEnd() const {
    return caption->x() + QFontMetrics(caption->font()).horizontalAdvance(caption->text());
  }
  int blank() const { return QFontMetrics(caption->font()).horizontalAdvance(QLatin1Char(' ')); }
};

struct Case {
  const char* name;
  const char* caption;
  int captionLeftTw, valueLeftTw;
  bool moves;
};

const Case kCases[] = {
    {"far apart", "Elapsed", 150, 1620, false},
    {"text runs into the value", "Elapsed time equals and then some", 150, 1620, true},
    {"text ends closer than a blank", "Elapsed time equals", 150, 1605, true},
    {"text ends a blank short of the value", "Elapsed time equals", 150, 1620, false},
    {"value left of the caption's end", "Clusters remaining on this partition equals", 360, 1500, true},
};

TEST(LabelClearance, TheValueIsShownOneBlankBehindTheTextOnlyWhereNeeded) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Pair p(c.caption, c.captionLeftTw, c.valueLeftTw);
    const int designX = px(c.valueLeftTw);
    const int expected = std::max(designX, p.textEnd() + p.blank());
    EXPECT_EQ(p.value->x(), expected);
    EXPECT_EQ(p.value->x() != designX, c.moves);
    // The program's place of the label reads back as it was set.
    EXPECT_EQ(leftTw(p.value), c.valueLeftTw);
    EXPECT_EQ(p.caption->x(), px(c.captionLeftTw)) << "the caption never moves";
  }
}

TEST(LabelClearance, HoldsWheneverTheCaptionOrThePlaceChanges) {
  Pair p("Short", 150, 1620);
  const int designX = px(1620);
  ASSERT_EQ(p.value->x(), designX);

  p.caption->setCaption("Tracks remaining on this partition equals");  // a longer caption
  EXPECT_EQ(p.value->x(), p.textEnd() + p.blank());
  p.caption->setCaption("Short");  // and back: the value returns to its own place
  EXPECT_EQ(p.value->x(), designX);

  setLeftTw(p.value, 450);  // the program moves the value into the text
  EXPECT_EQ(p.value->x(), p.textEnd() + p.blank());
  EXPECT_EQ(leftTw(p.value), 450);
  setLeftTw(p.value, 1620);
  EXPECT_EQ(p.value->x(), designX);

  setLeftTw(p.caption, 1500);  // the caption moves towards the value
  EXPECT_EQ(p.value->x(), p.textEnd() + p.blank());

  p.value->setCaption("12345");  // a new value text keeps the shown place
  EXPECT_EQ(p.value->x(), p.textEnd() + p.blank());

  QFont big = arial(12);
  p.caption->setFont(big);  // a wider font
  EXPECT_EQ(p.value->x(), p.textEnd() + p.blank());
}

// What the eye sees: no column of the caption's ink reaches the value's first column.
TEST(LabelClearance, NoInkOfTheCaptionReachesTheValue) {
  Pair p("Elapsed time equals and then some", 150, 1620);
  p.parent.show();
  const QImage shot = p.caption->grab().toImage();
  int lastInk = -1;
  const QColor back = shot.pixelColor(shot.width() - 1, shot.height() - 1);
  for (int x = 0; x < shot.width(); ++x)
    for (int y = 0; y < shot.height(); ++y)
      if (shot.pixelColor(x, y) != back) lastInk = x;
  ASSERT_GE(lastInk, 0);
  EXPECT_LT(p.caption->x() + lastInk, p.value->x());
}

}  // namespace
