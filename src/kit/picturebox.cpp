#include "kit/picturebox.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <qdrawutil.h>
#include <utility>

#include "kit/application.h"
#include "kit/geometry.h"

namespace vexa::kit {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), font_(arial(8.25)) {
  QWidget::setFont(font_);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // the pointer's moves are reported without a button held
  ensureSize();
}

QSize PictureBox::areaSize() const {
  const int b = borderWidth();
  return QSize(std::max(0, width() - 2 * b), std::max(0, height() - 2 * b));
}

qreal PictureBox::ratio() const {
  const qreal r = devicePixelRatioF();
  return r > 0 ? r : 1.0;
}

void PictureBox::ensureSize() {
  const QSize s = areaSize().isEmpty() ? QSize(1, 1) : areaSize();
  const qreal r = ratio();
  const QSize device(qRound(s.width() * r), qRound(s.height() * r));
  if (!image_.isNull() && image_.size() == device && image_.devicePixelRatio() == r) return;
  QImage next(device, QImage::Format_RGB32);
  next.setDevicePixelRatio(r);
  next.fill(backColor());
  if (!image_.isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, image_);
  } else if (!design_.isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, design_);
  }
  image_ = next;
}

QPoint PictureBox::toArea(const QPointF& widgetPos) const {
  const int b = borderWidth();
  return QPoint(int(widgetPos.x()) - b, int(widgetPos.y()) - b);
}

QColor PictureBox::backColor() const {
  return back_.isValid() ? back_ : palette().color(QPalette::Button);
}

const QImage& PictureBox::picture() const {
  // A hidden box gets no resize events: follow the size here too.
  const_cast<PictureBox*>(this)->ensureSize();
  return image_;
}

void PictureBox::setBackColor(QColor c) {
  // As with a classic picture box, a new back colour clears the drawing.
  back_ = c;
  Cls();
}

void PictureBox::setFontV(const QFont& f) {
  font_ = f;
  QWidget::setFont(f);
}

void PictureBox::setBorder(bool on) {
  if (border_ == on) return;
  border_ = on;
  ensureSize();
  replaceChildrenTw(this);
  update();
}

void PictureBox::changed(const QRect& area) {
  // In the widget's coordinates, inside the border.
  const int b = borderWidth();
  const QRect r = area.translated(b, b).intersected(QRect(QPoint(b, b), areaSize()));
  if (r.isEmpty()) return;
  dirty_ |= r;
  update(r);
}

void PictureBox::Cls() {
  ensureSize();
  if (!printed_.empty()) {
    printed_.clear();
    updateAccessibleText();
  }
  image_.fill(backColor());
  if (!design_.isNull()) {
    QPainter p(&image_);
    p.drawImage(0, 0, design_);
  }
  changed(QRect(QPoint(0, 0), areaSize()));
}

void PictureBox::Print(int x, int y, const QString& text) {
  ensureSize();
  {
    QPainter p(&image_);
    p.setFont(font_);
    p.setPen(fore_);
    const QFontMetrics fm(font_, &image_);
    p.drawText(x, y + fm.ascent(), text);
    // The text's box with its bearings on either side.
    changed(QRect(x - fm.height(), y, fm.horizontalAdvance(text) + 2 * fm.height(), fm.height()));
  }
  printed_.push_back({y, x, text});
  updateAccessibleText();
}

QStringList PictureBox::printedLines() const {
  std::vector<Printed> sorted = printed_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Printed& a, const Printed& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  QStringList lines;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const QString t = sorted[i].text.trimmed();
    if (i > 0 && sorted[i].y == sorted[i - 1].y && !lines.isEmpty())
      lines.back() += QLatin1Char(' ') + t;
    else
      lines.push_back(t);
  }
  return lines;
}

void PictureBox::updateAccessibleText() {
  const QStringList lines = printedLines();
  setAccessibleName(lines.isEmpty() ? QString() : lines.front());
  setAccessibleDescription(lines.join(QLatin1Char('\n')));
}

int PictureBox::TextWidth(const QString& text) const {
  const QImage& img = picture();
  return QFontMetrics(font_, const_cast<QImage*>(&img)).horizontalAdvance(text);
}

void PictureBox::PaintPicture(const PictureBox& src, int x, int y) {
  const_cast<PictureBox&>(src).ensureSize();
  PaintImage(src.picture(), x, y);
}

void PictureBox::PaintImage(const QImage& img, int x, int y) {
  ensureSize();
  {
    QPainter p(&image_);
    p.drawImage(x, y, img);
  }
  changed(QRect(QPoint(x, y), img.deviceIndependentSize().toSize()));
}

void PictureBox::setPicture(const QImage& img) {
  design_ = img;
  image_ = QImage();
  ensureSize();
  update();
}

void PictureBox::Refresh() {
  ensureSize();
  // What was drawn since the last refresh is repainted now; an operation that paints one cell
  // at a time so sends one cell to the screen, not the whole box. Nothing drawn: all of it.
  if (dirty_.isEmpty())
    repaint();
  else
    repaint(dirty_);
  dirty_ = QRect();
}

void PictureBox::paintEvent(QPaintEvent* e) {
  ensureSize();
  QPainter p(this);
  const int b = borderWidth();
  if (b > 0 && !QRect(QPoint(b, b), areaSize()).contains(e->rect()))
    qDrawWinPanel(&p, rect(), palette(), true);
  p.setClipRegion(e->region());
  p.drawImage(b, b, image_);
}

void PictureBox::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ensureSize();
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
  const QPoint a = toArea(e->position());
  emit MouseMove(a.x(), a.y());
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
  const QPoint a = toArea(e->position());
  emit MouseDown(a.x(), a.y());
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
  // A double-click is press, release (the click), double-click, release: that last release
  // is no second click.
  if (std::exchange(afterDblClick_, false)) return;
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Click();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  afterDblClick_ = true;
  const QPoint a = toArea(e->position());
  emit MouseDown(a.x(), a.y());
  emit DblClick();
}

void PictureBox::keyPressEvent(QKeyEvent* e) {
  emit KeyDown(e->key());
  QWidget::keyPressEvent(e);
}

}  // namespace vexa::kit
