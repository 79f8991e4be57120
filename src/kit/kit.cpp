/*
 * Implements the toolkit's controls, menu entries and forms on top of Qt widgets, with twips
 * geometry, packed colours and signals such as Click. Controls keep their twips as widget
 * properties and are positioned by place(); a form keeps its own in members and applies them
 * through applyGeometry and layoutClient. A picture box draws into a kept image that paintEvent
 * copies to the screen. Forms share g_activeForm, so Activate fires when another form becomes the
 * active one. A form appears through Show or ShowModal and ends in Unload, which hides it at once
 * and leaves the deletion for later.
 */
#include "kit/kit.h"

#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleFactory>
#include <QWindow>
#include <qdrawutil.h>

namespace vexa::kit {

// ---------------------------------------------------------------------------------------
// Application, fonts, colours

void SetupApplication(QApplication& app) {
  // The factory returns null for a style it does not have, and the application then keeps its
  // present one.
  if (QStyle* s = QStyleFactory::create("Windows")) app.setStyle(s);
  QApplication::setFont(arial(8.25));
}

QColor vbColor(uint32_t bbggrr) {
  // Red is in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255. Bits above the lower
  // 24 are ignored.
  return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}

uint32_t toVb(const QColor& c) {
  return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

QFont arial(double pointSize, bool bold, bool italic) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSizeF(pointSize);
  f.setBold(bold);
  f.setItalic(italic);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

void DoEvents() {
  // Handles what is pending; when nothing is, waits briefly for something to arrive so that
  // a wait loop built on this does not spin the processor.
  QEventLoop loop;
  // The timer needs no slot: its expiry is itself an event, which ends the wait after about 10 ms
  // when nothing else arrives.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(10);
  loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// ---------------------------------------------------------------------------------------
// Twips geometry

namespace {

const char* const kLeft = "vexa_tw_left";
const char* const kTop = "vexa_tw_top";
const char* const kWidth = "vexa_tw_width";
const char* const kHeight = "vexa_tw_height";

// Where a container's child coordinates start, in the container's pixels: a picture box's
// children sit inside its border.
QPoint clientOrigin(const QWidget* container) {
  // The cast of a null container is null too, so a widget without a parent gets the origin 0, 0.
  if (auto* pb = qobject_cast<const PictureBox*>(container)) {
    const int b = pb->borderWidth();
    return {b, b};
  }
  return {0, 0};
}

int storedOr(const QWidget* w, const char* name, int pixels) {
  const QVariant v = w->property(name);
  return v.isValid() ? v.toInt() : pixels * kTwipsPerPixel;
}

void place(QWidget* w) {
  const QPoint o = clientOrigin(w->parentWidget());
  // px() drops the fraction: a left of 1000 twips becomes 66 pixels, or x 68 inside a 2 pixel
  // border, while the property still says 1000.
  w->setGeometry(o.x() + px(leftTw(w)), o.y() + px(topTw(w)), px(widthTw(w)), px(heightTw(w)));
}

// Changes one stored value and places the widget. The loop leaves all four properties valid, which
// is why replaceChildrenTw can test kLeft alone.
void setOne(QWidget* w, const char* name, int v) {
  // Pin all four first so a single change does not recompute the others from pixels.
  for (const char* n : {kLeft, kTop, kWidth, kHeight}) {
    if (!w->property(n).isValid()) {
      int value = 0;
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
  // A form takes this as its outer size, frame and caption included, and no longer as a design
  // size.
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
  // The container's border is taken off because place() adds it again; otherwise a child would
  // creep inwards by the border when its position is pinned.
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
  // Controls paint their background from different palette roles: Window for plain widgets, Base
  // for text fields, Button for push buttons.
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

void replaceChildrenTw(QWidget* w) {
  for (QObject* o : w->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    // Child windows are left out because their position is relative to the screen, not to this
    // container.
    if (c && !c->isWindow() && c->property(kLeft).isValid()) place(c);
  }
}

// ---------------------------------------------------------------------------------------
// Label

Label::Label(QWidget* parent) : QLabel(parent) {
  // Without this, QLabel would guess the format and could render a text containing tags as rich
  // text.
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Label::setCaption(const QString& text) {
  setTextFormat(Qt::PlainText);
  setText(text);
  fit();
}

void Label::setAutoSize(bool on) {
  autoSize_ = on;
  fit();
}

void Label::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  // New metrics change the size the text needs, so an auto-sized label is measured again.
  if (e->type() == QEvent::FontChange) fit();
}

// Sizes the label to its text when auto-size is on; otherwise the present size stays. Empty text
// still counts as one line, giving width 0 and the height of one line.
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
    // The first line takes the font's height and each further one the line spacing: three lines at
    // height 14 and spacing 15 need 14 + 2 * 15 = 44 pixels.
    s = QSize(w, fm.height() + int(lines.size() - 1) * fm.lineSpacing());
  }
  // Keep the stored twips in step with the new size.
  setOne(this, kWidth, s.width() * kTwipsPerPixel);
  // Whole pixels times 15 divide back without remainder, so place() gives the label exactly the
  // measured size.
  setOne(this, kHeight, s.height() * kTwipsPerPixel);
}

void Label::setWordWrapOn(bool on) {
  // Must come before fit(), which chooses its way of measuring by wordWrap().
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
  // Click comes with the press, not with the release as in PictureBox.
  if (e->button() == Qt::LeftButton) emit Click();
}

// ---------------------------------------------------------------------------------------
// TextBox, Button, Frame

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {}

void TextBox::setBackColor(QColor c) {
  QPalette p = palette();
  // A line edit paints its background from Base, not from Window as a label does.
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
  // Sent before the line edit handles the key, so a slot still sees the text as it was. The key is
  // passed on whatever the slot does.
  emit KeyDown(e->key());
  QLineEdit::keyPressEvent(e);
}

Button::Button(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, &Button::Click);
}

Frame::Frame(QWidget* parent) : QGroupBox(parent) {}

// ---------------------------------------------------------------------------------------
// OptionButton, CheckBox, VScrollBar, Timer

OptionButton::OptionButton(QWidget* parent) : QRadioButton(parent) {
  // Qt would otherwise clear the sibling buttons when one is chosen. With this off, clearing the
  // others is up to the caller.
  setAutoExclusive(false);
  connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    // Fires for setValue(true) from code as well as for the user's click, but not when the button
    // is already on or is being turned off.
    if (on) emit Click();
  });
}

void OptionButton::setValue(bool on) { setChecked(on); }

void OptionButton::nextCheckState() {
  // Qt calls this on a click. Its default would toggle the button, so a second click on a chosen
  // option would turn it off.
  if (!isChecked()) setChecked(true);
}

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
  // toggled also follows setValue, so Click fires on a change made by code, in either direction.
  connect(this, &QAbstractButton::toggled, this, &CheckBox::Click);
}

void CheckBox::setValue(int v) { setChecked(v != 0); }

VScrollBar::VScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
  // Change follows any new value, including one set by code; Scroll comes only while the slider is
  // being dragged.
  connect(this, &QAbstractSlider::valueChanged, this, &VScrollBar::Change);
  connect(this, &QAbstractSlider::sliderMoved, this, &VScrollBar::Scroll);
}

