/*
 * Rearranges one main window by showing, hiding and moving the controls of a single form. The full
 * and compact layouts reverse each other: both handle the same group of controls and the same two
 * menus, record the choice in WindowMode and swap the system colours. The operation and directory
 * layouts form a second pair, which leaves WindowMode and the colours alone. The version step sets
 * the row counts, and sizes and places that the four layouts do not set again.
 */
#include "shell/layouts.h"

#include "forms/frmMain.h"
#include "shell/colours.h"
#include "shell/windows.h"
#include "views/selection_list.h"

namespace vexa::shell {

namespace {
void setShown(std::initializer_list<QWidget*> ws, bool on) {
  for (QWidget* x : ws) x->setVisible(on);
}
}  // namespace

void ShowFullLayout(Windows& w) {
  forms::frmMain& f = w.main.get();
  setShown({f.Frame1, f.Command1, f.Command2, f.Command3, f.Command4, f.Command6, f.Back,
            f.Command8, f.Picture1, f.Picture2, f.Scroll},
           true);
  f.CONFIGURE_MENU->setEnabled(true);
  f.SELECT_MENU->setEnabled(true);
  f.setTopTw(0);
  f.setLeftTw(0);
  f.setWidthTw(9615);
  // Versions other than 4 get 405 twips more, to go with the taller panes of ApplyVersionLayout.
  f.setHeightTw(w.p.MajorVersion == 4 ? 6810 : 7215);
  // The compact layout moves these same controls, so their places are written out again here.
  kit::setBoundsTw(f.Filesframe, 120, 780, 9315, 675);
  kit::setTopTw(f.Selectbox, 1020);
  kit::setLeftTw(f.Selectbox, 240);
  kit::setLeftTw(f.Command7, 6180);
  kit::setTopTw(f.Command7, 1020);
  w.p.State.WindowMode = 0;
  ApplyTourColours(w);
  f.Refresh();
}

void ShowCompactLayout(Windows& w) {
  forms::frmMain& f = w.main.get();
  setShown({f.Frame1, f.Command1, f.Command2, f.Command3, f.Command4, f.Command6, f.Command8,
            f.Back, f.Picture1, f.Picture2, f.Scroll},
           false);
  kit::setTopTw(f.Filesframe, 0);
  kit::setHeightTw(f.Filesframe, 1215);
  kit::setWidthTw(f.Filesframe, 5595);
  const bool nt4 = w.p.MajorVersion == 4;
  kit::setLeftTw(f.Command7, nt4 ? 2160 : 2190);
  f.setWidthTw(nt4 ? 5980 : 6160);
  // Centres the 5595-wide frame in the window, less 60 twips: a width of 5980 gives 385 / 2 = 192,
  // then 132. The window's width has to be set before this, and the list's left edge after it,
  // since each is read back.
  kit::setLeftTw(f.Filesframe, (f.widthTw() - 5595) / 2 - 60);
  kit::setTopTw(f.Selectbox, 240);
  kit::setLeftTw(f.Selectbox, kit::leftTw(f.Filesframe) + 120);
  kit::setTopTw(f.Command7, 720);
  f.setHeightTw(2040);
  f.setLeftTw(1845);
  f.setTopTw(2000);
  f.CONFIGURE_MENU->setEnabled(false);
  f.SELECT_MENU->setEnabled(false);
  w.p.State.WindowMode = 2;
  // In the small box the desktop shows the user's own colours.
  RestoreColours(w);
  f.Refresh();
}

void ShowOperationLayout(Windows& w) {
  forms::frmMain& f = w.main.get();
  setShown({f.Label1, f.Legend1, f.Command6, f.Back, f.Command7, f.Command8, f.Scroll,
            f.Picture2, f.Indexbox2, f.Picture1, f.Indexbox1, f.Selectbox, f.Filesframe},
           false);
  setShown({f.LegendFrame, f.ProgressFrame, f.ProgressBox}, true);
  f.Imagebox->Cls();
  f.Imagebox->show();
  f.Refresh();
}

void ShowDirectoryLayout(Windows& w) {
  forms::frmMain& f = w.main.get();
  setShown({f.Status1, f.Status2, f.Status3, f.Status4, f.Status5, f.Status6, f.Status9,
            f.Status10, f.Status11, f.Status12, f.LegendFrame, f.ProgressFrame, f.Imagebox,
            f.ProgressBox},
           false);
  setShown({f.Command6, f.Back, f.Command7, f.Command8, f.Indexbox1, f.Picture1}, true);
  // With a drive number of 0, Indexbox2 and Picture2 are hidden even if they were showing before.
  const bool holdsPartition = w.p.selectedPartition().DriveNumber != 0;
  setShown({f.Indexbox2, f.Picture2}, holdsPartition);
  setShown({f.Selectbox, f.Filesframe, f.Label1, f.Legend1}, true);
  f.Refresh();
  f.Selectscroll->setValueV(w.p.State.SelectedPartition);
  views::DrawSelectionList(w.p, f);
}

void ApplyVersionLayout(Windows& w) {
  forms::frmMain& f = w.main.get();
  const VersionRows rows = RowsForVersion(w.p.MajorVersion);
  w.p.view.PaneRows = rows.paneRows;
  w.p.view.MapRows = rows.mapRows;
  // On version 4 the form's existing places stand; no branch puts them back once the taller ones
  // are set.
  if (w.p.MajorVersion != 4) {
    kit::setTopTw(f.Legend1, 6360);
    kit::setHeightTw(f.Picture1, 4470);
    kit::setHeightTw(f.Picture2, 4470);
    kit::setHeightTw(f.Scroll, 4470);
    kit::setTopTw(f.LegendFrame, 5100);
    kit::setTopTw(f.ProgressFrame, 5100);
    kit::setTopTw(f.ProgressBox, 6105);
    kit::setHeightTw(f.Imagebox, 4120);
    kit::setTopTw(f.Imagebox, 870);
  }
  // Needs MapRows from above: 10 rows would give 770.
  w.p.view.MapCapacity = w.p.view.MapRows * 77;
}

}  // namespace vexa::shell
