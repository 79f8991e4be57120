/*
 * Keeps a control's place and size in twips as dynamic properties on the widget and moves the
 * widget to the matching pixels. Setters write the properties and then call place(), which reads
 * them back through the getters. A getter without a stored value works from the present pixels
 * instead. Forms take another path: they are handed to their own members and get none of these
 * properties here.
 */
#include "kit/geometry.h"

#include <QVariant>
#include <QWidget>

#include "kit/controls.h"
#include "kit/form.h"
#include "kit/picturebox.h"

namespace vexa::kit {

namespace {

const char* const kLeft = "vexa_tw_left";
const char* const kTop = "vexa_tw_top";
const char* const kWidth = "vexa_tw_width";
const char* const kHeight = "vexa_tw_height";

// Where a container's child coordinates start, in the container's pixels: a picture box's
// children sit inside its border.
QPoint clientOrigin(const QWidget* container) {
  if (auto* pb = qobject_cast<const PictureBox*>(container)) {
    const int b = pb->borderWidth();
    return {b, b};
  }
  return {0, 0};
}

// A stored 1510 reads back as 1510 although the widget is 100 pixels wide; without the property,
// those 100 pixels would read as 1500.
int storedOr(const QWidget* w, const char* name, int pixels) {
  const QVariant v = w->property(name);
  return v.isValid() ? v.toInt() : pixels * kTwipsPerPixel;
}

void place(QWidget* w) {
  const QPoint o = clientOrigin(w->parentWidget());
  int left = o.x() + px(leftTw(w));
  auto* label = qobject_cast<Label*>(w);
  // The label's adjusted left goes into the pixel geometry only, so leftTw still returns the twips
  // that were set.
  if (label) left = label->clearLeft(left);
  w->setGeometry(left, o.y() + px(topTw(w)), px(widthTw(w)), px(heightTw(w)));
  if (label) label->placeFollowers();
}

void setOne(QWidget* w, const char* name, int v) {
  // Pin all four first so a single change does not recompute the others from pixels.
  for (const char* n : {kLeft, kTop, kWidth, kHeight}) {
    if (!w->property(n).isValid()) {
      int value = 0;
      // Comparing pointers is enough, since n runs over these same four constants.
      if (n == kLeft) value = leftTw(w);
      if (n == kTop) value = topTw(w);
      if (n == kWidth) value = widthTw(w);
      if (n == kHeight) value = heightTw(w);
      w->setProperty(n, value);
    }
  }
  w->setProperty(name, v);
  place(w);
}

}  // namespace

void setBoundsTw(QWidget* w, int left, int top, int width, int height) {
  if (auto* f = qobject_cast<Form*>(w)) return f->setBoundsTw(left, top, width, height);
  w->setProperty(kLeft, left);
  w->setProperty(kTop, top);
  w->setProperty(kWidth, width);
  w->setProperty(kHeight, height);
  place(w);
}

void setLeftTw(QWidget* w, int v) {
  if (auto* f = qobject_cast<Form*>(w)) return f->setLeftTw(v);
  setOne(w, kLeft, v);
}
void setTopTw(QWidget* w, int v) {
  if (auto* f = qobject_cast<Form*>(w)) return f->setTopTw(v);
  setOne(w, kTop, v);
}
void setWidthTw(QWidget* w, int v) {
  if (auto* f = qobject_cast<Form*>(w)) return f->setWidthTw(v);
  setOne(w, kWidth, v);
}
void setHeightTw(QWidget* w, int v) {
  if (auto* f = qobject_cast<Form*>(w)) return f->setHeightTw(v);
  setOne(w, kHeight, v);
}

int leftTw(const QWidget* w) {
  if (auto* f = qobject_cast<const Form*>(w)) return f->leftTw();
  // Undoes place(): a child at x 32 in a box with a 2 pixel border reads as 30 * 15 = 450 twips.
  return storedOr(w, kLeft, w->x() - clientOrigin(w->parentWidget()).x());
}
int topTw(const QWidget* w) {
  if (auto* f = qobject_cast<const Form*>(w)) return f->topTw();
  return storedOr(w, kTop, w->y() - clientOrigin(w->parentWidget()).y());
}
int widthTw(const QWidget* w) {
  if (auto* f = qobject_cast<const Form*>(w)) return f->widthTw();
  return storedOr(w, kWidth, w->width());
}
int heightTw(const QWidget* w) {
  if (auto* f = qobject_cast<const Form*>(w)) return f->heightTw();
  return storedOr(w, kHeight, w->height());
}

void setBackColor(QWidget* w, QColor c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  p.setColor(QPalette::Base, c);
  p.setColor(QPalette::Button, c);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void setForeColor(QWidget* w, QColor c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  p.setColor(QPalette::ButtonText, c);
  w->setPalette(p);
}

void placeTw(QWidget* w) {
  if (qobject_cast<Form*>(w)) return;  // a form keeps its own geometry
  // Writing the left back unchanged pins any missing values and runs place().
  setOne(w, kLeft, leftTw(w));
}

void replaceChildrenTw(QWidget* w) {
  for (QObject* o : w->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    // Any setter here stores kLeft, so its absence means the child was never placed in twips and
    // must stay where it is.
    if (c && !c->isWindow() && c->property(kLeft).isValid()) place(c);
  }
}

}  // namespace vexa::kit
