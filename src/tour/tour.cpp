#include "tour/tour.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "forms/frmAuto.h"
#include "forms/frmInt.h"
#include "forms/frmMain.h"
#include "forms/frmTour.h"
#include "forms/frmTourMess.h"
#include "fs/dirmodel.h"
#include "kit/accessible.h"
#include "shell/main_window.h"
#include "shell/windows.h"
#include "tour/demos.h"
#include "tour/pages.h"
#include "views/loads.h"
#include "views/panes.h"
#include "views/text.h"

namespace vexa::tour {

namespace {

const char kLoadCaption[] = "VexaCopy Backup and Restore Strategy for Windows NT";

void placeWindow(forms::frmTour& f, const LayoutGeometry& g) {
  f.setTopTw(g.top);
  f.setLeftTw(g.left);
  f.setWidthTw(g.width);
  f.setHeightTw(g.height);
  kit::setWidthTw(f.Picture1, g.textWidth);
  kit::setHeightTw(f.Picture1, g.textHeight);
  kit::setTopTw(f.Command1, g.nextTop);
  kit::setLeftTw(f.Command1, g.nextLeft);
  kit::setTopTw(f.Command3, g.exitTop);
}

// The top strips end above the main window's panes, where the design puts them below a classic
// caption. A window manager whose title bar is thinner (one that is not scaled with the
// windows on a high-resolution screen, or none at all) puts the panes higher: the strip moves
// up by as much, as far as the screen's top, so that it covers no row of them.
void keepStripAbovePanes(shell::Windows& w, forms::frmTour& f) {
  forms::frmMain* m = w.main.peek();
  if (!m || !m->isVisible() || !f.isVisible() || !m->Picture1->isVisible()) return;
  const int over = f.frameGeometry().bottom() + 1 - m->Picture1->mapToGlobal(QPoint(0, 0)).y();
  if (over > 0) f.setTopTw(std::max(0, f.topTw() - over * kit::kTwipsPerPixel));
}

// The markers that point at the main window's controls, and the tour window's own.
void placeMarkers(shell::Windows& w, forms::frmTour& t, int page) {
  auto main = [&w]() -> forms::frmMain& { return w.main.get(); };
  switch (page) {
    case TourPage::InitialBackup:
      kit::setTopTw(main().Image1, 60);
      kit::setLeftTw(main().Image1, 420);
      main().Image1->show();
      break;
    case TourPage::Restore:
      kit::setTopTw(main().Image1, 60);
      kit::setLeftTw(main().Image1, 1380);
      main().Image1->show();
      break;
    case TourPage::FilesBackup:
      main().Image1->hide();
      kit::setLeftTw(main().Image2, 6660);
      main().Image2->show();
      break;
    case TourPage::DirectoryPanes:
      main().Image2->hide();
      t.Image1->show();
      t.Label1->show();
      break;
    case TourPage::RestoreFiles:
      t.Image1->hide();
      t.Label1->hide();
      kit::setLeftTw(main().Image2, 8340);
      main().Image2->show();
      break;
    case TourPage::IntegrityCheck:
      main().Image2->hide();
      break;
    default:
      break;
  }
}

std::vector<PageLine> linesOf(shell::Windows& w, int page) {
  if (page != TourPage::Closing) return pageLines(page);
  std::vector<int> sizes;
  const auto& drives = w.p.disk.PhysicalDrives;
  for (int i = 0; i < w.p.disk.DriveCount && size_t(i) < drives.size(); ++i)
    sizes.push_back(drives[size_t(i)].SizeMB);
  return closingPageLines(w.p.MajorVersion, sizes);
}

// The keys of the tour, as F1 shows them (and a reader speaks them).
const char kKeysHelp[] =
    "F6 switches between the tour window and the main window; in the main window the control "
    "the page asks for is focused, or its menu opened.\n"
    "Tab moves between controls. In the page text the arrows, Home and End (with Ctrl: the "
    "whole text's) move through its lines.\n"
    "In the partition list and the directory panes: Up, Down, Page Up, Page Down, Home and End "
    "move the selection, Enter selects the partition or opens the folder, Space toggles the "
    "selection bar as its double-click does, Backspace returns to the root directory.\n"
    "Enter or Escape closes a message without buttons.";

// What a reader is told first of a page: its first sentence, which ends within its first
// paragraph; nothing for a page without text.
QString firstSentence(const QString& text) {
  const QString paragraph = text.section(QLatin1Char('\n'), 0, 0).trimmed();
  static const QRegularExpression end(QStringLiteral("[.!?](\\s|$)"));
  const QRegularExpressionMatch m = end.match(paragraph);
  return m.hasMatch() ? paragraph.left(m.capturedStart() + 1) : paragraph;
}

// Highlights a menu-bar entry that has no menu of its own, with the keyboard in the menu bar,
// so that Enter chooses it as a click would.
void highlightMenuBarEntry(QMenuBar* bar, QAction* a) {
  if (!bar || !a) return;
  bar->setFocus(Qt::MenuBarFocusReason);
  bar->setActiveAction(a);
}

// Runs `then` once `window` is the active window: at once when it is, otherwise a moment
// after its activation (the window manager may hand the keyboard back and forth first), or
// after a second without one. A menu opened while the keyboard is still being handed over
// would have a window activated over it: a reader then announces that window, not the menu.
void whenActive(QWidget* window, std::function<void()> then) {
  static constexpr int kSettleMs = 200;
  if (window->isActiveWindow()) {
    then();
    return;
  }
  class Watch : public QObject {
   public:
    Watch(QWidget* w, std::function<void()> t) : QObject(w), then_(std::move(t)) {
      w->installEventFilter(this);
      QTimer::singleShot(1000, this, [this] { run(); });
    }

   protected:
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::WindowActivate) QTimer::singleShot(kSettleMs, this, [this] { run(); });
      return false;
    }

