/*
 * Adapts Qt's stock widgets to the events, sizing, colours and keyboard habits that the forms
 * expect, mostly by overriding event handlers and relaying Qt signals. A caption change in a label
 * spreads outward: the label resizes itself, moves the labels that keep clear of it, renames the
 * controls it names and may tell its own text at a limited rate. Option buttons under one parent
 * share no object; they find each other by walking the parent's children whenever a state changes.
 * Labels hold other widgets through guarded pointers, so those may be destroyed in any order.
 */
#include "kit/controls.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <qdrawutil.h>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <vector>

#include "kit/geometry.h"

namespace vexa::kit {

// ---------------------------------------------------------------------------------------
// Label

Label::Label(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  tellTimer_.setSingleShot(true);
  connect(&tellTimer_, &QTimer::timeout, this, &Label::tellText);
}

Label::~Label() = default;

// The new text must be set first, since the fitted size, the followers' places and the told text
// are all worked out from it.
void Label::setCaption(const QString& text) {
  setTextFormat(Qt::PlainText);
  setText(text);
  fit();
  placeFollowers();
  for (const QPointer<QWidget>& c : named_)
    if (c) c->setAccessibleName(nameFrom(text));
  if (tellMs_ > 0) tellText();
}

// Forgetting the last text and its time lets the current text be told at once, whatever was told
// before. The stopped timer keeps a wait begun under the old interval from ending under the new
// one.
void Label::setTellInterval(int ms) {
  tellMs_ = ms;
  told_.clear();
  sinceTold_.invalidate();
  tellTimer_.stop();
  if (ms > 0) tellText();
}

// With an interval of 1000, a text told at 0 ms and changed at 300 ms starts the timer for 700 ms.
// A change at 800 ms finds it running and adds nothing, and at the timeout the text then showing
// is told. A text that has meanwhile gone back to the told one is dropped.
void Label::tellText() {
  const QString t = text().trimmed();
  // The validity test matters after a reset: told_ is then empty, and an empty caption would
  // otherwise count as already told.
  if (t == told_ && sinceTold_.isValid()) return;
  // Nothing told yet counts as a full interval gone by, so the first text never waits.
  const qint64 since = sinceTold_.isValid() ? sinceTold_.elapsed() : tellMs_;
  if (since < tellMs_) {
    if (!tellTimer_.isActive()) tellTimer_.start(int(tellMs_ - since));
    return;
  }
  told_ = t;
  sinceTold_.start();
  // Named, the label sends no change of its own for each new text; a blank name (read as
  // none) keeps it so while it shows nothing.
  setAccessibleName(t.isEmpty() ? QStringLiteral(" ") : t);
}

// The second trim removes blanks that stood before the colon: " Size : " becomes "Size". Only one
// colon is taken off.
QString Label::nameFrom(const QString& caption) {
  QString n = caption.trimmed();
  if (n.endsWith(QLatin1Char(':'))) n = n.chopped(1).trimmed();
  return n;
}

void Label::names(QWidget* control) {
  if (!control) return;
  named_.emplace_back(control);
  control->setAccessibleName(nameFrom(text()));
}

// Both labels need the same parent, because the caption's text end and this label's left are
// compared in that parent's pixels.
void Label::keepClearOf(Label* caption) {
  if (caption == this || !caption || caption->parentWidget() != parentWidget()) return;
  caption_ = caption;
  caption->followers_.emplace_back(this);
  placeTw(this);
}

// Measured from the text, not the widget's width, so it also holds for a label wider or narrower
// than its text. The widest line counts.
int Label::textRight() const {
  const QFontMetrics fm(font());
  int w = 0;
  for (const QString& line : text().split(QLatin1Char('\n')))
    w = std::max(w, fm.horizontalAdvance(line));
  return x() + contentsRect().left() + margin() + w;
}

// If the caption's text ends at 60 and its blank is 3 pixels wide, a left of 50 becomes 63, while
// a left of 80 stays. An empty caption pushes nothing.
int Label::clearLeft(int left) const {
  if (!caption_ || caption_->text().isEmpty()) return left;
  const int needed = caption_->textRight() + QFontMetrics(caption_->font()).horizontalAdvance(QLatin1Char(' '));
  return std::max(left, needed);
}

void Label::placeFollowers() {
  if (placingFollowers_) return;  // a caption that follows its own follower: once round
  placingFollowers_ = true;
  for (const QPointer<Label>& f : followers_)
    if (f) placeTw(f);
  placingFollowers_ = false;
}

void Label::setAutoSize(bool on) {
  autoSize_ = on;
  fit();
}

// A new font alters the text's width without a caption change, so the size and the followers need
// the same update.
void Label::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    fit();
    placeFollowers();
  }
}

