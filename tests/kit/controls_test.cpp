// Controls: change steps run only on a change of value, from code as from the user; labels
// show their text as it is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStyle>
#include <QSignalSpy>
#include <QTest>

#include "kit/kit.h"

using namespace vexa::kit;

namespace {

TEST(Controls, ScrollBarChangeRunsOnlyOnANewValue) {
  QWidget parent;
  VScrollBar s(&parent);
  s.setMin(0);
  s.setMax(5);
  QSignalSpy change(&s, &VScrollBar::Change);
  const struct {
    int set;
    int value;
    int changes;
  } steps[] = {
      {3, 3, 1}, {3, 3, 1}, {0, 0, 2}, {9, 5, 3}, {5, 5, 3}, {-2, 0, 4},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.set);
    s.setValueV(st.set);
    EXPECT_EQ(s.value(), st.value);
    EXPECT_EQ(change.count(), st.changes);
  }
  // A smaller maximum that moves the value is a change too.
  s.setValueV(5);
  const int before = change.count();
  s.setMax(2);
  EXPECT_EQ(s.value(), 2);
  EXPECT_EQ(change.count(), before + 1);
}

TEST(Controls, ScrollBarScrollsWhileTheThumbIsDragged) {
  QWidget parent;
  VScrollBar s(&parent);
  s.setMax(10);
  QSignalSpy scroll(&s, &VScrollBar::Scroll);
  QSignalSpy change(&s, &VScrollBar::Change);
  s.setSliderDown(true);
  s.setSliderPosition(4);
  s.setSliderDown(false);
  EXPECT_EQ(scroll.count(), 1);
  EXPECT_EQ(change.count(), 1);
  s.setValueV(6);  // from code: a change, no scrolling
  EXPECT_EQ(scroll.count(), 1);
  EXPECT_EQ(change.count(), 2);
}

TEST(Controls, CheckBoxClickRunsOnlyOnAChange) {
  QWidget parent;
  CheckBox c(&parent);
  c.resize(100, 20);
  QSignalSpy click(&c, &CheckBox::Click);
  const struct {
    int set;
    int value;
    int clicks;
  } steps[] = {{1, 1, 1}, {1, 1, 1}, {0, 0, 2}, {0, 0, 2}, {1, 1, 3}};
  for (const auto& st : steps) {
    SCOPED_TRACE(st.set);
    c.setValue(st.set);
    EXPECT_EQ(c.value(), st.value);
    EXPECT_EQ(click.count(), st.clicks);
  }
  QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(5, 10));  // the user unticks it
  EXPECT_EQ(c.value(), 0);
  EXPECT_EQ(click.count(), 4);
}

