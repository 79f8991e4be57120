/*
 * Compares a form and its controls, as Qt widgets, with tables of design values given in twips,
 * and reports each mismatch as a test failure. checkForm looks at the window itself, checkControls
 * walks the rows from the table to the widgets, and checkAllListed goes the other way, from the
 * form's widgets to the table, so a control left out of the table is noticed too. The small
 * helpers hide that different kinds of control keep their caption and colours in different places.
 */
#include "forms/form_checks.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QMenuBar>
#include <QSet>

namespace vexa::test {

// The casts are tried in turn and the first match answers. No value differs from an empty string:
// a row for an empty label expects "", a row for a list expects nullopt.
std::optional<QString> captionOf(const QWidget* w) {
  if (auto* l = qobject_cast<const kit::Label*>(w)) return l->caption();
  if (auto* t = qobject_cast<const kit::TextBox*>(w)) return t->text();
  if (auto* f = qobject_cast<const kit::Frame*>(w)) return f->caption();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  return std::nullopt;
}

namespace {

// A picture box answers with its own colour. A text box paints its field with the Base role, so
// the Window role would give the wrong colour there.
QColor backOf(const QWidget* w) {
  if (auto* p = qobject_cast<const kit::PictureBox*>(w)) return p->backColor();
  if (qobject_cast<const kit::TextBox*>(w)) return w->palette().color(QPalette::Base);
  return w->palette().color(QPalette::Window);
}

QColor foreOf(const QWidget* w) {
  if (auto* p = qobject_cast<const kit::PictureBox*>(w)) return p->foreColor();
  if (qobject_cast<const kit::TextBox*>(w)) return w->palette().color(QPalette::Text);
  return w->palette().color(QPalette::WindowText);
}

}  // namespace

void checkControls(const std::vector<ControlRow>& rows) {
  for (const ControlRow& r : rows) {
    SCOPED_TRACE(r.name);
    // A failed ASSERT returns from this function, so later rows stay unchecked, but the calling
    // test goes on.
    ASSERT_NE(r.widget, nullptr);
    EXPECT_EQ(r.widget->objectName(), QString::fromLatin1(r.name));
    EXPECT_EQ(r.widget->parentWidget(), r.parent);
    EXPECT_EQ(kit::leftTw(r.widget), r.left);
    EXPECT_EQ(kit::topTw(r.widget), r.top);
    // Placed at the pixels of its twips, inside a picture box's border.
    const auto* box = qobject_cast<const kit::PictureBox*>(r.parent);
    const int origin = box ? box->borderWidth() : 0;
    // 15 twips make one pixel: left 120 and top 240 in a frame give (8, 16), and a picture box
    // parent adds its border width to both.
    EXPECT_EQ(r.widget->pos(), QPoint(origin + r.left / 15, origin + r.top / 15));
    // Only the width selects this branch, so a row must set both sizes to kAuto or neither.
    if (r.width == kAuto) {
      // Sized to its text: the whole caption fits, on one line.
      const QFontMetrics fm(r.widget->font());
      const QString text = captionOf(r.widget).value_or(QString());
      EXPECT_GE(r.widget->width(), fm.horizontalAdvance(text));
      EXPECT_GE(r.widget->height(), fm.height());
      EXPECT_LT(r.widget->height(), 2 * fm.height());
      EXPECT_EQ(kit::widthTw(r.widget), r.widget->width() * 15);
    } else {
      EXPECT_EQ(kit::widthTw(r.widget), r.width);
      EXPECT_EQ(kit::heightTw(r.widget), r.height);
      EXPECT_EQ(r.widget->width(), r.width / 15);
      EXPECT_EQ(r.widget->height(), r.height / 15);
    }
    EXPECT_EQ(captionOf(r.widget), r.caption);
    // isHidden tells only of an explicit hide. isVisible would be false for every control while
    // the form is not shown.
    EXPECT_EQ(!r.widget->isHidden(), r.visible);
    if (r.back) {
      EXPECT_EQ(backOf(r.widget), kit::vbColor(*r.back));
    }
    if (r.fore) {
      EXPECT_EQ(foreOf(r.widget), kit::vbColor(*r.fore));
    }
    if (r.border) {
      auto* p = qobject_cast<kit::PictureBox*>(r.widget);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->border(), *r.border);
    }
    if (auto* l = qobject_cast<kit::Label*>(r.widget)) {
      EXPECT_EQ(l->textFormat(), Qt::PlainText);
    }
  }
}

void checkForm(const kit::Form& f, const FormRow& r) {
  EXPECT_EQ(f.caption(), r.caption);
  EXPECT_EQ(f.leftTw(), r.left);
  EXPECT_EQ(f.topTw(), r.top);
  EXPECT_EQ(f.widthTw(), r.width);
  EXPECT_EQ(f.heightTw(), r.height);
  EXPECT_EQ(f.borderStyle(), r.border);
  const Qt::WindowFlags flags = f.windowFlags();
  EXPECT_EQ(flags.testFlag(Qt::WindowSystemMenuHint), r.controlBox);
  EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), r.controlBox && r.minButton);
  // A fixed dialog must lack the maximize hint even when its row asks for the button.
  EXPECT_EQ(flags.testFlag(Qt::WindowMaximizeButtonHint),
            r.controlBox && r.maxButton && r.border != kit::BorderStyle::FixedDialog);
  // Qt::Tool shares bits with other window types, so the whole type is compared, not one flag.
  EXPECT_EQ((flags & Qt::WindowType_Mask) == Qt::Tool, !r.taskbar);
  // A fixed border: neither the user nor the window manager makes the window larger or
  // smaller than the size its design or its layout gives.
  if (r.border != kit::BorderStyle::Sizable) {
    EXPECT_EQ(f.minimumSize(), f.size());
    EXPECT_EQ(f.maximumSize(), f.size());
  }
  if (r.back) {
    EXPECT_EQ(f.backColor(), kit::vbColor(*r.back));
  }
  EXPECT_DOUBLE_EQ(f.font().pointSizeF(), 8.25);
  EXPECT_EQ(f.font().family(), QStringLiteral("Arial"));
}

void checkAllListed(const kit::Form& f, const std::vector<ControlRow>& rows) {
  QSet<const QWidget*> listed;
  for (const ControlRow& r : rows) listed.insert(r.widget);
  // The search is recursive, so controls inside frames count too. Plain Qt widgets, such as a
  // list's viewport, are skipped below.
  for (QWidget* w : f.findChildren<QWidget*>()) {
    const bool control = qobject_cast<kit::Label*>(w) || qobject_cast<kit::TextBox*>(w) ||
                         qobject_cast<kit::Button*>(w) || qobject_cast<kit::Frame*>(w) ||
                         qobject_cast<kit::OptionButton*>(w) || qobject_cast<kit::CheckBox*>(w) ||
                         qobject_cast<kit::VScrollBar*>(w) || qobject_cast<kit::Image*>(w) ||
                         qobject_cast<kit::PictureBox*>(w) || qobject_cast<kit::ListView*>(w);
    if (!control) continue;
    EXPECT_TRUE(listed.contains(w)) << "no design row for " << w->objectName().toStdString();
  }
}

}  // namespace vexa::test