void Label::fit() {
  if (!autoSize_) return;
  QSize s;
  if (wordWrap()) {
    // Wrapped text keeps its width and grows or shrinks in height.
    s = QSize(width(), heightForWidth(width()));
  } else {
    const QFontMetrics fm(font());
    const QStringList lines = text().split(QLatin1Char('\n'));
    int w = 0;
    for (const QString& line : lines) w = std::max(w, fm.horizontalAdvance(line));
    // One full line height plus a line spacing for each further line. Empty text still splits into
    // one empty line, so the label becomes 0 wide but stays one line high.
    s = QSize(w, fm.height() + int(lines.size() - 1) * fm.lineSpacing());
  }
  // Keep the stored twips in step with the new size.
  setWidthTw(this, s.width() * kTwipsPerPixel);
  setHeightTw(this, s.height() * kTwipsPerPixel);
}

void Label::setWordWrapOn(bool on) {
  setWordWrap(on);
  fit();
}

// Without the automatic fill the palette's window colour would be set but not painted behind the
// text.
void Label::setBackColor(QColor c) {
  QPalette p = palette();
  p.setColor(QPalette::Window, c);
  setPalette(p);
  setAutoFillBackground(true);
}

void Label::setForeColor(QColor c) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, c);
  setPalette(p);
}

void Label::Refresh() { repaint(); }

void Label::mousePressEvent(QMouseEvent* e) {
  QLabel::mousePressEvent(e);
  if (e->button() == Qt::LeftButton) emit Click();
}

// ---------------------------------------------------------------------------------------
// TextBox, Button, Frame

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {}

void TextBox::setBackColor(QColor c) {
  QPalette p = palette();
  p.setColor(QPalette::Base, c);
  setPalette(p);
}

void TextBox::setForeColor(QColor c) {
  QPalette p = palette();
  p.setColor(QPalette::Text, c);
  setPalette(p);
}

void TextBox::Refresh() { repaint(); }

// KeyDown is emitted before the digit filter, so listeners also hear keys that are then refused.
// Backspace and the moving keys pass the filter because they carry no printable text.
void TextBox::keyPressEvent(QKeyEvent* e) {
  emit KeyDown(e->key());
  if (digitsOnly_ && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    const QString typed = e->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !typed.at(0).isDigit()) {
      e->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

Button::Button(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, &Button::Click);
}

void Button::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier &&
      isEnabled()) {
    e->accept();
    // Goes through clicked, and so emits Click just as a mouse click does.
    click();
    return;
  }
  QPushButton::keyPressEvent(e);
}

void Button::paintEvent(QPaintEvent* e) {
  if (!isDefault()) {
    QPushButton::paintEvent(e);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  // The bevel one pixel inside, and the outline round it.
  opt.rect = rect().adjusted(1, 1, -1, -1);
  // Cleared so that the style draws a plain bevel and adds no default marking of its own to the
  // outline below.
  opt.features &= ~(QStyleOptionButton::AutoDefaultButton | QStyleOptionButton::DefaultButton);
  painter.drawControl(QStyle::CE_PushButton, opt);
  painter.setPen(QPen(palette().color(QPalette::Shadow), 0));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen draws the right and bottom edges at x + width and y + height, so the rectangle
  // is reduced by one to stay inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

Frame::Frame(QWidget* parent) : QGroupBox(parent) {}

// ---------------------------------------------------------------------------------------
// OptionButton, CheckBox, VScrollBar

OptionButton::OptionButton(QWidget* parent) : QRadioButton(parent) {
  setAutoExclusive(false);
  // The tab stop is moved before Click runs, so a handler finds the group already in order.
  connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    regroup();
    if (on) emit Click();
  });
}

void OptionButton::setValue(bool on) { setChecked(on); }

void OptionButton::nextCheckState() {
  if (!isChecked()) setChecked(true);
}

namespace {

// The option buttons that share `b`'s parent, in the order of their places (top to bottom,
// then left to right), the shown and enabled ones only.
std::vector<OptionButton*> groupOf(OptionButton* b) {
  std::vector<OptionButton*> group;
  if (!b->parentWidget()) return {b};
  // The button itself is kept even when hidden or disabled, so a caller can find it in the list.
  // Visibility is asked relative to the parent, so a group on a form not yet shown is not taken
  // for empty.
  for (QObject* o : b->parentWidget()->children())
    if (auto* ob = qobject_cast<OptionButton*>(o); ob && (ob == b || (ob->isVisibleTo(ob->parentWidget()) && ob->isEnabled())))
      group.push_back(ob);
  std::stable_sort(group.begin(), group.end(), [](OptionButton* x, OptionButton* y) {
    return x->y() != y->y() ? x->y() < y->y() : x->x() < y->x();
  });
  return group;
}

}  // namespace