   private:
    void run() {
      if (std::exchange(done_, true)) return;
      then_();
      deleteLater();
    }
    std::function<void()> then_;
    bool done_ = false;
  };
  new Watch(window, std::move(then));
}

}  // namespace

// The control of the main window that the page points at gets the focus there; a menu
// entry is shown highlighted in its open menu.
void FocusMainWindow(shell::Windows& w) {
  forms::frmMain* m = w.main.peek();
  if (!m || !m->isVisible()) return;
  m->raise();
  m->activateWindow();
  switch (w.p.TourPage) {
    case TourPage::InitialBackup: m->Command1->setFocus(Qt::OtherFocusReason); break;
    case TourPage::Restore: m->Command2->setFocus(Qt::OtherFocusReason); break;
    case TourPage::FilesBackup: m->Command7->setFocus(Qt::OtherFocusReason); break;
    case TourPage::DirectoryPanes: m->Picture1->setFocus(Qt::OtherFocusReason); break;
    case TourPage::RestoreFiles: m->Command8->setFocus(Qt::OtherFocusReason); break;
    case TourPage::AutomaticSelect:
      whenActive(m, [m] {
        m->menuBar()->setActiveAction(m->AUTOMATIC_MENU->action());
        if (QMenu* menu = m->AUTOMATIC_MENU->menu()) menu->setActiveAction(m->AUTOMATIC_SELECT->action());
      });
      break;
    case TourPage::IntegrityCheck:
      whenActive(m, [m] { highlightMenuBarEntry(m->menuBar(), m->INTEGRITY_MENU->action()); });
      break;
    default: break;
  }
}

void FocusTourWindow(shell::Windows& w) {
  forms::frmTour* t = w.tour.peek();
  if (!t || !t->isVisible()) return;
  t->raise();
  t->activateWindow();
  FocusPageButton(*t);
}

void FocusPageButton(forms::frmTour& t) {
  kit::Button* b = t.Command1->isVisibleTo(&t) ? t.Command1 : t.Command3;
  b->setFocus(Qt::OtherFocusReason);
}

namespace {

// The tour's own keys: F6 between the tour window and the main window (or a dialog of it),
// both ways; F1 shows the keys; an arrow on the tour window's buttons goes into the page text
// (it would otherwise move to the next button, Exit Tour, where Enter ends the tour).
class TourKeys : public QObject {
 public:
  TourKeys(shell::Windows& w, forms::frmTour& t) : QObject(&t), w_(w), tour_(&t) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* widget = qobject_cast<QWidget*>(o);
    if (!widget || !qobject_cast<kit::Form*>(widget->window())) return false;
    switch (k->key()) {
      case Qt::Key_F6: return switchWindow(widget);
      case Qt::Key_F1: return showKeys(widget);
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Left:
      case Qt::Key_Right: return intoPageText(widget);
      default: return false;
    }
  }

