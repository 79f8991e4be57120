#include "kit/picturebox.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <qdrawutil.h>
#include <utility>

#include "kit/accessible.h"
#include "kit/application.h"
#include "kit/geometry.h"

namespace vexa::kit {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), font_(arial(8.25)) {
  QWidget::setFont(font_);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // the pointer's moves are reported without a button held
  InstallAccessibility();
  ensureSize();
  progressTimer_.setSingleShot(true);
  connect(&progressTimer_, &QTimer::timeout, this, &PictureBox::tellProgress);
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
    textChanged();
  }
  rowDescriptions_.clear();
  // A new text is read from its start.
  caret_ = 0;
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
  textChanged();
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

void PictureBox::textChanged() {
  if (owner_) {
    owner_->textChanged();
    return;
  }
  if (role_ == BoxRole::Graphic || role_ == BoxRole::Progress || announcePending_) return;
  // Told once, at the next refresh or when control is back in the event loop.
  announcePending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (announcePending_) announce();
  });
}

void PictureBox::setBoxRole(BoxRole r) {
  role_ = r;
  announcedText_.clear();
  announcedRow_ = -2;
}

void PictureBox::setLinesApart(bool apart) {
  if (apart == linesApart_) return;
  linesApart_ = apart;
  textChanged();
}

PictureBox::ReadingLayout PictureBox::readingLayout() const {
  std::vector<Printed> sorted = printed_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Printed& a, const Printed& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  // A line follows the one above at 16 pixels; a wider step is a blank line between
  // paragraphs.
  constexpr int kLineStep = 16;
  ReadingLayout out;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const Printed& pc = sorted[i];
    if (i == 0) {
      out.lineStarts.push_back(0);
    } else {
      const int step = pc.y - sorted[i - 1].y;
      const bool sameParagraph = step == 0 || (!linesApart_ && step <= kLineStep);
      out.text += sameParagraph ? QLatin1Char(' ') : QLatin1Char('\n');
      if (step != 0) out.lineStarts.push_back(int(out.text.size()));
    }
    // What is read starts after the blanks the piece was printed with.
    qsizetype lead = 0;
    while (lead < pc.text.size() && pc.text[lead].isSpace()) ++lead;
    const QString read = pc.text.trimmed();
    out.pieces.push_back({int(out.text.size()), read, pc.x + TextWidth(pc.text.left(lead)), pc.y});
    out.text += read;
  }
  return out;
}

std::pair<int, int> PictureBox::lineAt(int offset) const {
  const ReadingLayout l = readingLayout();
  const int n = int(l.text.size());
  int start = 0, end = n;
  for (size_t i = 0; i < l.lineStarts.size(); ++i) {
    if (l.lineStarts[i] > offset) {
      end = l.lineStarts[i];
      break;
    }
    start = l.lineStarts[i];
  }
  return {start, end};
}

QRect PictureBox::characterRect(int offset) const {
  const ReadingLayout l = readingLayout();
  const int b = borderWidth();
  const int h = lineHeight();
  if (l.pieces.empty()) return QRect(b, b, 1, h);
  // The piece the offset is in, or the one it follows (a blank or line break between two).
  size_t at = 0;
  for (size_t i = 0; i < l.pieces.size(); ++i)
    if (l.pieces[i].start <= offset) at = i;
  const ReadingPiece& pc = l.pieces[at];
  const int in = std::clamp(offset - pc.start, 0, int(pc.text.size()));
  const int x = pc.x + TextWidth(pc.text.left(in));
  const QString ch = in < pc.text.size() ? pc.text.mid(in, 1) : QStringLiteral(" ");
  return QRect(b + x, b + pc.y, std::max(1, TextWidth(ch)), h);
}

int PictureBox::offsetAt(const QPoint& p) const {
  const ReadingLayout l = readingLayout();
  const int h = lineHeight();
  const QPoint a = p - QPoint(borderWidth(), borderWidth());
  for (const ReadingPiece& pc : l.pieces) {
    if (a.y() < pc.y || a.y() >= pc.y + h || a.x() < pc.x) continue;
    for (int i = 0; i < pc.text.size(); ++i)
      if (a.x() < pc.x + TextWidth(pc.text.left(i + 1))) return pc.start + i;
  }
  return -1;
}

void PictureBox::setCaret(int offset) {
  offset = std::clamp(offset, 0, int(readingText().size()));
  if (offset == caret_) return;
  caret_ = offset;
  update();
  if (role_ != BoxRole::Text) return;
  QAccessibleTextCursorEvent ev(this, caret_);
  QAccessible::updateAccessibility(&ev);
}

