#include "tour/tour.h"

#include <array>

#include "forms/frmAuto.h"
#include "forms/frmInt.h"
#include "forms/frmMain.h"
#include "forms/frmTour.h"
#include "forms/frmTourMess.h"
#include "fs/dirmodel.h"
#include "kit/responsive.h"
#include "shell/main_window.h"
#include "shell/windows.h"
#include "tour/demos.h"
#include "tour/pages.h"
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

// The markers that point at the main window's controls, and the tour window's own.
void placeMarkers(shell::Windows& w, forms::frmTour& t, int page) {
  auto main = [&w]() -> forms::frmMain& { return w.main.get(); };
  switch (page) {
    case 1:
      kit::setTopTw(main().Image1, 60);
      kit::setLeftTw(main().Image1, 420);
      main().Image1->show();
      break;
    case 3:
      kit::setTopTw(main().Image1, 60);
      kit::setLeftTw(main().Image1, 1380);
      main().Image1->show();
      break;
    case 4:
      main().Image1->hide();
      kit::setLeftTw(main().Image2, 6660);
      main().Image2->show();
      break;
    case 7:
      main().Image2->hide();
      t.Image1->show();
      t.Label1->show();
      break;
    case 8:
      t.Image1->hide();
      t.Label1->hide();
      kit::setLeftTw(main().Image2, 8340);
      main().Image2->show();
      break;
    case 9:
      main().Image2->hide();
      break;
    default:
      break;
  }
}

std::vector<PageLine> linesOf(shell::Windows& w, int page) {
  if (page != 11) return pageLines(page);
  std::vector<int> sizes;
  const auto& drives = w.p.disk.PhysicalDrives;
  for (int i = 0; i < w.p.disk.DriveCount && size_t(i) < drives.size(); ++i)
    sizes.push_back(drives[size_t(i)].SizeMB);
  return closingPageLines(w.p.MajorVersion, sizes);
}

}  // namespace

void SetDemonstrationMarks(shell::Windows& w) {
  Program& p = w.p;
  p.State.SelectedPartition = 0;
  fs::LoadSelectedPartition(p);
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
  if (d.caption) f.setCaption(QString::fromUtf8(d.caption));
  for (const PageLine& l : linesOf(w, page))
    f.Picture1->Print(l.x, l.y, views::ProgramText(l.text));
  f.Picture1->Refresh();
  placeMarkers(w, f, page);
  if (page == 7) {
    f.Refresh();
    SetDemonstrationMarks(w);
  } else if (page == 8) {
    fs::LoadSelectedPartition(w.p);
    views::DrawPanes(w.p, w.main.get());
  }
}

void NextPage(shell::Windows& w) {
  Program& p = w.p;
  // The welcome page is shown modally by start-up: closing it lets start-up go on.
  if (p.TourPage == 0) w.tour.unload();
  if (p.TourPage == 6) RunAutomaticBackupDemo(w);
  if (w.ended()) return;
  if (p.TourPage < kPageCount - 1) ++p.TourPage;
  // After the welcome page this prepares a new, hidden window that start-up shows last.
  ShowTourPage(w);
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
  QObject::connect(&f, &kit::Form::Activate, &f, [&w] { ShowTourPage(w); });
  QObject::connect(f.Command1, &kit::Button::Click, &f, [&w] { NextPage(w); });
  QObject::connect(f.Command3, &kit::Button::Click, &f, [&w] { ExitTour(w); });
}

void HandOff(shell::Windows& w, QWidget* marker, const std::function<bool()>& body, int nextPage,
             const std::function<void()>& after) {
  if (marker) marker->hide();
  w.tour.unload();
  if (auto* m = w.main.peek()) m->Refresh();
  // What the tour window covered is drawn again before the demonstration holds the thread.
  kit::PaintShownWindows();
  const bool goOn = body ? body() : true;
  if (w.ended()) return;
  kit::EndOperationEvents();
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
  // On the screen, drawn, before the files backup holds the thread for its whole search.
  kit::PaintShownWindows();
  m.Refresh();
}

}  // namespace

void ConnectHandOffs(shell::Windows& w, forms::frmMain& f) {
  Program& p = w.p;
  QObject::connect(f.Command1, &kit::Button::Click, &f, [&w, &p, &f] {
    if (p.TourPage != 1) return;
    HandOff(
        w, f.Image1,
        [&w, &p] {
          p.fs.OperationModeFlag = false;
          RunBackupDemo(w);
          return true;
        },
        2,
        [&w, &p] {
          fs::LoadSelectedPartition(p);
          views::DrawPanes(p, w.main.get());
        });
  });
  QObject::connect(f.Command2, &kit::Button::Click, &f, [&w, &p, &f] {
    if (p.TourPage != 3) return;
    HandOff(
        w, f.Image1,
        [&w, &p] {
          p.fs.OperationModeFlag = true;
          // No or Abort on the confirmation keeps the tour at this page.
          return RunRestoreDemo(w);
        },
        4);
  });
  QObject::connect(f.Command7, &kit::Button::Click, &f, [&w, &p, &f] {
    if (p.TourPage != 4) return;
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
        5);
  });
  QObject::connect(f.AUTOMATIC_SELECT, &kit::MenuEntry::Click, &f, [&w, &p] {
    if (p.TourPage != 5) return;
    HandOff(
        w, nullptr,
        [&w, &p] {
          // Included in the automatic backup, and nothing else.
          for (auto& b : p.Backups) b.Marks = kMarkAutomatic;
          w.automatic->ShowModal();
          return true;
        },
        6);
  });
  QObject::connect(f.INTEGRITY_MENU, &kit::MenuEntry::Click, &f, [&w, &p] {
    if (p.TourPage != 9) return;
    HandOff(
        w, nullptr,
        [&w] {
          w.integrity->ShowModal();
          return true;
        },
        10);
  });
}

}  // namespace vexa::tour