Timer::Timer(QObject* parent) : QObject(parent) {
  connect(&timer_, &QTimer::timeout, this, &Timer::Tick);
}

namespace {
// Runs the timer only when it is enabled and has a positive interval, because a QTimer at 0 would
// fire on every turn of the event loop. A timer already running is left alone, so enabling it
// twice does not delay the next tick.
void syncTimer(QTimer& t, bool enabled) {
  if (enabled && t.interval() > 0) {
    if (!t.isActive()) t.start();
  } else {
    t.stop();
  }
}
}  // namespace

void Timer::setInterval(int ms) {
  const bool restart = timer_.isActive();
  timer_.setInterval(ms);
  // syncTimer does not restart an active timer, so it is stopped first and the new period counts
  // from now. With 0 it stays stopped while enabled() remains true, and a later positive interval
  // starts it again.
  if (restart) timer_.stop();
  syncTimer(timer_, enabled_);
}

int Timer::interval() const { return timer_.interval(); }

void Timer::setEnabled(bool on) {
  enabled_ = on;
  syncTimer(timer_, enabled_);
}

bool Timer::enabled() const { return enabled_; }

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

// ---------------------------------------------------------------------------------------
// PictureBox

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), font_(arial(8.25)) {
  QWidget::setFont(font_);
  // Qt then does not clear the background first, so paintEvent has to cover the whole widget: the
  // panel for the border, the image for the rest.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // the pointer's moves are reported without a button held
  ensureSize();
}

