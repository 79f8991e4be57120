// What the kit's controls tell assistive technology beyond their names: a text read by caret
// and by rows, whole attribute runs, a progress bar and status labels whose changes a reader
// is told a few times a second, rows that say what their pictures mean, captions tied to their
// values, and only the shown windows in the application's tree. (The events a reader hears
// are checked with a screen reader itself, in tests/e2e.)
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "kit/accessible.h"
#include "kit/kit.h"

using namespace vexa::kit;

namespace {

QAccessibleInterface* iface(QObject* o) { return QAccessible::queryAccessibleInterface(o); }
QAccessibleTextInterface* textOf(QObject* o) { return iface(o)->textInterface(); }

// A text box in a shown window with a page's worth of lines: two paragraphs of two rows, the
// second row of the second paragraph printed in two pieces.
struct Page {
  Form form;
  PictureBox* box;
  Page() {
    box = new PictureBox(form.client());
    box->setBoxRole(BoxRole::Text);
    box->resize(400, 120);
    box->setFocusPolicy(Qt::StrongFocus);
    box->Print(4, 0, "First row of the text,");
    box->Print(4, 16, "its second row.");
    box->Print(4, 40, "A new paragraph");
    box->Print(4, 56, "ends");
    box->Print(60, 56, " here.");
    form.Show();
    box->setFocus();
  }
};

TEST(KitAccessible, AttributeRunsSpanTheWholeTextOfEveryTextObject) {
  Page p;
  TextBox* t = new TextBox(p.form.client());
  t->setTextValue(" Monday - January 4, 2027");
  for (QObject* o : std::vector<QObject*>{p.box, t}) {
    QAccessibleTextInterface* text = textOf(o);
    ASSERT_NE(text, nullptr);
    const int n = text->characterCount();
    for (int offset : {0, n / 2, n - 1}) {
      int start = -1, end = -1;
      text->attributes(offset, &start, &end);
      EXPECT_EQ(start, 0) << offset;
      EXPECT_EQ(end, n) << offset;
    }
  }
  EXPECT_EQ(textOf(t)->text(0, textOf(t)->characterCount()), " Monday - January 4, 2027");
}

TEST(KitAccessible, ALineOfThePageTextIsAPrintedRow) {
  Page p;
  QAccessibleTextInterface* t = textOf(p.box);
  const QString all = t->text(0, t->characterCount());
  EXPECT_EQ(all, "First row of the text, its second row.\nA new paragraph ends here.");
  int start = 0, end = 0;
  EXPECT_EQ(t->textAtOffset(3, QAccessible::LineBoundary, &start, &end), "First row of the text, ");
  EXPECT_EQ(start, 0);
  EXPECT_EQ(t->textAfterOffset(3, QAccessible::LineBoundary, &start, &end), "its second row.\n");
  EXPECT_EQ(t->textAtOffset(int(all.indexOf("ends")), QAccessible::LineBoundary, &start, &end),
            "ends here.") << "two pieces of one row are one line";
  EXPECT_EQ(end, all.size());
  EXPECT_EQ(t->textBeforeOffset(int(all.indexOf("A new")), QAccessible::LineBoundary, &start, &end),
            "its second row.\n");
  EXPECT_EQ(t->textBeforeOffset(2, QAccessible::LineBoundary, &start, &end), "");
  // The end of the text is on its last line.
  EXPECT_EQ(t->textAtOffset(int(all.size()), QAccessible::LineBoundary, &start, &end), "ends here.");
}

TEST(KitAccessible, LinesReadApartAreEachAParagraph) {
  Page p;
  p.box->setLinesApart(true);
  EXPECT_EQ(p.box->readingText(), "First row of the text,\nits second row.\nA new paragraph\nends here.");
}

TEST(KitAccessible, TheCaretMovesByKeys) {
  Page p;
  const QString all = p.box->readingText();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int caret;  // where the caret is after the key
  } steps[] = {
      {Qt::Key_Right, Qt::NoModifier, 1},
      {Qt::Key_Right, Qt::NoModifier, 2},
      {Qt::Key_Down, Qt::NoModifier, int(all.indexOf("its")) + 2},  // the same column below
      {Qt::Key_End, Qt::NoModifier, int(all.indexOf('\n'))},        // before the line break
      {Qt::Key_Down, Qt::NoModifier, int(all.indexOf("A new")) + 15},
      {Qt::Key_Down, Qt::NoModifier, int(all.size())},  // the last row is shorter: its end
      {Qt::Key_Down, Qt::NoModifier, int(all.size())},  // nothing below
      {Qt::Key_Home, Qt::NoModifier, int(all.indexOf("ends"))},
      {Qt::Key_Left, Qt::NoModifier, int(all.indexOf("ends")) - 1},
      {Qt::Key_Up, Qt::NoModifier, int(all.indexOf("its")) + 15},  // its row's end
      {Qt::Key_Home, Qt::ControlModifier, 0},
      {Qt::Key_Left, Qt::NoModifier, 0},
      {Qt::Key_End, Qt::ControlModifier, int(all.size())},
  };
  for (const auto& s : steps) {
    QTest::keyClick(p.box, s.key, s.mods);
    EXPECT_EQ(p.box->caret(), s.caret) << QKeySequence(s.key | s.mods).toString().toStdString();
    EXPECT_EQ(textOf(p.box)->cursorPosition(), s.caret);
  }
  // A reader may place the caret too.
  textOf(p.box)->setCursorPosition(5);
  EXPECT_EQ(p.box->caret(), 5);
  // A new text is read from its start.
  p.box->Cls();
  p.box->Print(4, 0, "Another page.");
  EXPECT_EQ(p.box->caret(), 0);
}

