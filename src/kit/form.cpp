#include "kit/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "kit/accessible.h"
#include "kit/controls.h"
#include "kit/desktop_hints.h"
#include "kit/own_frame.h"
#include "kit/picturebox.h"
#include "kit/worker.h"

namespace vexa::kit {

namespace {

// How long a form just shown waits for the window manager's frame before it is placed.
constexpr int kFrameWaitMs = 500;

// Keeps the program's form that was last active. It is a child of the application object, so
// the record lives and ends with the application and every form finds the same one.
class LastActiveForm : public QObject {
 public:
  explicit LastActiveForm(QObject* app) : QObject(app) { setObjectName(kName); }
  static constexpr QLatin1StringView kName{"vexa_kit_last_active_form"};
  QPointer<Form> form;
};

QPointer<Form>& lastActiveForm() {
  QCoreApplication* app = QCoreApplication::instance();
  // The record has no meta-object of its own (qobject_cast would take any QObject): the name
  // finds it and the cast makes sure.
  auto* record = dynamic_cast<LastActiveForm*>(
      app->findChild<QObject*>(LastActiveForm::kName, Qt::FindDirectChildrenOnly));
  if (!record) record = new LastActiveForm(app);
  return record->form;
}

}  // namespace

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  applyFlags();
  InstallAccessibility();
}

Form::~Form() {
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
  client_->setAutoFillBackground(false);
}

QColor Form::backColor() const { return palette().color(QPalette::Window); }

int Form::frameWidth() const { return border_ == BorderStyle::None ? 0 : 4; }
int Form::captionHeight() const { return border_ == BorderStyle::None ? 0 : 19; }

void Form::setBoundsTw(int left, int top, int width, int height) {
  setBounds(left, top, width, height, false);
}
void Form::setDesignBoundsTw(int left, int top, int width, int height) {
  setBounds(left, top, width, height, true);
}
void Form::setBounds(int left, int top, int width, int height, bool design) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  designW_ = designH_ = design;
  applyGeometry();
}
int Form::menuBarHeight(int forWidth) const {
  if (!menuBar_) return 0;
  const int mb = menuBar_->heightForWidth(forWidth);
  return mb > 0 ? mb : menuBar_->sizeHint().height();
}
int Form::ownLeft() const { return ownFrame_ ? ownFrame_->frame() : 0; }
int Form::ownTop() const { return ownFrame_ ? ownFrame_->frame() + ownFrame_->caption() : 0; }
int Form::expectedWidthPx() const {
  const int own = 2 * ownLeft();
  return std::max(1, (designW_ ? px(width_) : px(width_) - 2 * frameWidth()) + own);
}
int Form::expectedHeightPx() const {
  const int own = ownTop() + ownLeft();
  if (designH_) return std::max(1, px(height_) + menuBarHeight(std::max(1, width())) + own);
  return std::max(1, px(height_) - 2 * frameWidth() - captionHeight() + own);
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
  designW_ = false;
  applyGeometry();
}
void Form::setDesignWidthTw(int v) {
  width_ = v;
  designW_ = true;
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
  // A window just shown and placed or sized at once (a dialog's layout on activation): until
  // the window manager has put its frame round it, the toolkit would take the place for the
  // client area's and leave the frame a caption's height too high.
  awaitFrame();
  applying_ = true;
  move(px(left_), px(top_));
  if (border_ == BorderStyle::Sizable) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(w, h);
  } else {
    setFixedSize(w, h);
  }
  applying_ = false;
  layoutClient();
}

void Form::awaitFrame() {
  QWindow* handle = windowHandle();
  if (!handle || !isVisible() || ownFrame_ || border_ == BorderStyle::None || !WindowManagerRuns() ||
      QGuiApplication::platformName() == QLatin1String("offscreen"))
    return;
  AwaitWindowSystem([handle] { return !handle->frameMargins().isNull(); }, kFrameWaitMs);
}

void Form::layoutClient() {
  const int ox = ownLeft(), oy = ownTop();
  const int w = std::max(0, width() - 2 * ox);
  const int mb = menuBarHeight(w);
  if (ownFrame_) {
    ownFrame_->setGeometry(rect());
    ownFrame_->lower();
  }
  if (menuBar_) menuBar_->setGeometry(ox, oy, w, mb);
  client_->setGeometry(ox, oy + mb, w, std::max(0, height() - mb - oy - ox));
}

void Form::useOwnFrameIfNeeded() {
  if (ownFrame_ || controlBox_ || border_ == BorderStyle::None || !WindowManagerRuns()) return;
  ownFrame_ = new OwnFrame(this, frameWidth(), captionHeight());
  ownFrame_->show();
  applyGeometry();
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
  if (f == windowFlags()) return;
  const bool wasVisible = isVisible();
  reflagging_ = true;
  setWindowFlags(f);  // hides the window
  if (wasVisible) show();
  reflagging_ = false;
}

void Form::setWindowStateV(WindowState s) {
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
      // Without a window manager nobody enlarges the window: give it the work area. With
      // one, the window manager fits the window and its frame into the work area.
      if ((isVisible() || WindowManagerRuns()) &&
          QGuiApplication::platformName() != QLatin1String("offscreen"))
        break;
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
  QPointer<Form>& last = lastActiveForm();
  if (last == this) return;
  last = this;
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
      setWindowStateV(WindowState::Maximized);
      show();
      break;
  }
  if (modalLoop_) SetWindowOwner(this, modalOwner_);
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
  activateWindow();
  if (lastActiveForm() != this) activationEcho_ = true;
  becomeActive();
  // A window with nothing to press takes the focus itself, so that its appearance is
  // announced and Enter or Escape reaches it.
  if (!unloaded_ && isVisible() && !hasKeyboardControl()) {
    // Its text, where it has one, so that a reader reads the message at once.
    for (PictureBox* b : findChildren<PictureBox*>())
      if (b->boxRole() == BoxRole::Text && b->isVisibleTo(this)) {
        b->setFocus(Qt::ActiveWindowFocusReason);
        return;
      }
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::ActiveWindowFocusReason);
  }
}

