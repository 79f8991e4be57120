/*
 * Describes the toolkit's widgets to screen readers through Qt's accessibility interfaces.
 * InstallAccessibility registers factory(), which Qt calls when it needs an interface for an
 * object and which picks the class to answer for it. Those classes keep almost no state: they ask
 * the widget at each call, so an answer follows the widget's present text, role and visibility.
 * Containers, list boxes and the application each filter or extend their children, and their
 * count, lookup and index methods must agree on one order. TellWindowAnew works together with
 * FormAccessible::state() through the shared pointer `leaving`.
 */
#include "kit/accessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "kit/controls.h"
#include "kit/form.h"
#include "kit/own_frame.h"
#include "kit/picturebox.h"

namespace vexa::kit {

namespace {

// The child widgets a reader is shown: those on screen with their parent, without the
// drawn frame (its caption is the window's name), the menus (they are windows of their own)
// and the bar of a list (its row is one of the list's items).
std::vector<QWidget*> shownChildren(const QWidget* w) {
  std::vector<QWidget*> out;
  for (QObject* o : w->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    // isHidden() is true only for a widget hidden in its own right, so the children of a parent
    // that is not on screen yet are still listed; isVisible() would drop them all.
    if (!c || c->isWindow() || c->isHidden()) continue;
    if (qobject_cast<OwnFrame*>(c) || qobject_cast<QMenu*>(c)) continue;
    if (auto* box = qobject_cast<const PictureBox*>(w); box && box->selectionBar() == c) continue;
    out.push_back(c);
  }
  return out;
}

// A widget whose children are its shown children only.
class Container : public QAccessibleWidget {
 public:
  Container(QWidget* w, QAccessible::Role r, const QString& name = QString())
      : QAccessibleWidget(w, r, name) {}
  // Count, lookup and index each build the list again from the same function, so they agree with
  // each other, but an index holds only until a child is shown or hidden.
  int childCount() const override { return int(shownChildren(widget()).size()); }
  QAccessibleInterface* child(int index) const override {
    const auto kids = shownChildren(widget());
    if (index < 0 || size_t(index) >= kids.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(kids[size_t(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    const auto kids = shownChildren(widget());
    // Compared by widget, not by interface: an interface without an object, such as a list row, is
    // not found here and gives -1.
    for (size_t i = 0; i < kids.size(); ++i)
      if (kids[i] == child->object()) return int(i);
    return -1;
  }
};

// The form told as left a moment ago, while TellWindowAnew says so.
const Form* leaving = nullptr;

// A top-level window: a frame, or a dialog when it has no minimise button (a message, a
// dialog box); named by its caption.
class FormAccessible : public Container {
 public:
  explicit FormAccessible(Form* f) : Container(f, QAccessible::Window) {}
  Form* form() const { return static_cast<Form*>(widget()); }
  QAccessible::Role role() const override {
    // Asked anew at each call, since the role given to the constructor is fixed and can't follow
    // the form.
    return form()->isDialogLike() ? QAccessible::Dialog : QAccessible::Window;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return form()->caption();
    return Container::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = Container::state();
    // A state change event names only the flag that changed; its new value is read from here.
    // While `leaving` points to this form it therefore has to answer "not active", though the
    // window really is.
    s.active = form()->isActiveWindow() && leaving != form();
    s.modal = form()->isModalShowing();
    return s;
  }
};

// A group box, named by its accessible name when one is set and otherwise by its title without
// surrounding blanks.
class FrameAccessible : public Container {
 public:
  explicit FrameAccessible(QGroupBox* g) : Container(g, QAccessible::Grouping) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString own = widget()->accessibleName();
      return own.isEmpty() ? static_cast<QGroupBox*>(widget())->title().trimmed() : own;
    }
    return Container::text(t);
  }
};

// A label; the caption of a value (its buddy) is that value's label.
class LabelAccessible : public QAccessibleWidget {
 public:
  explicit LabelAccessible(Label* l) : QAccessibleWidget(l, QAccessible::StaticText) {}
  Label* label() const { return static_cast<Label*>(widget()); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString own = widget()->accessibleName();
      return own.isEmpty() ? label()->text().trimmed() : own.trimmed();
    }
    return QAccessibleWidget::text(t);
  }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto rels = QAccessibleWidget::relations(match);
    // The flag in a pair says what the other object is to this one: the value is labelled by this
    // label. A label without a buddy, or whose buddy has no interface, adds nothing to what Qt
    // reports.
    if ((match & QAccessible::Labelled) && label()->buddy())
      if (QAccessibleInterface* value = QAccessible::queryAccessibleInterface(label()->buddy()))
        rels.append({value, QAccessible::Labelled});
    return rels;
  }
};

// The text interface's parts that Qt's own line edit lacks or gets wrong: a run of
// attributes is the whole text (a reader that walks the runs would otherwise stop one
// character short), and the rows are the text's own.
QString wholeRun(int length, int* start, int* end) {
  *start = 0;
  *end = length;
  // An empty string reports no attributes for the run.
  return QString();
}

// A text box: an editable (or read-only) text whose text interface a reader reads whole.
class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
 public:
  explicit TextBoxAccessible(TextBox* t) : QAccessibleWidget(t, QAccessible::EditableText) {}
  TextBox* box() const { return static_cast<TextBox*>(widget()); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return box()->text();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (box()->isReadOnly())
      s.readOnly = true;
    else
      s.editable = true;
    s.selectable = true;
    if (box()->hasSelectedText()) s.selected = true;
    return s;
  }
  // The casts matter because the result is an untyped pointer: each base lies at its own address
  // within the object, and a plain `this` would point to the wrong one. The editing interface is
  // withheld while the box is read-only, so a reader is not offered changes.
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface && !box()->isReadOnly())
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // Text.
  void selection(int i, int* start, int* end) const override {
    *start = *end = 0;
    // There is one selection at most, with index 0; any other index gets the empty range 0 to 0.
    if (i != 0 || !box()->hasSelectedText()) return;
    *start = box()->selectionStart();
    *end = *start + int(box()->selectedText().size());
  }
  int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int i) override {
    if (i == 0) box()->deselect();
  }
  void setSelection(int i, int start, int end) override {
    // The reader gives a start and an end, the box takes a start and a length: 2 to 5 becomes 2
    // with length 3.
    if (i == 0) box()->setSelection(start, end - start);
  }
  int cursorPosition() const override { return box()->cursorPosition(); }
  void setCursorPosition(int p) override { box()->setCursorPosition(p); }
  QString text(int start, int end) const override { return box()->text().mid(start, end - start); }
  int characterCount() const override { return int(box()->text().size()); }
  QRect characterRect(int offset) const override {
    // The characters lie left to right from the box's text margin, in its font.
    QStyleOptionFrame o;
    o.initFrom(box());
    const QRect area = box()->style()->subElementRect(QStyle::SE_LineEditContents, &o, box());
    const QFontMetrics fm(box()->font());
    const QString t = box()->text();
    const int x = area.left() + 2 + fm.horizontalAdvance(t.left(offset));
    // The offset just past the last character is valid too, as the caret can stand there; it gets
    // a rectangle one pixel wide.
    const int w = offset < t.size() ? fm.horizontalAdvance(t.mid(offset, 1)) : 1;
    const QRect r(x, area.top() + (area.height() - fm.height()) / 2, w, fm.height());
    return QRect(box()->mapToGlobal(r.topLeft()), r.size());
  }
  int offsetAtPoint(const QPoint& p) const override {
    return box()->cursorPositionAt(box()->mapFromGlobal(p));
  }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    return wholeRun(characterCount(), start, end);
  }

  // Editing.
  void deleteText(int start, int end) override { replaceText(start, end, QString()); }
  void insertText(int offset, const QString& t) override { replaceText(offset, offset, t); }
  // Insertion and deletion come through here as well, with an empty range or an empty text.
  // Replacing 1 to 3 of "hello" with "X" joins "h", "X" and "lo" to "hXlo" and leaves the caret at
  // 2. The caret is set last because its position counts in the new text.
  void replaceText(int start, int end, const QString& t) override {
    const QString old = box()->text();
    box()->setText(old.left(start) + t + old.mid(end));
    box()->setCursorPosition(start + int(t.size()));
  }
};