 private:
  bool switchWindow(QWidget* widget) {
    if (widget->window() == tour_) {
      if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != tour_)
        return false;
      FocusMainWindow(w_);
    } else {
      // A modal dialog keeps the keys to itself; the tour window is not shown meanwhile.
      if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != widget->window())
        return false;
      FocusTourWindow(w_);
    }
    return true;
  }

  // The keys as a tool tip under the focused control: shown, and read by a screen reader,
  // which speaks a tool tip that F1 brings up.
  bool showKeys(QWidget* widget) {
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != widget->window())
      return false;
    QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height())),
                       QString::fromUtf8(kKeysHelp), widget);
    // A reader hears a tool tip as it is shown; the toolkit's tip window does not always say so.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowType() == Qt::ToolTip && top->isVisible()) {
        QAccessibleEvent shown(top, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
      }
    return true;
  }

  bool intoPageText(QWidget* widget) {
    if (!tour_ || (widget != tour_->Command1 && widget != tour_->Command3)) return false;
    tour_->Picture1->setFocus(Qt::OtherFocusReason);
    return true;
  }

  shell::Windows& w_;
  QPointer<forms::frmTour> tour_;
};

}  // namespace

void SetDemonstrationMarks(shell::Windows& w) {
  Program& p = w.p;
  p.State.SelectedPartition = 0;
  views::ReadSelectedPartition(p);
  // System side only, both sides unequal, backup side only: the three looks of a row.
  static constexpr std::array<uint8_t, 3> kMarks = {1, 19, 2};
  DirModel& d = p.fs.dir;
  size_t marked = 0;
  for (int32_t i = 0; i < d.PairCount && marked < kMarks.size(); ++i) {
    EntryPair& pair = d.Pairs[size_t(i)];
    const size_t e = size_t(pair.SystemEntry);
    if (e < d.Entries.size() && (d.Entries[e].Attributes & kAttrFolder)) continue;
    pair.PairFlags = kMarks[marked++];
  }
  views::DrawPanes(p, w.main.get());
}

void ShowTourPage(shell::Windows& w) {
  forms::frmTour& f = w.tour.get();
  const int page = std::clamp<int>(w.p.TourPage, 0, kPageCount - 1);
  const PageDesign& d = pageDesign(page);
  f.Picture1->Cls();
  if (d.next != NextButton::Unchanged) f.Command1->setVisible(d.next == NextButton::Shown);
  placeWindow(f, geometryOf(d.layout, w.p.MajorVersion));
  if (d.layout == Layout::TopWide || d.layout == Layout::TopNarrow) keepStripAbovePanes(w, f);
  if (d.caption) f.setCaption(QString::fromUtf8(d.caption));
  // The closing page is a list and an address: each of its lines is read apart.
  f.Picture1->setLinesApart(page == TourPage::Closing);
  for (const PageLine& l : linesOf(w, page))
    f.Picture1->Print(l.x, l.y, views::ProgramText(l.text));
  f.Picture1->Refresh();
  // A reader announces the window with its description: the page's opening.
  const QString opening = firstSentence(f.Picture1->readingText());
  if (f.accessibleDescription() != opening) f.setAccessibleDescription(opening);
  placeMarkers(w, f, page);
  // A page opens with Next focused where it has one, Exit Tour otherwise.
  if (f.isVisible()) FocusPageButton(f);
  if (page == TourPage::DirectoryPanes) {
    f.Refresh();
    SetDemonstrationMarks(w);
  } else if (page == TourPage::RestoreFiles) {
    views::ReadSelectedPartition(w.p);
    views::DrawPanes(w.p, w.main.get());
  }
}

void NextPage(shell::Windows& w) {
  Program& p = w.p;
  // The welcome page is shown modally by start-up: closing it lets start-up go on.
  if (p.TourPage == TourPage::Welcome) w.tour.unload();
  if (p.TourPage == TourPage::AutomaticDemo) RunAutomaticBackupDemo(w);
  if (w.ended()) return;
  forms::frmTour* before = w.tour.peek();
  if (p.TourPage < kPageCount - 1) ++p.TourPage;
  // After the welcome page this prepares a new, hidden window that start-up shows last.
  ShowTourPage(w);
  // A page that comes in the window that stays is announced as a new window's would be.
  if (before && w.tour.peek() == before) kit::TellWindowAnew(before);
}

void ExitTour(shell::Windows& w) {
  shell::CloseDialogs(w);
  w.main.unload();
  w.End();
}

