// Forms: top-level windows with design geometry in twips, their showing, hiding and
// unloading, and the holder that loads a form afresh after it unloaded.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <utility>

#include "kit/geometry.h"

class QEventLoop;
class QMenuBar;

namespace vexa::kit {

class MenuEntry;
class OwnFrame;

enum class BorderStyle { None, FixedSingle, Sizable, FixedDialog };
enum class WindowState { Normal, Minimized, Maximized };

// A top-level window. Its design place and size are in twips and are the outer window's;
// controls are placed in client() in twips relative to the client area. The client area is
// the outer size less a classic frame (4 px each side) and caption (19 px), and less the menu
// bar when the form has menus.
class Form : public QWidget {
  Q_OBJECT
 public:
  explicit Form(QWidget* parent = nullptr);
  ~Form() override;

  QWidget* client() const { return client_; }

  void setCaption(const QString& c);
  QString caption() const;
  void setBorderStyle(BorderStyle b);
  BorderStyle borderStyle() const { return border_; }
  void setControlBox(bool on);
  void setMinButton(bool on);
  void setMaxButton(bool on);
  void setShowInTaskbar(bool on);
  void setBackColor(QColor c);
  QColor backColor() const;

  // Outer geometry in twips.
  void setBoundsTw(int left, int top, int width, int height);
  // The design place and size, as a form design stores them: the size is the client area's
  // (below the menu bar). A later setWidthTw/setHeightTw/setBoundsTw gives the outer size
  // again, as the program's layout steps do.
  void setDesignBoundsTw(int left, int top, int width, int height);
  void setLeftTw(int v);
  void setTopTw(int v);
  void setWidthTw(int v);
  // The width as a design gives it: the client area's.
  void setDesignWidthTw(int v);
  void setHeightTw(int v);
  int leftTw() const { return left_; }
  int topTw() const { return top_; }
  int widthTw() const { return width_; }
  int heightTw() const { return height_; }
  // The controls' twips functions, so that a form's own code can call them unqualified (the
  // members above would hide the namespace's functions).
  static void setBoundsTw(QWidget* w, int left, int top, int width, int height) {
    kit::setBoundsTw(w, left, top, width, height);
  }
  static void setLeftTw(QWidget* w, int v) { kit::setLeftTw(w, v); }
  static void setTopTw(QWidget* w, int v) { kit::setTopTw(w, v); }
  static void setWidthTw(QWidget* w, int v) { kit::setWidthTw(w, v); }
  static void setHeightTw(QWidget* w, int v) { kit::setHeightTw(w, v); }
  static int leftTw(const QWidget* w) { return kit::leftTw(w); }
  static int topTw(const QWidget* w) { return kit::topTw(w); }
  static int widthTw(const QWidget* w) { return kit::widthTw(w); }
  static int heightTw(const QWidget* w) { return kit::heightTw(w); }

  void setWindowStateV(WindowState s);
  WindowState windowStateV() const;

  // Menus: a top-level menu, then its entries.
  MenuEntry* addMenu(const QString& name, int index, const QString& caption);
  MenuEntry* addEntry(MenuEntry* menu, const QString& name, int index, const QString& caption);
  void addSeparator(MenuEntry* menu);
  MenuEntry* menuEntry(int index) const;
  QMenuBar* menuBar() const { return menuBar_; }

  // The Close command of the window menu (position 6). Greyed, close requests are ignored.
  void setCloseCommandEnabled(bool on);
  bool closeCommandEnabled() const { return closeEnabled_; }
  void setTopmost(bool on);
  bool topmost() const;
  void setBusyPointer(bool busy);
  bool busyPointer() const { return busy_; }

  // Shows the form (not modal); fires Activate.
  void Show();
  // Shows the form application-modal and returns when it unloads.
  void ShowModal();
  bool isModalShowing() const { return modalLoop_ != nullptr; }
  // A dialog to assistive technology: shown modally, or a window without a minimise button
  // that has a control box (a message, a dialog box).
  bool isDialogLike() const {
    return isModalShowing() || (controlBox_ && (!minButton_ || border_ == BorderStyle::FixedDialog));
  }
  void Hide();
  // A synchronous repaint of the form and its controls.
  void Refresh();
  // Fires Unloading, closes the window and destroys the form (deferred to the event loop);
  // a lazy holder then creates a fresh form on next use.
  void Unload();
  bool unloaded() const { return unloaded_; }

  // A close request as the user's Close command would make it: ignored when greyed.
  void requestClose();

 signals:
  void Activate();
  void Unloading();

 protected:
  void closeEvent(QCloseEvent* e) override;
  // Enter that no control took presses the form's default button, and Escape its cancel
  // button, from any of its controls; Enter and Escape in a window without a button are its
  // Close command.
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // Whether a shown, enabled button or another control that takes the keyboard is on it.
  bool hasKeyboardControl() const;
  // design: width and height are the design's client size, not the outer size.
  void setBounds(int left, int top, int width, int height, bool design);
  void applyGeometry();
  void awaitFrame();
  void layoutClient();
  int frameWidth() const;
  // The menu bar's height when it is forWidth pixels wide (0 without menus).
  int menuBarHeight(int forWidth) const;
  int expectedWidthPx() const;
  int expectedHeightPx() const;
  int captionHeight() const;
  void becomeActive();
  void quitModal();
  bool applying_ = false;
  bool reflagging_ = false;  // new window flags hide and show the window again
  // Show fired Activate itself: the window system's activation that follows is its echo.
  bool activationEcho_ = false;
  bool deleteAfterModal_ = false;
  void applyFlags();
  QWidget* client_;
  QMenuBar* menuBar_ = nullptr;
  std::map<int, MenuEntry*> entries_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool designW_ = false, designH_ = false;  // width/height are the design's client size
  BorderStyle border_ = BorderStyle::Sizable;
  bool controlBox_ = true, minButton_ = true, maxButton_ = true, taskbar_ = true;
  bool closeEnabled_ = true;
  bool topmost_ = false;
  bool busy_ = false;
  bool unloaded_ = false;
  bool closingByUnload_ = false;
  WindowState state_ = WindowState::Normal;
  WindowState restoreTo_ = WindowState::Normal;  // the state before the window was minimized
  QEventLoop* modalLoop_ = nullptr;
  QPointer<QWidget> modalOwner_;  // the window a modal showing belongs to
  // Set when the form draws its own frame and caption (no window manager title for it): the
  // window is then the design's outer size and the client area lies inside the frame.
  OwnFrame* ownFrame_ = nullptr;
  void useOwnFrameIfNeeded();
  int ownLeft() const;  // the client area's offset inside the window
  int ownTop() const;
};

// Creates the form on first use and forgets it when it unloads, so a form shown again starts
// from its design values. `onLoad` runs once per creation, after the form's constructor (the
// form's Load event: subsystems connect to the form's signals there).
template <class F>
class Lazy {
 public:
  using LoadFn = std::function<void(F&)>;
  void onLoad(LoadFn fn) { load_ = std::move(fn); }
  F& get() {
    if (!form_ || form_->unloaded()) {
      form_ = new F();
      if (load_) load_(*form_);
    }
    return *form_;
  }
  F* operator->() { return &get(); }
  bool loaded() const { return form_ && !form_->unloaded(); }
  F* peek() const { return loaded() ? form_.data() : nullptr; }
  void unload() {
    if (loaded()) form_->Unload();
  }

 private:
  QPointer<F> form_;
  LoadFn load_;
};

}  // namespace vexa::kit