// Option buttons set and clear each other through the program, not through Qt's exclusive
// groups; to a reader they are radio buttons of the frame they sit in.
class OptionAccessible : public QAccessibleWidget {
 public:
  explicit OptionAccessible(OptionButton* o) : QAccessibleWidget(o, QAccessible::RadioButton) {}
  OptionButton* button() const { return static_cast<OptionButton*>(widget()); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString own = widget()->accessibleName();
      return own.isEmpty() ? button()->text().trimmed() : own;
    }
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = button()->isChecked();
    return s;
  }
  QStringList actionNames() const override {
    // The press comes first in the list, ahead of the actions Qt gives to a widget.
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      // Goes through click() instead of setting the mark, because it is the program that clears
      // the other buttons. A disabled button ignores the press.
      if (button()->isEnabled()) button()->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
};

// One row of a list drawn in a picture box.
class RowAccessible : public QAccessibleInterface {
 public:
  RowAccessible(PictureBox* box, int row) : box_(box), row_(row) {}
  // A row stays registered when its list gets shorter, so its number can lie past the end; it then
  // counts as invalid until the list is long enough again.
  bool isValid() const override { return box_ && row_ < box_->listRows(); }
  // A row is only drawn and has no widget of its own, hence no object; its window, parent and
  // place all come from the box.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return box_ ? box_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return box_ ? QAccessible::queryAccessibleInterface(box_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (!box_) return QString();
    // What the row's pictures say: a folder, a mark.
    if (t == QAccessible::Description) return box_->rowDescription(row_);
    if (t != QAccessible::Name) return QString();
    const QString s = box_->rowText(row_);
    // A side without the entry shows a blank row: a reader says so.
    return s.isEmpty() ? QStringLiteral("(blank)") : s;
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!box_) return QRect();
    const int rowH = box_->rowHeight();
    // Rows lie one below the other inside the border: with a border of 1 and rows 16 high, row 3
    // starts at 1 + 3 * 16 = 49 from the top of the box.
    const QPoint tl = box_->mapToGlobal(QPoint(box_->borderWidth(), box_->borderWidth() + row_ * rowH));
    return QRect(tl, QSize(box_->areaSize().width(), rowH));
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!box_) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.selected = box_->selectedRow() == row_;
    // The keyboard focus is on the box itself; the selected row stands for it, in line with
    // BoxAccessible::focusChild().
    s.focused = s.selected && box_->hasFocus();
    s.invisible = !box_->isVisible();
    return s;
  }

 private:
  // Becomes null when the box is destroyed, so a row that outlives it can still answer; methods
  // that use the box test this first.
  QPointer<PictureBox> box_;
  int row_;
};