TEST(KitAccessible, CharacterPlacesFollowTheDrawing) {
  Page p;
  const QString all = p.box->readingText();
  const int here = int(all.indexOf("here"));
  const QRect r = p.box->characterRect(here);
  // " here." was printed at x = 60 with its blank: the h is drawn after that blank.
  EXPECT_EQ(r.left(), p.box->borderWidth() + 60 + p.box->TextWidth(" "));
  EXPECT_EQ(r.top(), p.box->borderWidth() + 56);
  EXPECT_EQ(p.box->offsetAt(r.center()), here);
  EXPECT_EQ(textOf(p.box)->offsetAtPoint(p.box->mapToGlobal(r.center())), here);
  EXPECT_EQ(p.box->offsetAt(QPoint(390, 110)), -1) << "no character there";
}

TEST(KitAccessible, TheProgressValueIsToldAtMostOnceASecondAndTheFullBarAtOnce) {
  Form f;
  PictureBox* bar = new PictureBox(f.client());
  bar->setBoxRole(BoxRole::Progress);
  auto read = [bar] { return iface(bar)->valueInterface()->currentValue().toInt(); };
  bar->setProgressValue(1);
  for (int v = 2; v <= 60; ++v) bar->setProgressValue(v);
  EXPECT_EQ(read(), 1) << "the first value at once, the rest wait";
  EXPECT_EQ(iface(bar)->text(QAccessible::Value), "1%");
  EXPECT_EQ(bar->progressValue(), 60) << "the bar itself is drawn at once";
  // When the second is up, the value it has then.
  QTest::qWait(PictureBox::kProgressTellMs + 150);
  EXPECT_EQ(read(), 60);
  bar->setProgressValue(61);
  EXPECT_EQ(read(), 60) << "a second has not passed";
  // The full bar is told at once.
  bar->setProgressValue(100);
  EXPECT_EQ(read(), 100);
  EXPECT_EQ(iface(bar)->text(QAccessible::Value), "100%");
}

TEST(KitAccessible, AStatusLabelTellsItsTextAFewTimesASecond) {
  Form f;
  Label* count = new Label(f.client());
  count->setCaption("5000");
  count->setTellInterval(250);
  auto read = [count] { return iface(count)->text(QAccessible::Name); };
  EXPECT_EQ(read(), "5000");
  // An operation counting down, thousands of texts in a moment: shown at once, told later.
  for (int n = 4999; n >= 2000; --n) count->setCaption(QString::number(n));
  EXPECT_EQ(count->text(), "2000");
  EXPECT_EQ(read(), "5000");
  QTest::qWait(400);
  EXPECT_EQ(read(), "2000") << "the text it shows when the time is up";
  // A while after, a new text is told at once; no text reads as none.
  QTest::qWait(300);
  count->setCaption("");
  EXPECT_EQ(read(), "");
  EXPECT_EQ(count->toldText(), "");
}

TEST(KitAccessible, RowsSayWhatTheirPicturesMean) {
  Form f;
  PictureBox* list = new PictureBox(f.client());
  list->resize(200, 60);
  list->setBoxRole(BoxRole::List);
  list->setListRows(2, 14);
  list->Print(24, 0, "DOCS");
  list->setRowDescription(0, "folder");
  list->Print(24, 14, "README.TXT");
  QAccessibleInterface* l = iface(list);
  EXPECT_EQ(l->child(0)->text(QAccessible::Description), "folder");
  EXPECT_EQ(l->child(1)->text(QAccessible::Description), "");
  // A new drawing says nothing of the old one's pictures.
  list->Cls();
  EXPECT_EQ(l->child(0)->text(QAccessible::Description), "");
}

TEST(KitAccessible, ACaptionLabelsItsValue) {
  Form f;
  Label* caption = new Label(f.client());
  caption->setCaption("Elasped time equals");
  Label* value = new Label(f.client());
  value->setCaption("00.00.00");
  caption->setBuddy(value);
  auto has = [](QObject* o, QAccessible::Relation rel, QObject* other) {
    for (const auto& [i, r] : iface(o)->relations(rel))
      if (r & rel && i->object() == other) return true;
    return false;
  };
  EXPECT_TRUE(has(value, QAccessible::Label, caption));
  EXPECT_TRUE(has(caption, QAccessible::Labelled, value));
  EXPECT_EQ(iface(value)->text(QAccessible::Name), "00.00.00");
}

TEST(KitAccessible, OnlyTheShownWindowsAreTheApplicationsChildren) {
  InstallAccessibility();
  auto shown = std::make_unique<Form>();
  shown->setCaption("Shown");
  shown->Show();
  auto hidden = std::make_unique<Form>();
  hidden->setCaption("Made ahead");
  hidden->winId();  // a native window, as a form made ahead of its showing has
  QAccessibleInterface* app = iface(qApp);
  std::vector<QObject*> kids;
  for (int i = 0; i < app->childCount(); ++i) kids.push_back(app->child(i)->object());
  EXPECT_NE(std::find(kids.begin(), kids.end(), shown.get()), kids.end());
  EXPECT_EQ(std::find(kids.begin(), kids.end(), hidden.get()), kids.end());
  EXPECT_EQ(app->indexOfChild(iface(hidden.get())), -1);
  EXPECT_GE(app->indexOfChild(iface(shown.get())), 0);
}

}  // namespace
