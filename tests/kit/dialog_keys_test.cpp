// The keys of a dialog as on the classic desktop: Enter presses the default button from any
// control, which is drawn inside its outline; an option group is one tab stop whose arrow
// keys move between the options and set them; a box that takes digits only; a caption too
// long for its bar ends in "..." after a whole letter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "kit/kit.h"
#include "kit/own_frame.h"

using namespace vexa::kit;

namespace {

struct Dialog {
  Form form;
  TextBox* box;
  Button* set;
  Button* other;
  Dialog() {
    form.setBoundsTw(600, 600, 4500, 2400);
    box = new TextBox(form.client());
    box->setGeometry(10, 10, 60, 21);
    set = new Button(form.client());
    set->setCaption("Set");
    set->setGeometry(100, 10, 53, 21);
    set->setDefaultButton(true);
    other = new Button(form.client());
    other->setCaption("Other");
    other->setGeometry(100, 40, 53, 21);
    form.Show();
  }
};

TEST(DialogKeys, EnterPressesTheDefaultButtonFromAnyControl) {
  const struct {
    const char* name;
    Qt::Key key;
    bool onOther;  // the focus on the other button: Enter presses that one
    int setClicks, otherClicks;
  } cases[] = {
      {"Return in a text box", Qt::Key_Return, false, 1, 0},
      {"keypad Enter in a text box", Qt::Key_Enter, false, 1, 0},
      {"Return on another button", Qt::Key_Return, true, 0, 1},
      {"Escape", Qt::Key_Escape, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog d;
    QSignalSpy set(d.set, &Button::Click), other(d.other, &Button::Click);
    QWidget* target = c.onOther ? static_cast<QWidget*>(d.other) : static_cast<QWidget*>(d.box);
    target->setFocus();
    QTest::keyClick(target, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(set.count(), c.setClicks);
    EXPECT_EQ(other.count(), c.otherClicks);
  }
  // A default button that is hidden or disabled is not pressed.
  Dialog d;
  QSignalSpy set(d.set, &Button::Click);
  d.set->setEnabled(false);
  d.box->setFocus();
  QTest::keyClick(d.box, Qt::Key_Return);
  EXPECT_EQ(set.count(), 0);
}

// Escape presses the cancel button from any control, as Enter presses the default one; a
// form without one leaves Escape to its controls.
TEST(DialogKeys, EscapePressesTheCancelButtonFromAnyControl) {
  for (bool withCancel : {true, false}) {
    SCOPED_TRACE(withCancel ? "with a cancel button" : "without one");
    Dialog d;
    d.other->setCancelButton(withCancel);
    QSignalSpy set(d.set, &Button::Click), other(d.other, &Button::Click);
    for (QWidget* target : {static_cast<QWidget*>(d.box), static_cast<QWidget*>(d.set)}) {
      target->setFocus();
      QTest::keyClick(target, Qt::Key_Escape);
    }
    EXPECT_EQ(other.count(), withCancel ? 2 : 0);
    EXPECT_EQ(set.count(), 0);
    EXPECT_FALSE(d.form.unloaded()) << "a window with buttons is not closed by Escape";
  }
}

TEST(DialogKeys, TheDefaultButtonIsDrawnInsideItsOutline) {
  Dialog d;
  const QImage def = d.set->grab().toImage();
  const QImage plain = d.other->grab().toImage();
  const QRgb shadow = d.set->palette().color(QPalette::Shadow).rgb();
  auto is = [&](const QImage& img, int x, int y) { return img.pixel(x, y) == shadow; };
  auto ringIsShadow = [&](const QImage& img) {
    for (int x = 0; x < img.width(); ++x)
      if (!is(img, x, 0) || !is(img, x, img.height() - 1)) return false;
    for (int y = 0; y < img.height(); ++y)
      if (!is(img, 0, y) || !is(img, img.width() - 1, y)) return false;
    return true;
  };
  EXPECT_TRUE(ringIsShadow(def));
  EXPECT_FALSE(ringIsShadow(plain));
  // Inside the outline the bevel: its top left is the light edge, as on a plain button.
  EXPECT_FALSE(is(def, 1, 1));
}

TEST(DialogKeys, AnOptionGroupIsOneTabStopAndTheArrowsMoveAndSet) {
  Form form;
  form.setBoundsTw(600, 600, 4500, 3000);
  Frame* group = new Frame(form.client());
  group->setGeometry(0, 0, 200, 120);
  OptionButton* options[3];
  for (int i = 0; i < 3; ++i) {
    options[i] = new OptionButton(group);
    options[i]->setCaption(QString("Option %1").arg(i + 1));
    options[i]->setGeometry(10, 10 + 30 * i, 150, 20);
  }
  // The program clears the others when one is set, as the dialogs' steps do.
  for (auto* o : options)
    QObject::connect(o, &OptionButton::Click, [&options, o] {
      for (auto* other : options)
        if (other != o) other->setValue(false);
    });
  auto* after = new TextBox(form.client());
  after->setGeometry(10, 130, 60, 21);
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  options[1]->setValue(true);
  auto stops = [&] {
    std::vector<bool> s;
    for (auto* o : options) s.push_back(o->focusPolicy() & Qt::TabFocus);
    return s;
  };
  EXPECT_EQ(stops(), (std::vector<bool>{false, true, false}));
  options[1]->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), options[1]);
  const struct {
    Qt::Key key;
    int set;
  } steps[] = {{Qt::Key_Down, 2}, {Qt::Key_Down, 0}, {Qt::Key_Up, 2}, {Qt::Key_Left, 1}, {Qt::Key_Right, 2}};
  for (const auto& st : steps) {
    SCOPED_TRACE(st.set);
    QTest::keyClick(QApplication::focusWidget(), st.key);
    EXPECT_EQ(QApplication::focusWidget(), options[st.set]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(options[i]->value(), i == st.set) << i;
    std::vector<bool> want(3, false);
    want[size_t(st.set)] = true;
    EXPECT_EQ(stops(), want);
  }
  // Tab leaves the group for the next control at once.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);
}

TEST(DialogKeys, ABoxForDigitsTakesDigitsOnly) {
  QWidget w;
  TextBox box(&w);
  box.setDigitsOnly(true);
  w.show();
  box.setFocus();
  QTest::keyClicks(&box, "a1 b2.3");
  EXPECT_EQ(box.text(), "123");
  QTest::keyClick(&box, Qt::Key_Backspace);
  EXPECT_EQ(box.text(), "12");
  TextBox free(&w);
  QTest::keyClicks(&free, "a1");
  EXPECT_EQ(free.text(), "a1");
}

TEST(DialogKeys, ALongCaptionEndsInDotsAfterAWholeLetter) {
  const QFontMetrics fm(arial(8.25, true));
  const QString title = "VexaCopy Backup and Restore Strategy for Windows NT";
  const int whole = fm.horizontalAdvance(title);
  EXPECT_EQ(CaptionText(fm, title, whole), title);
  for (int width : {whole - 1, whole - 20, 120, 30}) {
    SCOPED_TRACE(width);
    const QString shown = CaptionText(fm, title, width);
    ASSERT_TRUE(shown.endsWith("..."));
    const QString kept = shown.chopped(3);
    EXPECT_TRUE(title.startsWith(kept));
    EXPECT_LE(fm.horizontalAdvance(shown), width);
    // One letter more would not fit: the cut is as late as it can be.
    EXPECT_GT(fm.horizontalAdvance(title.left(kept.size() + 1) + "..."), width);
  }
}

// The tour's load caption, in the frame the tour window draws itself, is whole at the
// narrowest width a page gives the window (its side layout, 4755 twips).
TEST(DialogKeys, TheTourCaptionFitsTheNarrowestTourWindow) {
  // The frame covers the whole window, the design's outer size.
  QWidget window;
  OwnFrame frame(&window, 4, 19);
  frame.setGeometry(0, 0, px(4755), px(4635));
  const QFontMetrics fm(arial(8.25, true));
  const QString title = "VexaCopy Backup and Restore Strategy for Windows NT";
  const QRect text = frame.captionTextRect();
  EXPECT_LE(fm.horizontalAdvance(title), text.width());
  EXPECT_EQ(CaptionText(fm, title, text.width()), title);
  // Inside the bar, below the frame's edge.
  EXPECT_GE(text.left(), frame.frame());
  EXPECT_LE(text.right(), frame.width() - 1 - frame.frame());
}

}  // namespace

namespace {

// The widths of the runs of `ink` pixels, row by row, in rows [from, to) of `img`.
std::vector<int> inkRows(const QImage& img, QRgb ink, int from, int to) {
  std::vector<int> rows;
  for (int y = from; y < to; ++y) {
    int n = 0;
    for (int x = 2; x < img.width() - 2; ++x) n += img.pixel(x, y) == ink;
    if (n) rows.push_back(n);
  }
  return rows;
}

// The spin controls (a bar as high as it is wide) show two buttons with whole arrows.
TEST(DialogKeys, ASpinShowsTwoWholeArrows) {
  QWidget w;
  VScrollBar spin(&w);
  spin.setGeometry(0, 0, 21, 21);
  spin.setMin(0);
  spin.setMax(32);
  w.show();
  const QImage img = spin.grab().toImage();
  const QRgb ink = spin.palette().color(QPalette::ButtonText).rgb();
  EXPECT_EQ(inkRows(img, ink, 0, 10), (std::vector<int>{1, 3, 5, 7}));
  EXPECT_EQ(inkRows(img, ink, 10, 21), (std::vector<int>{7, 5, 3, 1}));
  // The arrows act as before: the upper one lowers the value, the lower one raises it.
  spin.setValueV(5);
  QTest::mouseClick(&spin, Qt::LeftButton, Qt::NoModifier, QPoint(10, 4));
  EXPECT_EQ(spin.value(), 4);
  QTest::mouseClick(&spin, Qt::LeftButton, Qt::NoModifier, QPoint(10, 16));
  EXPECT_EQ(spin.value(), 5);
}

}  // namespace