// One class for the four uses of a picture box. The box's role at the time of the call decides
// what it tells: only a text offers the text interface, only a progress bar the value interface,
// and only a list has rows as children.
class BoxAccessible : public Container,
                      public QAccessibleTextInterface,
                      public QAccessibleValueInterface {
 public:
  explicit BoxAccessible(PictureBox* b) : Container(b, QAccessible::Graphic) {}
  ~BoxAccessible() override {
    // The rows were handed to Qt's registry and belong to no object whose end would remove them,
    // so they are deleted here by id.
    for (QAccessible::Id id : rowIds_) QAccessible::deleteAccessibleInterface(id);
  }
  PictureBox* box() const { return static_cast<PictureBox*>(widget()); }

  QAccessible::Role role() const override {
    switch (box()->boxRole()) {
      case BoxRole::Text: return QAccessible::EditableText;
      case BoxRole::List: return QAccessible::List;
      case BoxRole::Progress: return QAccessible::ProgressBar;
      case BoxRole::Graphic: break;
    }
    return QAccessible::Graphic;
  }
  QAccessible::State state() const override {
    QAccessible::State s = Container::state();
    if (box()->boxRole() == BoxRole::Text) {
      s.readOnly = true;
      s.multiLine = true;
    }
    return s;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value && box()->boxRole() == BoxRole::Progress)
      return QString::number(box()->toldProgressValue()) + QLatin1Char('%');
    return Container::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface && box()->boxRole() == BoxRole::Text)
      return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::ValueInterface && box()->boxRole() == BoxRole::Progress)
      return static_cast<QAccessibleValueInterface*>(this);
    return Container::interface_cast(t);
  }

  // A list's children: its rows, then its own shown controls (a scroll bar).
  int rows() const { return box()->boxRole() == BoxRole::List ? box()->listRows() : 0; }
  // Rows take the first indexes and controls the ones after; child() and indexOfChild() count the
  // same way.
  int childCount() const override { return rows() + Container::childCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0) return nullptr;
    if (index < rows()) {
      // Rows are made when first asked for. The loop also fills the gap before the index, which
      // keeps rowIds_[i] the id of row i: asking for row 4 with rows 0 and 1 registered makes 2, 3
      // and 4.
      while (rowIds_.size() <= size_t(index))
        rowIds_.push_back(QAccessible::registerAccessibleInterface(
            new RowAccessible(box(), int(rowIds_.size()))));
      return QAccessible::accessibleInterface(rowIds_[size_t(index)]);
    }
    // With 10 rows, index 11 is control 1.
    return Container::child(index - rows());
  }
  int indexOfChild(const QAccessibleInterface* c) const override {
    // Only registered rows need a look, since a reader can't hold one that was not made. The
    // second bound leaves out rows past the end of a list that has become shorter.
    for (size_t i = 0; i < rowIds_.size() && int(i) < rows(); ++i)
      if (QAccessible::accessibleInterface(rowIds_[i]) == c) return int(i);
    const int own = Container::indexOfChild(c);
    // A miss has to stay -1; adding the rows to it would name the last row.
    return own < 0 ? -1 : rows() + own;
  }
  QAccessibleInterface* focusChild() const override {
    // Names the selected row as the focus, so that a reader follows the selection although Qt
    // knows only the box as focused.
    if (box()->boxRole() == BoxRole::List && box()->hasFocus() && box()->selectedRow() >= 0)
      return child(box()->selectedRow());
    return Container::focusChild();
  }

  // The text interface over the reading text and its caret; nothing is selectable. A line is
  // a printed row.
  QString all() const { return box()->readingText(); }
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return box()->caret(); }
  void setCursorPosition(int p) override { box()->setCaret(p); }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                       int* end) const override {
    // Only lines are worked out here, because they are the box's printed rows; characters, words
    // and the rest are left to Qt's own search over the text.
    if (type != QAccessible::LineBoundary)
      return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
    return row(offset, start, end);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    if (type != QAccessible::LineBoundary)
      return QAccessibleTextInterface::textBeforeOffset(offset, type, start, end);
    const int first = box()->lineAt(offset).first;
    if (first == 0) {
      *start = *end = 0;
      return QString();
    }
    // The position just before this line's start picks the line above: for a line starting at 20,
    // the one that holds 19.
    return row(first - 1, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    if (type != QAccessible::LineBoundary)
      return QAccessibleTextInterface::textAfterOffset(offset, type, start, end);
    // A line's end is also where the next one starts, so it serves as the offset to look up. After
    // the last line the answer is an empty range at the end of the text.
    const int past = box()->lineAt(offset).second;
    if (past >= characterCount()) {
      *start = *end = characterCount();
      return QString();
    }
    return row(past, start, end);
  }
  // Shared by the three line lookups. The end is exclusive: a line from 20 to 35 has 15
  // characters.
  QString row(int offset, int* start, int* end) const {
    const auto [from, past] = box()->lineAt(offset);
    *start = from;
    *end = past;
    return all().mid(from, past - from);
  }
  QString text(int start, int end) const override {
    const QString a = all();
    start = std::clamp(start, 0, int(a.size()));
    // A negative end means the end of the text, and an end before the start gives an empty string:
    // in 10 characters, 4 to -1 yields the last 6, while 8 to 3 becomes 8 to 8.
    end = end < 0 ? int(a.size()) : std::clamp(end, start, int(a.size()));
    return a.mid(start, end - start);
  }
  int characterCount() const override { return int(all().size()); }
  QRect characterRect(int offset) const override {
    // The box answers in its own coordinates, while a reader works in those of the screen.
    const QRect r = box()->characterRect(offset);
    return QRect(box()->mapToGlobal(r.topLeft()), r.size());
  }
  int offsetAtPoint(const QPoint& p) const override { return box()->offsetAt(box()->mapFromGlobal(p)); }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    return wholeRun(characterCount(), start, end);
  }

  // The value interface of a progress bar.
  void setCurrentValue(const QVariant&) override {}
  // The same number as in text(), there with a percent sign, so both ways of asking agree.
  QVariant currentValue() const override { return box()->toldProgressValue(); }
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  // Ids of the registered rows, indexed by row number. The list grows in child(), which is const,
  // and does not shrink before the destructor; rows() must therefore bound each use of it.
  mutable std::vector<QAccessible::Id> rowIds_;
};

