// The small window toolkit over Qt Widgets: forms with design geometry in twips, controls
// with the events the program uses, picture boxes that keep their drawing.
//
// Geometry is in twips (15 twips a pixel) and kept exactly as set, so a form or control
// reads back the twips it was given. Setting a control's value from code runs its change
// step only when the value changes, as a user action would.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

class QApplication;
class QEventLoop;
class QMenuBar;
class QMenu;
class QAction;

namespace vexa::kit {

constexpr int kTwipsPerPixel = 15;
inline int px(int twips) { return twips / kTwipsPerPixel; }

// The classic look for the whole program: the "Windows" style and the application font
// Arial 8.25 (a font set on one window does not reach the other top-level windows).
void SetupApplication(QApplication& app);

// A VB colour value &H00BBGGRR& as a QColor.
QColor vbColor(uint32_t bbggrr);
uint32_t toVb(const QColor& c);

// "Arial" at a point size, without antialiasing (crisp and stable for pixel tests); "Arial"
// resolves to Liberation Sans through fontconfig.
QFont arial(double pointSize, bool bold = false, bool italic = false);

// Twips geometry of any control. The values are stored on the widget so that they read back
// exactly; the widget is placed at the pixel equivalents.
void setBoundsTw(QWidget* w, int left, int top, int width, int height);
void setLeftTw(QWidget* w, int left);
void setTopTw(QWidget* w, int top);
void setWidthTw(QWidget* w, int width);
void setHeightTw(QWidget* w, int height);
int leftTw(const QWidget* w);
int topTw(const QWidget* w);
int widthTw(const QWidget* w);
int heightTw(const QWidget* w);
// Colours of any control: the back colour fills its background, the fore colour is its text.
void setBackColor(QWidget* w, QColor c);
void setForeColor(QWidget* w, QColor c);

// Re-places w's children from their twips (after the container's own client origin moved,
// e.g. a picture box's border was switched on or off).
void replaceChildrenTw(QWidget* w);

// ---------------------------------------------------------------------------------------
// Controls. Each is created with its parent (a form's client() or a frame or picture box).

class Label : public QLabel {
  Q_OBJECT
 public:
  explicit Label(QWidget* parent);
  // Always plain text: names read from a disk are never interpreted as rich text.
  void setCaption(const QString& text);
  QString caption() const { return text(); }
  // With automatic size the label fits its text whenever the caption changes.
  void setAutoSize(bool on);
  void setWordWrapOn(bool on);
  void setBackColor(QColor c);
  void setForeColor(QColor c);
  void Refresh();
 signals:
  void Click();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void fit();
  bool autoSize_ = false;
};

class TextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextBox(QWidget* parent);
  void setBackColor(QColor c);
  void setForeColor(QColor c);
  void setTextValue(const QString& t) { setText(t); }
  void Refresh();
 signals:
  void KeyDown(int keyCode);  // Qt key code; letters are their upper-case codes (X is 88)

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

class Button : public QPushButton {
  Q_OBJECT
 public:
  explicit Button(QWidget* parent);
  void setCaption(const QString& t) { setText(t); }
  QString caption() const { return text(); }
  void setDefaultButton(bool on) { setDefault(on); }
 signals:
  void Click();
};

class Frame : public QGroupBox {
  Q_OBJECT
 public:
  explicit Frame(QWidget* parent);
  void setCaption(const QString& t) { setTitle(t); }
  QString caption() const { return title(); }
};

// Option buttons are set and cleared by the program individually: no automatic exclusivity.
class OptionButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit OptionButton(QWidget* parent);
  void setCaption(const QString& t) { setText(t); }
  // Setting a new value runs Click when the button becomes set (not when cleared).
  void setValue(bool on);
  bool value() const { return isChecked(); }
 signals:
  void Click();

 protected:
  // A click on a set button leaves it set (and runs nothing).
  void nextCheckState() override;
};

class CheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit CheckBox(QWidget* parent);
  void setCaption(const QString& t) { setText(t); }
  // 0 unticked, 1 ticked; a change from code runs Click as a user's change would.
  void setValue(int v);
  int value() const { return isChecked() ? 1 : 0; }
 signals:
  void Click();
};