bool PictureBox::moveCaret(const QKeyEvent* e) {
  if (role_ != BoxRole::Text) return false;
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  if (mods != Qt::NoModifier && !ctrl) return false;
  const int n = int(readingText().size());
  const auto [start, end] = lineAt(caret_);
  // A row's own characters end before the blank or line break that closes it.
  auto rowEnd = [n](int past) { return past < n ? past - 1 : past; };
  switch (e->key()) {
    case Qt::Key_Left:
      if (ctrl) return false;
      setCaret(caret_ - 1);
      return true;
    case Qt::Key_Right:
      if (ctrl) return false;
      setCaret(caret_ + 1);
      return true;
    case Qt::Key_Home: setCaret(ctrl ? 0 : start); return true;
    case Qt::Key_End: setCaret(ctrl ? n : rowEnd(end)); return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (ctrl) return false;
      // The same column of the row above or below, or that row's end where it is shorter.
      const bool up = e->key() == Qt::Key_Up;
      if (up ? start == 0 : end >= n) return true;
      const auto [to, past] = lineAt(up ? start - 1 : end);
      setCaret(std::min(to + (caret_ - start), rowEnd(past)));
      return true;
    }
    default:
      return false;
  }
}

void PictureBox::setListRows(int rows, int rowHeight) {
  rows_ = std::max(0, rows);
  rowHeight_ = std::max(1, rowHeight);
}

void PictureBox::setSelectionBar(PictureBox* bar) {
  bar_ = bar;
  if (bar) bar->owner_ = this;
}

int PictureBox::selectedRow() const {
  if (!bar_ || bar_->isHidden()) return -1;
  const int y = bar_->y() - borderWidth();
  if (y < 0) return -1;
  const int row = y / rowHeight_;
  return row < rows_ ? row : -1;
}

QString PictureBox::rowText(int row) const {
  auto joined = [](std::vector<Printed> pieces) {
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Printed& a, const Printed& b) { return a.x < b.x; });
    QStringList parts;
    for (const Printed& pc : pieces)
      if (!pc.text.trimmed().isEmpty()) parts << pc.text.trimmed();
    return parts.join(QLatin1Char(' '));
  };
  if (row >= 0 && row == selectedRow()) return joined(bar_->printed_);
  std::vector<Printed> in;
  for (const Printed& pc : printed_)
    if (pc.y >= row * rowHeight_ && pc.y < (row + 1) * rowHeight_) in.push_back(pc);
  return joined(in);
}

void PictureBox::setRowDescription(int row, const QString& text) {
  if (row < 0) return;
  if (size_t(row) >= rowDescriptions_.size()) rowDescriptions_.resize(size_t(row) + 1);
  rowDescriptions_[size_t(row)] = text;
}

QString PictureBox::rowDescription(int row) const {
  return row >= 0 && size_t(row) < rowDescriptions_.size() ? rowDescriptions_[size_t(row)] : QString();
}

void PictureBox::setProgressValue(int v) {
  v = std::clamp(v, 0, 100);
  if (v == progress_) return;
  progress_ = v;
  if (role_ == BoxRole::Progress) tellProgress();
}

void PictureBox::tellProgress() {
  if (progress_ == toldProgress_) return;
  const qint64 since = sinceToldProgress_.isValid() ? sinceToldProgress_.elapsed() : kProgressTellMs;
  if (since < kProgressTellMs && progress_ != 100) {
    // The value it has then is told when the second is up.
    if (!progressTimer_.isActive()) progressTimer_.start(int(kProgressTellMs - since));
    return;
  }
  progressTimer_.stop();
  toldProgress_ = progress_;
  sinceToldProgress_.start();
  QAccessibleValueChangeEvent ev(this, toldProgress_);
  QAccessible::updateAccessibility(&ev);
}

void PictureBox::announce() {
  announcePending_ = false;
  if (owner_) {
    owner_->announce();
    return;
  }
  if (role_ == BoxRole::Text) {
    const QString t = readingText();
    if (t == announcedText_) return;
    QAccessibleTextUpdateEvent ev(this, 0, announcedText_, t);
    announcedText_ = t;
    QAccessible::updateAccessibility(&ev);
  } else if (role_ == BoxRole::List) {
    QStringList rows;
    for (int r = 0; r < rows_; ++r) rows << rowText(r) + QLatin1Char('\t') + rowDescription(r);
    const QString t = rows.join(QLatin1Char('\n'));
    const int sel = selectedRow();
    const bool anew = std::exchange(listAnew_, false);
    if (t == announcedText_ && sel == announcedRow_) return;
    const bool moved = sel != announcedRow_;
    const int previous = announcedRow_;
    announcedText_ = t;
    announcedRow_ = sel;
    // One change for the list, whatever the number of rows drawn.
    QAccessibleTableModelChangeEvent ev(this, QAccessibleTableModelChangeEvent::DataChanged);
    QAccessible::updateAccessibility(&ev);
    if (moved) {
      // The row left and the row chosen tell their selected state.
      if (previous >= 0 && previous < rows_) {
        QAccessibleEvent left(this, QAccessible::SelectionRemove);
        left.setChild(previous);
        QAccessible::updateAccessibility(&left);
      }
      if (sel >= 0) {
        QAccessibleEvent chosen(this, QAccessible::Selection);
        chosen.setChild(sel);
        QAccessible::updateAccessibility(&chosen);
      }
    }
    // Keys move the selection of a focused list: the row it is on now is the focus; a list
    // told anew is the focus itself.
    if (hasFocus() && (anew || sel >= 0)) {
      QAccessibleEvent fe(this, QAccessible::Focus);
      if (!anew) fe.setChild(sel);
      QAccessible::updateAccessibility(&fe);
    }
  }
}