bool Form::hasKeyboardControl() const {
  for (QWidget* w : findChildren<QWidget*>()) {
    if (w->window() != this || !w->isVisibleTo(this) || !w->isEnabled()) continue;
    if (qobject_cast<QAbstractButton*>(w)) return true;
    // A text to be read takes no keys of its own.
    if (auto* b = qobject_cast<PictureBox*>(w); b && b->boxRole() == BoxRole::Text) continue;
    if ((w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QMenuBar*>(w)) return true;
  }
  return false;
}

void Form::ShowModal() {
  if (unloaded_) return;
  if (modalLoop_) return;  // already showing modally
  const bool wasVisible = isVisible();
  if (wasVisible) hide();  // modality applies when the window is shown
  setWindowModality(Qt::ApplicationModal);
  // The owner the window manager keeps the dialog above: the form that was active, else
  // another of the program's windows that is up.
  modalOwner_ = lastActiveForm().data();
  if (!modalOwner_ || !modalOwner_->isVisible() || modalOwner_ == this) {
    modalOwner_ = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t != this && t->isVisible() && qobject_cast<Form*>(t)) {
        modalOwner_ = t;
        break;
      }
  }
  QEventLoop loop;
  modalLoop_ = &loop;
  QPointer<Form> self(this);
  Show();
  if (self && isVisible() && !unloaded_) loop.exec(QEventLoop::DialogExec);
  if (!self) return;
  modalLoop_ = nullptr;
  modalOwner_ = nullptr;
  setWindowModality(Qt::NonModal);
  if (deleteAfterModal_) deleteLater();
}

void Form::quitModal() {
  if (modalLoop_) modalLoop_->quit();
}

void Form::Hide() {
  hide();
  activationEcho_ = false;
  if (QPointer<Form>& last = lastActiveForm(); last == this) last = nullptr;
  quitModal();
}

void Form::Refresh() { repaint(); }

void Form::Unload() {
  if (unloaded_) return;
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
  // Without a control box there is no Close command at all: a window manager that offers
  // one anyway is not obeyed.
  if (!controlBox_ || !closeEnabled_ || unloaded_) return;
  Unload();
}

void Form::closeEvent(QCloseEvent* e) {
  e->ignore();  // the form hides itself through Unload, or stays
  if (closingByUnload_) return;
  requestClose();
}

void Form::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  const bool escape = e->key() == Qt::Key_Escape;
  if ((enter || escape) && !(e->modifiers() & ~Qt::KeypadModifier)) {
    for (Button* b : findChildren<Button*>())
      if ((enter ? b->isDefault() : b->isCancel()) && b->isVisibleTo(this) && b->isEnabled()) {
        e->accept();
        b->click();
        return;
      }
  }
  if ((enter || escape) &&
      (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !hasKeyboardControl()) {
    e->accept();
    requestClose();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool Form::event(QEvent* e) {
  // Sent after the native window is made and before it is mapped: the moment the window
  // manager's hints must be in place.
  // A restore from the taskbar shows the mapped window again (a spontaneous Show): the hints
  // stand as they were given. Written again then, they would race the window manager's own
  // restore, and a maximized window's hints written while it still counts as minimized would
  // take its maximize function away: the window manager un-maximizes such a window.
  if (e->type() == QEvent::Show && isWindow() && !e->spontaneous()) {
    useOwnFrameIfNeeded();
    const bool maximized = state_ == WindowState::Maximized ||
                           (state_ == WindowState::Minimized && restoreTo_ == WindowState::Maximized);
    ApplyDesktopHints(this, HintsFor({border_, controlBox_, minButton_, maxButton_, taskbar_, maximized}));
  }
  if (e->type() == QEvent::WindowActivate && !unloaded_) {
    // Forms shown one after the other get their activations from the window system later,
    // in order; each was already announced by its Show. While the window thread waits for the
    // worker it handles no activation: the form keeps what the disk work shows in it.
    if (activationEcho_)
      activationEcho_ = false;
    else if (!WindowThreadWaits())
      becomeActive();
  }
  if (e->type() == QEvent::Hide && modalLoop_ && !reflagging_ && !isVisible()) quitModal();
  return QWidget::event(e);
}

void Form::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutClient();
  if (applying_ || state_ != WindowState::Normal) return;
  // A size given by the user or the window manager becomes the form's size.
  const int fw = frameWidth();
  if (width() != expectedWidthPx()) {
    width_ = (width() - 2 * ownLeft() + 2 * fw) * kTwipsPerPixel;
    designW_ = false;
  }
  if (height() != expectedHeightPx()) {
    height_ = (height() - ownTop() - ownLeft() + 2 * fw + captionHeight()) * kTwipsPerPixel;
    designH_ = false;
  }
}

void Form::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (ownFrame_ && (e->type() == QEvent::WindowTitleChange || e->type() == QEvent::ActivationChange))
    ownFrame_->update();
  if (e->type() != QEvent::WindowStateChange) return;
  const Qt::WindowStates s = windowState();
  const WindowState before = state_;
  if (s & Qt::WindowMinimized) {
    if (before != WindowState::Minimized) restoreTo_ = before;
    state_ = WindowState::Minimized;
  } else if (s & Qt::WindowMaximized) {
    state_ = WindowState::Maximized;
  } else if (isVisible()) {
    state_ = WindowState::Normal;
  }
}

}  // namespace vexa::kit