QSize PictureBox::areaSize() const {
  const int b = borderWidth();
  return QSize(std::max(0, width() - 2 * b), std::max(0, height() - 2 * b));
}

// Makes image_ match the area inside the border; the drawing methods call it first. The old
// drawing is kept at the top left and new space gets the back colour. What shrinking cuts off is
// lost: from 100 pixels wide to 60 and back to 100, the right 40 columns are plain back colour.
void PictureBox::ensureSize() {
  const QSize s = areaSize();
  if (image_.size() == s && !image_.isNull()) return;
  // An empty area still gets a 1 by 1 image, because a painter cannot work on a null one.
  QImage next(s.isEmpty() ? QSize(1, 1) : s, QImage::Format_RGB32);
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
  // A point on the border lies outside the area and may come out negative: x 1 with a border of 2
  // gives -1.
  return QPoint(int(widgetPos.x()) - b, int(widgetPos.y()) - b);
}

QColor PictureBox::backColor() const {
  return back_.isValid() ? back_ : palette().color(QPalette::Button);
}

const QImage& PictureBox::picture() const {
  // A hidden box gets no resize events: follow the size here too.
  const_cast<PictureBox*>(this)->ensureSize();
  // This refers to the live image, so later drawing in the box shows through the reference.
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
  // The area changes with the border, so the image is refitted and then the children are moved to
  // the new origin.
  ensureSize();
  replaceChildrenTw(this);
  update();
}

void PictureBox::Cls() {
  ensureSize();
  image_.fill(backColor());
  // The picture given to setPicture survives clearing; text and images drawn since are gone.
  if (!design_.isNull()) {
    QPainter p(&image_);
    p.drawImage(0, 0, design_);
  }
  update();
}

void PictureBox::Print(int x, int y, const QString& text) {
  ensureSize();
  {
    QPainter p(&image_);
    p.setFont(font_);
    p.setPen(fore_);
    const QFontMetrics fm(font_, &image_);
    // y is the top of the text, while drawText wants the baseline: y 10 with an ascent of 12 draws
    // at 22.
    p.drawText(x, y + fm.ascent(), text);
  }
  update();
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
  update();
}

void PictureBox::setPicture(const QImage& img) {
  design_ = img;
  // With the old image dropped, ensureSize starts from the design picture; otherwise it would keep
  // the old drawing, or leave a fitting image untouched.
  image_ = QImage();
  ensureSize();
  update();
}

void PictureBox::Refresh() {
  ensureSize();
  // Paints before returning, unlike the update() of the drawing methods, which waits for the event
  // loop.
  repaint();
}

void PictureBox::paintEvent(QPaintEvent*) {
  ensureSize();
  QPainter p(this);
  const int b = borderWidth();
  if (b > 0) qDrawWinPanel(&p, rect(), palette(), true);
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
  // Releasing outside the box after dragging off it is no click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Click();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Set before the signals, since a slot that runs an event loop could let the release in before
  // this method returns.
  afterDblClick_ = true;
  const QPoint a = toArea(e->position());
  // Qt sends the double-click in place of the second press, so MouseDown has to be raised here for
  // that press.
  emit MouseDown(a.x(), a.y());
  emit DblClick();
}

// ---------------------------------------------------------------------------------------
// MenuEntry

MenuEntry::MenuEntry(QObject* parent, QAction* action, QMenu* menu, int index,
                     const QString& name)
    : QObject(parent), action_(action), menu_(menu), index_(index), name_(name) {
  connect(action_, &QAction::triggered, this, &MenuEntry::onTriggered);
}

// Qt toggles a checkable action before it emits triggered, so the mark may now differ from
// checked_, the value the program set last. It is put back before Click, so slots see the
// program's value.
void MenuEntry::onTriggered() {
  // The program sets check marks itself; choosing an entry does not toggle it.
  if (action_->isCheckable() && action_->isChecked() != checked_) action_->setChecked(checked_);
  emit Click();
}

QString MenuEntry::caption() const { return action_->text(); }

void MenuEntry::setEnabled(bool on) { action_->setEnabled(on); }
bool MenuEntry::enabled() const { return action_->isEnabled(); }

void MenuEntry::setChecked(bool on) {
  checked_ = on;
  // Only a checkable action can show a mark. It stays checkable after the mark is removed.
  if (on) action_->setCheckable(true);
  action_->setChecked(on);
}

