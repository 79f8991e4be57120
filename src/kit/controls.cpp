#include "kit/controls.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "kit/geometry.h"

namespace vexa::kit {

// ---------------------------------------------------------------------------------------
// Label

Label::Label(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

Label::~Label() = default;

void Label::setCaption(const QString& text) {
  setTextFormat(Qt::PlainText);
  setText(text);
  fit();
  placeFollowers();
  for (const QPointer<QWidget>& c : named_)
    if (c) c->setAccessibleName(nameFrom(text));
}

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

void Label::keepClearOf(Label* caption) {
  if (caption == this || !caption || caption->parentWidget() != parentWidget()) return;
  caption_ = caption;
  caption->followers_.emplace_back(this);
  placeTw(this);
}

int Label::textRight() const {
  const QFontMetrics fm(font());
  int w = 0;
  for (const QString& line : text().split(QLatin1Char('\n')))
    w = std::max(w, fm.horizontalAdvance(line));
  return x() + contentsRect().left() + margin() + w;
}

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

void TextBox::keyPressEvent(QKeyEvent* e) {
  emit KeyDown(e->key());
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
    click();
    return;
  }
  QPushButton::keyPressEvent(e);
}

Frame::Frame(QWidget* parent) : QGroupBox(parent) {}

// ---------------------------------------------------------------------------------------
// OptionButton, CheckBox, VScrollBar

OptionButton::OptionButton(QWidget* parent) : QRadioButton(parent) {
  setAutoExclusive(false);
  connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    if (on) emit Click();
  });
}

void OptionButton::setValue(bool on) { setChecked(on); }

void OptionButton::nextCheckState() {
  if (!isChecked()) setChecked(true);
}

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
  connect(this, &QAbstractButton::toggled, this, &CheckBox::Click);
}

void CheckBox::setValue(int v) { setChecked(v != 0); }

VScrollBar::VScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
  connect(this, &QAbstractSlider::valueChanged, this, &VScrollBar::Change);
  connect(this, &QAbstractSlider::sliderMoved, this, &VScrollBar::Scroll);
}

// ---------------------------------------------------------------------------------------
// Image

Image::Image(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Image::setPicture(const QImage& img) {
  picture_ = img;
  setPixmap(QPixmap::fromImage(img));
}

void Image::mousePressEvent(QMouseEvent* e) {
  QLabel::mousePressEvent(e);
  if (e->button() == Qt::LeftButton) emit Click();
}

}  // namespace vexa::kit