void ConnectTour(shell::Windows& w, forms::frmTour& f) {
  f.setCaption(kLoadCaption);
  // Stays on top, at the screen's top left until the page places it.
  f.setTopmost(true);
  f.setLeftTw(0);
  f.setTopTw(0);
  new TourKeys(w, f);
  QObject::connect(&f, &kit::Form::Activate, &f, [&w] { ShowTourPage(w); });
  QObject::connect(f.Command1, &kit::Button::Click, &f, [&w] { NextPage(w); });
  QObject::connect(f.Command3, &kit::Button::Click, &f, [&w] { ExitTour(w); });
}

void HandOff(shell::Windows& w, QWidget* marker, const std::function<bool()>& body, int nextPage,
             const std::function<void()>& after) {
  if (marker) marker->hide();
  w.tour.unload();
  if (auto* m = w.main.peek()) m->Refresh();
  const bool goOn = !body || body();
  if (w.ended()) return;
  if (!goOn) {
    w.tour->Show();
    return;
  }
  w.p.TourPage = int16_t(nextPage);
  w.tour->Show();
  if (after) after();
}

namespace {

// The message window of the manual files backup: its caption, place and one line.
void showManualBackupMessage(shell::Windows& w) {
  forms::frmTourMess& m = w.tourMess.get();
  m.setCaption("Manual Backup Demonstration");
  m.setTopTw(2200);
  w.shell.TourMessageState = 0;
  m.Show();
  m.setCloseCommandEnabled(false);
  kit::setHeightTw(m.Picture1, 300);
  m.setHeightTw(825);
  m.Picture1->Cls();
  const QChar letter = QChar(DriveLetter(w.p.State.SelectedPartition));
  m.Picture1->Print(4, 0, QString("Performing a manual files backup of logical drive ") + letter + ":\\");
  m.Refresh();
}

}  // namespace

void ReturnToRoot(shell::Windows& w) {
  if (w.p.TourPage != TourPage::DirectoryPanes) return;
  SetDemonstrationMarks(w);
}

void ConnectHandOffs(shell::Windows& w, forms::frmMain& f) {
  Program& p = w.p;
  for (kit::PictureBox* pane : {f.Picture1, f.Picture2})
    QObject::connect(pane, &kit::PictureBox::KeyDown, &f, [&w](int key) {
      if (key == Qt::Key_Backspace) ReturnToRoot(w);
    });
  QObject::connect(f.Command1, &kit::Button::Click, &f, [&w, &p, &f] {
    if (p.TourPage != TourPage::InitialBackup) return;
    HandOff(
        w, f.Image1,
        [&w, &p] {
          p.fs.OperationModeFlag = false;
          RunBackupDemo(w);
          return true;
        },
        TourPage::BackedUp,
        [&w, &p] {
          views::ReadSelectedPartition(p);
          views::DrawPanes(p, w.main.get());
        });
  });
  QObject::connect(f.Command2, &kit::Button::Click, &f, [&w, &p, &f] {
    if (p.TourPage != TourPage::Restore) return;
    HandOff(
        w, f.Image1,
        [&w, &p] {
          p.fs.OperationModeFlag = true;
          // No or Abort on the confirmation keeps the tour at this page.
          return RunRestoreDemo(w);
        },
        TourPage::FilesBackup);
  });
  QObject::connect(f.Command7, &kit::Button::Click, &f, [&w, &p, &f] {
    if (p.TourPage != TourPage::FilesBackup) return;
    HandOff(
        w, f.Image2,
        [&w, &p] {
          p.State.SelectedPartition = 0;
          showManualBackupMessage(w);
          RunFilesBackupDemo(w);
          // The message window lives only while its demonstration runs.
          w.tourMess.unload();
          return true;
        },
        TourPage::AutomaticSelect);
  });
  QObject::connect(f.AUTOMATIC_SELECT, &kit::MenuEntry::Click, &f, [&w, &p] {
    if (p.TourPage != TourPage::AutomaticSelect) return;
    HandOff(
        w, nullptr,
        [&w, &p] {
          // Included in the automatic backup, and nothing else.
          for (auto& b : p.Backups) b.Marks = kMarkAutomatic;
          w.automatic->ShowModal();
          return true;
        },
        TourPage::AutomaticDemo);
  });
  QObject::connect(f.INTEGRITY_MENU, &kit::MenuEntry::Click, &f, [&w, &p] {
    if (p.TourPage != TourPage::IntegrityCheck) return;
    HandOff(
        w, nullptr,
        [&w] {
          w.integrity->ShowModal();
          return true;
        },
        TourPage::Summary);
  });
}

}  // namespace vexa::tour