bool MenuEntry::checked() const { return checked_; }

void MenuEntry::setVisible(bool on) { action_->setVisible(on); }

// Chooses the entry from code, under the conditions a user would meet: the entry and the menu that
// owns it must be enabled and visible.
void MenuEntry::trigger() {
  if (!action_->isEnabled() || !action_->isVisible()) return;
  // A greyed menu greys its entries too.
  if (owner_ && (!owner_->enabled() || !owner_->action_->isVisible())) return;
  if (menu_) return;  // a menu with entries opens; it is not chosen itself
  onTriggered();
}

// ---------------------------------------------------------------------------------------
// Form

namespace {
// A QPointer turns null when its form is destroyed, so comparing against it never meets a dead
// form.
QPointer<Form> g_activeForm;  // the program's form that was last active
}

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  applyFlags();
}

Form::~Form() {
  // ShowModal may still be waiting in this loop. Once the loop ends, it finds the form gone and
  // returns without touching any member.
  if (modalLoop_) modalLoop_->quit();
}

void Form::setCaption(const QString& c) { setWindowTitle(c); }
QString Form::caption() const { return windowTitle(); }

void Form::setBorderStyle(BorderStyle b) {
  border_ = b;
  applyFlags();
  applyGeometry();
}

void Form::setControlBox(bool on) {
  controlBox_ = on;
  applyFlags();
}
void Form::setMinButton(bool on) {
  minButton_ = on;
  applyFlags();
}
void Form::setMaxButton(bool on) {
  maxButton_ = on;
  applyFlags();
}
void Form::setShowInTaskbar(bool on) {
  taskbar_ = on;
  applyFlags();
}

void Form::setBackColor(QColor c) {
  QPalette p = palette();
  p.setColor(QPalette::Window, c);
  setPalette(p);
  setAutoFillBackground(true);
  // The client area covers the form, so it must not fill itself or the form's colour would be
  // hidden.
  client_->setAutoFillBackground(false);
}

QColor Form::backColor() const { return palette().color(QPalette::Window); }

int Form::frameWidth() const { return border_ == BorderStyle::None ? 0 : 4; }
int Form::captionHeight() const { return border_ == BorderStyle::None ? 0 : 19; }

void Form::setBoundsTw(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  designW_ = designH_ = false;
  applyGeometry();
}
void Form::setDesignBoundsTw(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  designW_ = designH_ = true;
  applyGeometry();
}
int Form::menuBarHeight() const {
  if (!menuBar_) return 0;
  int mb = menuBar_->heightForWidth(std::max(1, width()));
  // heightForWidth gives zero or less when it has no answer; the size hint stands in then.
  return mb > 0 ? mb : menuBar_->sizeHint().height();
}
int Form::expectedWidthPx() const {
  // 4800 twips are 320 pixels: as a design width the window gets 320, as an outer width 320 - 2 *
  // 4 = 312 inside a frame.
  return std::max(1, designW_ ? px(width_) : px(width_) - 2 * frameWidth());
}
int Form::expectedHeightPx() const {
  if (designH_) return std::max(1, px(height_) + menuBarHeight());
  return std::max(1, px(height_) - 2 * frameWidth() - captionHeight());
}
void Form::setLeftTw(int v) {
  left_ = v;
  applyGeometry();
}
void Form::setTopTw(int v) {
  top_ = v;
  applyGeometry();
}
void Form::setWidthTw(int v) {
  width_ = v;
  // Width and height carry separate flags, so a form may have an outer width and still a design
  // height.
  designW_ = false;
  applyGeometry();
}
void Form::setHeightTw(int v) {
  height_ = v;
  designH_ = false;
  applyGeometry();
}

void Form::applyGeometry() {
  if (state_ != WindowState::Normal) return;  // kept for when the form is restored
  const int w = expectedWidthPx();
  const int h = expectedHeightPx();
  // Keeps resizeEvent from taking the size set here for one chosen by the user.
  applying_ = true;
  move(px(left_), px(top_));
  if (border_ == BorderStyle::Sizable) {
    // Lifts the limits that a fixed border or setFixedSize left behind, which would block the
    // resize.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(w, h);
  } else {
    setFixedSize(w, h);
  }
  applying_ = false;
  // Called here too because no resize event comes when the size is unchanged, for example after
  // only the border style changed.
  layoutClient();
}