// The program's windows that are shown; a hidden one (a form made ahead of its showing, or
// left hidden by its dialog) is no part of what a reader finds.
class ApplicationAccessible : public QAccessibleApplication {
 public:
  std::vector<QAccessibleInterface*> shown() const {
    std::vector<QAccessibleInterface*> out;
    // The base class must be named here: a plain childCount() or child() would reach the overrides
    // below, which call shown() again without end.
    for (int i = 0; i < QAccessibleApplication::childCount(); ++i) {
      QAccessibleInterface* c = QAccessibleApplication::child(i);
      auto* w = c ? qobject_cast<QWidget*>(c->object()) : nullptr;
      // A child that is no widget can't be tested for visibility and is kept.
      if (c && (!w || w->isVisible())) out.push_back(c);
    }
    return out;
  }
  int childCount() const override { return int(shown().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto kids = shown();
    return index >= 0 && size_t(index) < kids.size() ? kids[size_t(index)] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* c) const override {
    const auto kids = shown();
    const auto at = std::find(kids.begin(), kids.end(), c);
    return at == kids.end() ? -1 : int(at - kids.begin());
  }
};

// Qt tries an object's own class name first and then those of its base classes until an interface
// comes back. A class derived from TextBox is thus served under its base's name, and the casts
// hold because the name belongs to the object's own chain. Null means "not this name" and lets the
// search go on, ending with Qt's own interfaces.
QAccessibleInterface* factory(const QString& className, QObject* o) {
  if (o == qApp && className == QLatin1String("QApplication")) return new ApplicationAccessible;
  if (className == QLatin1String("vexa::kit::TextBox"))
    return new TextBoxAccessible(static_cast<TextBox*>(o));
  if (className == QLatin1String("vexa::kit::PictureBox"))
    return new BoxAccessible(static_cast<PictureBox*>(o));
  if (className == QLatin1String("vexa::kit::Label")) return new LabelAccessible(static_cast<Label*>(o));
  if (className == QLatin1String("vexa::kit::OptionButton"))
    return new OptionAccessible(static_cast<OptionButton*>(o));
  if (className == QLatin1String("vexa::kit::Frame"))
    return new FrameAccessible(static_cast<QGroupBox*>(o));
  if (auto* f = qobject_cast<Form*>(o); f && className == QLatin1String("vexa::kit::Form"))
    return new FormAccessible(f);
  // A form's client area holds its controls; hidden ones are left out there too.
  if (auto* w = qobject_cast<QWidget*>(o);
      w && className == QLatin1String("QWidget") && qobject_cast<Form*>(w->parentWidget()))
    return new Container(w, QAccessible::Client);
  return nullptr;
}

}  // namespace

// Calls after the first do nothing. It should run before a reader first asks about a widget,
// because Qt keeps the interface it has once made for an object.
void InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(factory);
}

// Has a reader announce a window again that is active already, for which Qt itself sends no event.
// Without a form, or with one that is hidden or not active, nothing is told.
void TellWindowAnew(Form* f) {
  if (!f || !f->isVisible() || !f->isActiveWindow()) return;
  // A reader announces a window as it becomes active: this one is told it was left, then
  // came back, and then where its focus is.
  QAccessible::State active;
  active.active = true;
  // Set around the first event only. It must be null again before the second, or the form would
  // still answer that it is not active and its return would go unnoticed.
  leaving = f;
  QAccessibleStateChangeEvent left(f, active);
  QAccessible::updateAccessibility(&left);
  leaving = nullptr;
  QAccessibleStateChangeEvent back(f, active);
  QAccessible::updateAccessibility(&back);
  // Comes last, so that the control is read after its window; a form in which nothing has had the
  // focus sends no such event.
  if (QWidget* focus = f->focusWidget()) {
    QAccessibleEvent fe(focus, QAccessible::Focus);
    QAccessible::updateAccessibility(&fe);
  }
}

}  // namespace vexa::kit