void PictureBox::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  // The focus mark comes with the focus (on the selected row's bar for a list).
  update();
  if (bar_) bar_->update();
  if (role_ != BoxRole::List) return;
  // After the list's own focus event: the selected row is where the reader is.
  QTimer::singleShot(0, this, [this] {
    const int sel = selectedRow();
    // A menu opened meanwhile has the keys: the reader is there.
    if (!hasFocus() || sel < 0 || QApplication::activePopupWidget()) return;
    QAccessibleEvent fe(this, QAccessible::Focus);
    fe.setChild(sel);
    QAccessible::updateAccessibility(&fe);
  });
}

void PictureBox::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
  if (bar_) bar_->update();
}

int PictureBox::lineHeight() const {
  const QImage& img = picture();
  return QFontMetrics(font_, const_cast<QImage*>(&img)).height();
}

int PictureBox::TextWidth(const QString& text) const {
  const QImage& img = picture();
  return QFontMetrics(font_, const_cast<QImage*>(&img)).horizontalAdvance(text);
}

int PictureBox::DesignTextWidth(const QString& text) const {
  QFont design = font_;
  design.setHintingPreference(QFont::PreferFullHinting);
  QImage unscaled(1, 1, QImage::Format_RGB32);
  return QFontMetrics(design, &unscaled).horizontalAdvance(text);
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
  if (announcePending_ || (owner_ && owner_->announcePending_)) announce();
}

namespace {

// The sunken two-pixel panel round a bordered box, its lines as filled rectangles: a line's
// pen covers one screen pixel of a scaled pixel (the others kept what was drawn there
// before, such as the progress view that lay over the panes), a rectangle covers them all.
// Unscaled, the same pixels as the toolkit's own panel.
void drawSunkenPanel(QPainter& p, const QRect& r, const QPalette& pal) {
  const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
  if (w < 2 || h < 2) return;
  // Outer: top and left dark, bottom and right light.
  p.fillRect(QRect(x, y, 1, h - 1), pal.dark());
  p.fillRect(QRect(x, y, w - 1, 1), pal.dark());
  p.fillRect(QRect(x, y + h - 1, w, 1), pal.light());
  p.fillRect(QRect(x + w - 1, y, 1, h), pal.light());
  if (w <= 4 || h <= 4) return;
  // Inner: top and left shadow, bottom and right midlight.
  p.fillRect(QRect(x + 1, y + 1, 1, h - 3), pal.shadow());
  p.fillRect(QRect(x + 1, y + 1, w - 3, 1), pal.shadow());
  p.fillRect(QRect(x + 1, y + h - 2, w - 2, 1), pal.midlight());
  p.fillRect(QRect(x + w - 2, y + 1, 1, h - 2), pal.midlight());
}

}  // namespace

void PictureBox::paintEvent(QPaintEvent* e) {
  ensureSize();
  QPainter p(this);
  const int b = borderWidth();
  if (b > 0 && !QRect(QPoint(b, b), areaSize()).contains(e->rect()))
    drawSunkenPanel(p, rect(), palette());
  p.setClipRegion(e->region());
  p.drawImage(b, b, image_);
  if (showsFocus()) paintFocus(p);
}

bool PictureBox::showsFocus() const {
  // A list's focus is shown on its selected row, by the bar; on the list while no row is.
  if (owner_) return owner_->hasFocus();
  if (!hasFocus()) return false;
  return role_ == BoxRole::Text || (role_ == BoxRole::List && selectedRow() < 0);
}

void PictureBox::paintFocus(QPainter& p) {
  const int b = borderWidth();
  QStyleOptionFocusRect o;
  o.initFrom(this);
  o.rect = QRect(QPoint(b, b), areaSize()).adjusted(1, 1, -1, -1);
  o.backgroundColor = backColor();
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
  if (role_ != BoxRole::Text) return;
  const QRect c = characterRect(caret_);
  p.fillRect(QRect(c.left(), c.top(), 1, c.height()), fore_);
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
  if (moveCaret(e)) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace vexa::kit