void Form::layoutClient() {
  int mb = 0;
  if (menuBar_) {
    mb = menuBar_->heightForWidth(width());
    if (mb <= 0) mb = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), mb);
  }
  client_->setGeometry(0, mb, width(), std::max(0, height() - mb));
}

void Form::applyFlags() {
  Qt::WindowFlags f = Qt::Window;
  if (!taskbar_) f = Qt::Tool;
  if (border_ == BorderStyle::None) {
    f |= Qt::FramelessWindowHint;
  } else {
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (controlBox_) {
      f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (minButton_) f |= Qt::WindowMinimizeButtonHint;
      if (maxButton_ && border_ != BorderStyle::FixedDialog) f |= Qt::WindowMaximizeButtonHint;
    }
  }
  if (topmost_) f |= Qt::WindowStaysOnTopHint;
  // Setting flags hides the window, so an unchanged set is skipped to avoid needless flicker.
  if (f == windowFlags()) return;
  const bool wasVisible = isVisible();
  // Tells event() that the coming hide is part of the change; otherwise it would end a modal
  // showing.
  reflagging_ = true;
  setWindowFlags(f);  // hides the window
  if (wasVisible) show();
  reflagging_ = false;
}

void Form::setWindowStateV(WindowState s) {
  // Set first, so that the resize and state events caused below already see the new state and
  // leave the stored normal size alone.
  state_ = s;
  switch (s) {
    case WindowState::Normal:
      setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
      applyGeometry();
      break;
    case WindowState::Minimized:
      setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
      break;
    case WindowState::Maximized: {
      // A fixed border would refuse the bigger size.
      setMinimumSize(0, 0);
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
      // Without a window manager nobody enlarges the window: give it the work area.
      if (isVisible() && QGuiApplication::platformName() != QLatin1String("offscreen")) break;
      // The twips members are not changed here, so returning to Normal brings back the earlier
      // place and size.
      if (QScreen* sc = screen()) {
        applying_ = true;
        setGeometry(sc->availableGeometry());
        applying_ = false;
        layoutClient();
      }
      break;
    }
  }
}

WindowState Form::windowStateV() const { return state_; }

MenuEntry* Form::addMenu(const QString& name, int index, const QString& caption) {
  if (!menuBar_) {
    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    // A child added to a window that is already visible stays hidden until it is shown.
    menuBar_->show();
  }
  QAction* a = menuBar_->addAction(caption);
  auto* e = new MenuEntry(this, a, nullptr, index, name);
  // A repeated index replaces the earlier entry in the lookup, though its menu item remains.
  entries_[index] = e;
  // With a design height of 200 pixels and a bar of 20, the window grows to 220. With an outer
  // height the window stays and the client area shrinks.
  if (designH_)
    applyGeometry();  // the design's client area lies below the menu bar
  else
    layoutClient();
  return e;
}

MenuEntry* Form::addEntry(MenuEntry* menu, const QString& name, int index,
                          const QString& caption) {
  if (!menu->menu_) {
    // The first entry turns the clickable menu-bar item into a drop-down menu.
    auto* m = new QMenu(menu->caption(), this);
    // From now on trigger() does nothing for this item, since it opens a menu instead of being
    // chosen.
    menu->action_->setMenu(m);
    menu->menu_ = m;
  }
  QAction* a = menu->menu_->addAction(caption);
  auto* e = new MenuEntry(this, a, nullptr, index, name);
  e->owner_ = menu;
  entries_[index] = e;
  return e;
}

void Form::addSeparator(MenuEntry* menu) {
  if (menu->menu_) menu->menu_->addSeparator();
}

MenuEntry* Form::menuEntry(int index) const {
  auto it = entries_.find(index);
  return it == entries_.end() ? nullptr : it->second;
}

void Form::setCloseCommandEnabled(bool on) { closeEnabled_ = on; }

void Form::setTopmost(bool on) {
  topmost_ = on;
  applyFlags();
}

bool Form::topmost() const { return topmost_; }

void Form::setBusyPointer(bool busy) {
  busy_ = busy;
  if (busy)
    setCursor(Qt::WaitCursor);
  else
    unsetCursor();
}

void Form::becomeActive() {
  if (g_activeForm == this) return;
  // Recorded before the signal, so a slot that shows another form finds the record up to date and
  // can replace it.
  g_activeForm = this;
  emit Activate();
}