class VScrollBar : public QScrollBar {
  Q_OBJECT
 public:
  explicit VScrollBar(QWidget* parent);
  void setMin(int v) { setMinimum(v); }
  void setMax(int v) { setMaximum(v); }
  int min() const { return minimum(); }
  int max() const { return maximum(); }
  // Runs Change only when the value changes (from code as from the user).
  void setValueV(int v) { setValue(v); }
 signals:
  void Change();
  void Scroll();  // while the thumb is dragged
};

class Timer : public QObject {
  Q_OBJECT
 public:
  explicit Timer(QObject* parent);
  void setInterval(int ms);
  int interval() const;
  void setEnabled(bool on);
  bool enabled() const;
 signals:
  void Tick();

 private:
  QTimer timer_;
  bool enabled_ = true;
};

class Image : public QLabel {
  Q_OBJECT
 public:
  explicit Image(QWidget* parent);
  void setPicture(const QImage& img);
  QImage picture() const { return picture_; }
 signals:
  void Click();

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QImage picture_;
};

// A picture box backed by an image it keeps: what is drawn stays until cleared, and its
// pixels are readable in tests. Coordinates are pixels.
class PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent);
  void setBackColor(QColor c);
  // Without a colour of its own the box uses the system's button face colour.
  QColor backColor() const;
  void setForeColor(QColor c) { fore_ = c; }
  QColor foreColor() const { return fore_; }
  void setFontV(const QFont& f);
  QFont fontV() const { return font_; }
  void setBorder(bool on);  // a fixed single (sunken) border; the drawing area lies inside it
  bool border() const { return border_; }

  // Clears the kept drawing to the back colour.
  void Cls();
  // Prints text with its top left at pixel (x, y), in the box's font and fore colour.
  void Print(int x, int y, const QString& text);
  // Paints src's kept drawing with its top left at pixel (x, y).
  void PaintPicture(const PictureBox& src, int x, int y);
  void PaintImage(const QImage& img, int x, int y);
  // The kept drawing; setPicture replaces it (a design picture).
  const QImage& picture() const;
  void setPicture(const QImage& img);
  // A synchronous repaint (not a return to the event loop).
  void Refresh();
  // The drawing area's size in pixels.
  QSize areaSize() const;
  // Width of the border around the drawing area, in pixels (0 without border).
  int borderWidth() const { return border_ ? 2 : 0; }

 signals:
  void MouseMove(int x, int y);
  void MouseDown(int x, int y);
  void Click();
  void DblClick();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void ensureSize();
  QPoint toArea(const QPointF& widgetPos) const;
  QImage image_;
  QImage design_;  // the design picture, under what is drawn; Cls goes back to it
  QColor back_;  // invalid: the button face colour of the palette
  QColor fore_{Qt::black};
  QFont font_;
  bool border_ = true;
  bool afterDblClick_ = false;
};

// ---------------------------------------------------------------------------------------
// Menus with numbered entries (control arrays with indexes).

class MenuEntry : public QObject {
  Q_OBJECT
 public:
  MenuEntry(QObject* parent, QAction* action, QMenu* menu, int index, const QString& name);
  int index() const { return index_; }
  QString name() const { return name_; }
  QString caption() const;
  void setEnabled(bool on);
  bool enabled() const;
  void setChecked(bool on);
  bool checked() const;
  void setVisible(bool on);
  QAction* action() const { return action_; }
  QMenu* menu() const { return menu_; }  // set for a top-level menu that has entries
  // Runs the entry as a user's choice would (for tests and keyboard-less use).
  void trigger();
 signals:
  void Click();

 private:
  friend class Form;
  void onTriggered();
  QAction* action_;
  bool checked_ = false;
  QMenu* menu_;
  MenuEntry* owner_ = nullptr;  // the top-level menu of an entry
  int index_;
  QString name_;
};

// ---------------------------------------------------------------------------------------
// Forms.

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
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void applyGeometry();
  void layoutClient();
  int frameWidth() const;
  int menuBarHeight() const;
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
  QEventLoop* modalLoop_ = nullptr;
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

// Processes pending window events once (the demonstrations' waits loop on this).
void DoEvents();

}  // namespace vexa::kit