TEST(Controls, OptionButtonClickRunsOnlyWhenItBecomesSet) {
  QWidget parent;
  OptionButton a(&parent), b(&parent);
  a.resize(100, 20);
  QSignalSpy click(&a, &OptionButton::Click);
  const struct {
    bool set;
    int clicks;
  } steps[] = {{true, 1}, {true, 1}, {false, 1}, {false, 1}, {true, 2}};
  for (const auto& st : steps) {
    SCOPED_TRACE(st.set);
    a.setValue(st.set);
    EXPECT_EQ(a.value(), st.set);
    EXPECT_EQ(click.count(), st.clicks);
  }
  // The user clicking a set button leaves it set and runs nothing.
  QTest::mouseClick(&a, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_TRUE(a.value());
  EXPECT_EQ(click.count(), 2);
  // No automatic exclusivity: the program sets and clears each one.
  b.setValue(true);
  EXPECT_TRUE(a.value());
  EXPECT_TRUE(b.value());
  a.setValue(false);
  EXPECT_FALSE(a.value());
  // The user clicking a clear button sets it and runs Click.
  QTest::mouseClick(&a, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_TRUE(a.value());
  EXPECT_EQ(click.count(), 3);
}

// The rightmost column holding a pixel darker than mid grey.
int rightmostInk(const QImage& img) {
  int right = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) right = std::max(right, x);
  return right;
}

TEST(Controls, LabelShowsMarkupAsPlainText) {
  QWidget parent;
  parent.resize(400, 40);
  Label l(&parent);
  l.setBackColor(Qt::white);
  l.setForeColor(Qt::black);
  l.setAutoSize(true);
  l.setCaption("<b>x</b>");
  EXPECT_EQ(l.textFormat(), Qt::PlainText);
  const QFontMetrics fm(l.font());
  EXPECT_EQ(l.width(), fm.horizontalAdvance("<b>x</b>"));
  // Rendered, the ink runs well past a lone "x": the brackets and tags are drawn.
  const QImage img = l.grab().toImage();
  EXPECT_GT(rightmostInk(img), 3 * fm.horizontalAdvance("x"));
}

TEST(Controls, AutoSizedLabelFitsEachNewCaption) {
  QWidget parent;
  Label l(&parent);
  setBoundsTw(&l, 150, 1530, 300, 300);
  l.setAutoSize(true);
  const QFontMetrics fm(l.font());
  for (const QString& text : {QString("C:\\"), QString("C:\\WINNT\\SYSTEM32\\DRIVERS"), QString("A")}) {
    SCOPED_TRACE(text.toStdString());
    l.setCaption(text);
    EXPECT_EQ(l.width(), fm.horizontalAdvance(text));
    EXPECT_EQ(l.height(), fm.height());
    EXPECT_EQ(widthTw(&l), l.width() * kTwipsPerPixel);
    EXPECT_EQ(l.pos(), QPoint(10, 102));  // the place stays
  }
}

TEST(Controls, AutoSizedLabelFollowsItsFont) {
  QWidget parent;
  Label l(&parent);
  l.setAutoSize(true);
  l.setCaption("Operation Status");
  const int small = l.width();
  l.setFont(arial(12, true));
  EXPECT_EQ(l.width(), QFontMetrics(arial(12, true)).horizontalAdvance("Operation Status"));
  EXPECT_GT(l.width(), small);
}

TEST(Controls, WrappedAutoSizedLabelKeepsItsWidthAndGrowsInHeight) {
  QWidget parent;
  Label l(&parent);
  setBoundsTw(&l, 0, 0, 1200, 200);
  l.setWordWrapOn(true);
  l.setAutoSize(true);
  l.setCaption("one two three four five six seven eight nine ten");
  EXPECT_EQ(l.width(), 80);
  EXPECT_GT(l.height(), 2 * QFontMetrics(l.font()).height());
}

TEST(Controls, TextBoxReportsKeyCodes) {
  QWidget parent;
  TextBox t(&parent);
  QSignalSpy keys(&t, &TextBox::KeyDown);
  QTest::keyClick(&t, Qt::Key_X);
  QTest::keyClick(&t, Qt::Key_X, Qt::ShiftModifier);
  QTest::keyClick(&t, Qt::Key_Return);
  std::vector<int> codes;
  for (const auto& k : keys) codes.push_back(k[0].toInt());
  // The shift key is a key of its own, and a shifted letter keeps its code.
  EXPECT_EQ(codes, (std::vector<int>{88, Qt::Key_Shift, 88, Qt::Key_Return}));
}

TEST(Controls, ButtonClicksOnlyWhenEnabled) {
  QWidget parent;
  Button b(&parent);
  b.resize(60, 20);
  QSignalSpy click(&b, &Button::Click);
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(click.count(), 1);
  b.setEnabled(false);
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(click.count(), 1);
}

TEST(Controls, ArialIsCrispAtFractionalSizes) {
  const QFont f = arial(9.75, true);
  EXPECT_EQ(f.family(), "Arial");
  EXPECT_DOUBLE_EQ(f.pointSizeF(), 9.75);
  EXPECT_TRUE(f.bold());
  EXPECT_EQ(f.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
}

TEST(Controls, ApplicationHasTheClassicLook) {
  // The test environment ran SetupApplication.
  EXPECT_EQ(QApplication::style()->name().toLower(), "windows");
  EXPECT_EQ(QApplication::font().family(), "Arial");
  EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), 8.25);
  // Arial resolves to a metric-compatible face: 8.25 pt is 12 pixels high, ascent 10.
  const QFontMetrics fm(QApplication::font());
  EXPECT_EQ(fm.height(), 12);
  EXPECT_EQ(fm.ascent(), 10);
}

TEST(Controls, ArialResolvesToLiberationSans) {
  // The metrics of the layouts are Arial's; only a metric-compatible face keeps them.
  for (const bool bold : {false, true}) {
    const QFontInfo info(arial(8.25, bold));
    EXPECT_EQ(info.family(), "Liberation Sans") << "bold " << bold;
    EXPECT_EQ(info.bold(), bold);
  }
}

TEST(Controls, VbColoursAreBlueGreenRed) {
  const struct {
    uint32_t vb;
    QColor c;
  } cases[] = {{0x00800000, QColor(0, 0, 128)},
               {0x0000FFFF, QColor(255, 255, 0)},
               {0x00C0C0C0, QColor(192, 192, 192)},
               {0x00123456, QColor(0x56, 0x34, 0x12)}};
  for (const auto& c : cases) {
    EXPECT_EQ(vbColor(c.vb), c.c);
    EXPECT_EQ(toVb(c.c), c.vb);
  }
}

TEST(Controls, TimerTicksOnceEnabledWithAnInterval) {
  QObject owner;
  Timer t(&owner);
  QSignalSpy tick(&t, &Timer::Tick);
  EXPECT_TRUE(t.enabled());
  t.setEnabled(false);
  t.setInterval(1);
  t.setEnabled(true);  // enabled with an interval: it ticks
  EXPECT_TRUE(tick.wait(5000));
  EXPECT_EQ(t.interval(), 1);
}

}  // namespace