void Form::Show() {
  if (unloaded_) return;
  switch (state_) {
    case WindowState::Normal:
      show();
      break;
    case WindowState::Minimized:
      showMinimized();
      break;
    case WindowState::Maximized:
      // Applied again before show(), because a window still hidden is given the work area there.
      setWindowStateV(WindowState::Maximized);
      show();
      break;
  }
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
  activateWindow();
  // If A and then B are shown, the window system's activation of A arrives when B is already
  // recorded. Without this flag A would fire Activate a second time and take the record back.
  if (g_activeForm != this) activationEcho_ = true;
  becomeActive();
}

void Form::ShowModal() {
  if (unloaded_) return;
  if (modalLoop_) return;  // already showing modally
  const bool wasVisible = isVisible();
  if (wasVisible) hide();  // modality applies when the window is shown
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  modalLoop_ = &loop;
  // Slots run during Show or the loop may destroy the form, so members are touched again only if
  // this pointer still holds.
  QPointer<Form> self(this);
  Show();
  // A slot of Activate may already have hidden or unloaded the form. A quit sent before exec has
  // no effect, so entering the loop then would wait with no window to close.
  if (self && isVisible() && !unloaded_) loop.exec(QEventLoop::DialogExec);
  if (!self) return;
  // The loop is a local variable, so the pointer must be cleared before this method returns.
  modalLoop_ = nullptr;
  setWindowModality(Qt::NonModal);
  if (deleteAfterModal_) deleteLater();
}

void Form::quitModal() {
  if (modalLoop_) modalLoop_->quit();
}

void Form::Hide() {
  hide();
  // A flag left over from this showing would swallow the next real activation.
  activationEcho_ = false;
  if (g_activeForm == this) g_activeForm = nullptr;
  quitModal();
}

void Form::Refresh() { repaint(); }

void Form::Unload() {
  if (unloaded_) return;
  // Slots still see a loaded form here, so a Lazy holder hands them this one and not a fresh one.
  emit Unloading();
  unloaded_ = true;
  closingByUnload_ = true;
  Hide();
  // The object goes when control is back in the event loop; a modal show still on the stack
  // deletes it when it returns.
  if (modalLoop_)
    deleteAfterModal_ = true;
  else
    deleteLater();
}

void Form::requestClose() {
  // The greyed Close command stops only requests that come this way; Unload called by the program
  // still works.
  if (!closeEnabled_ || unloaded_) return;
  Unload();
}

void Form::closeEvent(QCloseEvent* e) {
  e->ignore();  // the form hides itself through Unload, or stays
  if (closingByUnload_) return;
  requestClose();
}

bool Form::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && !unloaded_) {
    // Forms shown one after the other get their activations from the window system later,
    // in order; each was already announced by its Show.
    if (activationEcho_)
      activationEcho_ = false;
    else
      becomeActive();
  }
  // Ends the modal wait when the window is hidden by some way other than Hide(). A window that is
  // merely minimized still counts as visible and keeps waiting.
  if (e->type() == QEvent::Hide && modalLoop_ && !reflagging_ && !isVisible()) quitModal();
  return QWidget::event(e);
}

void Form::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutClient();
  if (applying_ || state_ != WindowState::Normal) return;
  // A size given by the user or the window manager becomes the form's size.
  const int fw = frameWidth();
  // Only a real difference is written back, so exact twips survive: an outer 4810 gives 312 pixels
  // and stays 4810 while the width is 312. Dragged to 400, it becomes (400 + 8) * 15 = 6120.
  if (width() != expectedWidthPx()) {
    width_ = (width() + 2 * fw) * kTwipsPerPixel;
    designW_ = false;
  }
  if (height() != expectedHeightPx()) {
    height_ = (height() + 2 * fw + captionHeight()) * kTwipsPerPixel;
    designH_ = false;
  }
}

void Form::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange) return;
  const Qt::WindowStates s = windowState();
  // Minimized is tested first because a maximized window that is minimized can carry both flags.
  if (s & Qt::WindowMinimized)
    state_ = WindowState::Minimized;
  else if (s & Qt::WindowMaximized)
    state_ = WindowState::Maximized;
  else if (isVisible())
    state_ = WindowState::Normal;
}

}  // namespace vexa::kit