void OptionButton::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
  const bool on = key == Qt::Key_Down || key == Qt::Key_Right;
  if ((!back && !on) || e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
    QRadioButton::keyPressEvent(e);
    return;
  }
  e->accept();
  const std::vector<OptionButton*> group = groupOf(this);
  const auto at = std::find(group.begin(), group.end(), this);
  if (at == group.end() || group.size() < 2) return;
  // In a group of three, going back from index 0 gives (0 + 3 - 1) % 3 = 2, and going on from 2
  // gives 0. Adding the size before subtracting keeps the unsigned index from wrapping below zero.
  const size_t i = size_t(at - group.begin());
  // Round from the last to the first and back, as a classic group goes.
  OptionButton* next = group[back ? (i + group.size() - 1) % group.size() : (i + 1) % group.size()];
  next->setFocus(Qt::TabFocusReason);
  next->setValue(true);
}

// The base class handles the event first, so the regrouping sees the new state.
bool OptionButton::event(QEvent* e) {
  const bool r = QRadioButton::event(e);
  // A button's check state, shown state or place changed: the group's tab stop follows.
  switch (e->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::EnabledChange:
      regroup();
      break;
    default:
      break;
  }
  return r;
}

// If several buttons are set, the last in place order becomes the stop. The others keep click
// focus, so Tab skips them but the mouse still reaches them.
void OptionButton::regroup() {
  const std::vector<OptionButton*> group = groupOf(this);
  OptionButton* stop = nullptr;
  for (OptionButton* b : group)
    if (b->isChecked()) stop = b;
  if (!stop && !group.empty()) stop = group.front();
  for (OptionButton* b : group) b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
  connect(this, &QAbstractButton::toggled, this, &CheckBox::Click);
}

// Any non-zero value ticks the box, and value() then reads back 1.
void CheckBox::setValue(int v) { setChecked(v != 0); }

VScrollBar::VScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
  connect(this, &QAbstractSlider::valueChanged, this, &VScrollBar::Change);
  connect(this, &QAbstractSlider::sliderMoved, this, &VScrollBar::Scroll);
}

void VScrollBar::paintEvent(QPaintEvent* e) {
  if (!isSpin()) {
    QScrollBar::paintEvent(e);
    return;
  }
  QPainter p(this);
  const int half = height() / 2;
  // The lower half takes the odd pixel: a height of 33 gives 16 above and 17 below.
  const QRect up(0, 0, width(), half), down(0, half, width(), height() - half);
  const QColor ink = isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Dark);
  for (int part = 1; part <= 2; ++part) {
    const QRect r = part == 1 ? up : down;
    const bool sunken = pressedHalf_ == part;
    qDrawWinButton(&p, r, palette(), sunken, &palette().brush(QPalette::Button));
    // A solid triangle of rows 1, 3, 5 and 7 pixels wide (narrower when the button is).
    const int rows = std::max(1, std::min(4, (std::min(r.width(), r.height()) - 2) / 2));
    const int cx = r.left() + r.width() / 2 + (sunken ? 1 : 0);
    const int top = r.top() + (r.height() - rows) / 2 + (sunken ? 1 : 0);
    // With four rows, w runs 0, 1, 2, 3 in the upper half, pointing up, and 3, 2, 1, 0 in the
    // lower, pointing down.
    for (int i = 0; i < rows; ++i) {
      const int w = part == 1 ? i : rows - 1 - i;  // half width of this row
      p.fillRect(QRect(cx - w, top + i, 2 * w + 1, 1), ink);
    }
  }
}

// pressedHalf_ only decides which half is drawn sunken; the press still goes to the base class.
void VScrollBar::mousePressEvent(QMouseEvent* e) {
  if (isSpin() && e->button() == Qt::LeftButton) {
    pressedHalf_ = e->position().y() < height() / 2 ? 1 : 2;
    update();
  }
  QScrollBar::mousePressEvent(e);
}

// Does not ask isSpin() again, so a bar resized during the press still loses its sunken look.
void VScrollBar::mouseReleaseEvent(QMouseEvent* e) {
  if (pressedHalf_) {
    pressedHalf_ = 0;
    update();
  }
  QScrollBar::mouseReleaseEvent(e);
}

// ---------------------------------------------------------------------------------------
// Image

Image::Image(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// The image is kept beside the pixmap so that picture() returns it as given, not converted back
// from the screen's format.
void Image::setPicture(const QImage& img) {
  picture_ = img;
  setPixmap(QPixmap::fromImage(img));
}

void Image::mousePressEvent(QMouseEvent* e) {
  QLabel::mousePressEvent(e);
  if (e->button() == Qt::LeftButton) emit Click();
}

}  // namespace vexa::kit
