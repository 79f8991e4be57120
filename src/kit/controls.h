// The plain controls, with the events the program uses. Each is created with its parent (a
// form's client() or a frame or picture box).
//
// Setting a control's value from code runs its change step only when the value changes, as a
// user action would.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QString>
#include <QTimer>
#include <vector>

namespace vexa::kit {

class Label : public QLabel {
  Q_OBJECT
 public:
  explicit Label(QWidget* parent);
  ~Label() override;
  // Always plain text: names read from a disk are never interpreted as rich text.
  void setCaption(const QString& text);
  QString caption() const { return text(); }
  // With automatic size the label fits its text whenever the caption changes.
  void setAutoSize(bool on);
  void setWordWrapOn(bool on);
  void setBackColor(QColor c);
  void setForeColor(QColor c);
  void Refresh();

  // A value label beside its caption (a label of the same container on its left): wherever
  // the caption's text would come closer to this label than one blank of the caption's font,
  // this label is shown one blank behind the text instead. It holds whenever either caption or
  // place changes; the twips stay as the program set them, only the shown place moves.
  void keepClearOf(Label* caption);
  // The pixel left at which the label is shown when its twips say `left`.
  int clearLeft(int left) const;
  // Where the caption's text ends, in the container's pixels.
  int textRight() const;
  // Shows the labels that keep clear of this one at their places again (this one moved, or
  // its text or font changed).
  void placeFollowers();
  // The control (a box, a spin bar) that this label names for assistive technology: it
  // takes the label's text, without the design's blanks, whenever the caption changes.
  void names(QWidget* control);
  // A caption as a name: without the blanks around it and a closing colon.
  static QString nameFrom(const QString& caption);
  // A label that an operation rewrites many times a second (a count, a percentage) tells
  // assistive technology its text at most once every `ms`: a new text at once when the last
  // was told that long ago, otherwise the text it shows when the time is up. 0: every new text
  // at once, as a plain label.
  void setTellInterval(int ms);
  // What assistive technology was last told.
  QString toldText() const { return told_; }

 signals:
  void Click();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void fit();
  void tellText();
  int tellMs_ = 0;
  QString told_;
  QElapsedTimer sinceTold_;
  QTimer tellTimer_;
  std::vector<QPointer<QWidget>> named_;
  bool autoSize_ = false;
  QPointer<Label> caption_;
  std::vector<QPointer<Label>> followers_;
  bool placingFollowers_ = false;
};

class TextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextBox(QWidget* parent);
  void setBackColor(QColor c);
  void setForeColor(QColor c);
  // Only a new text is set: a clock that writes the same text every second tells assistive
  // technology nothing.
  void setTextValue(const QString& t) {
    if (t != text()) setText(t);
  }
  void Refresh();
  // Typed characters other than digits are refused (editing and moving keys still act).
  void setDigitsOnly(bool on) { digitsOnly_ = on; }
  bool digitsOnly() const { return digitsOnly_; }
 signals:
  void KeyDown(int keyCode);  // Qt key code; letters are their upper-case codes (X is 88)

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool digitsOnly_ = false;
};

class Button : public QPushButton {
  Q_OBJECT
 public:
  explicit Button(QWidget* parent);
  // The caption is also the name assistive technology reads (without the design's blanks).
  void setCaption(const QString& t) {
    setText(t);
    setAccessibleName(t.trimmed());
  }
  QString caption() const { return text(); }
  void setDefaultButton(bool on) { setDefault(on); }
  // Escape presses the form's cancel button, from any of its controls.
  void setCancelButton(bool on) { cancel_ = on; }
  bool isCancel() const { return cancel_; }
 signals:
  void Click();

 protected:
  // Enter presses the focused button, as on the classic desktop (Qt leaves it to dialogs).
  void keyPressEvent(QKeyEvent* e) override;
  // The default button is drawn inside a one-pixel dark outline, as a classic dialog's is.
  void paintEvent(QPaintEvent* e) override;

 private:
  bool cancel_ = false;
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
  // The arrow keys move to the group's previous or next option button and set it.
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;

 private:
  // The option buttons of a group (the buttons of one parent) are one tab stop: the set one,
  // or the first when none is set.
  void regroup();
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

 protected:
  // A bar too short for a thumb is a spin control: its two arrow buttons fill it, each with
  // its arrow drawn whole (the style would shrink them to a few pixels).
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool isSpin() const { return height() < 3 * width(); }
  int pressedHalf_ = 0;  // 1 the upper arrow, 2 the lower, while the mouse holds it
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

}  // namespace vexa::kit
