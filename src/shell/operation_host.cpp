/*
 * Carries out on the program's forms what an operation asks for while it works, reaching each form
 * through its holder in Windows. Most calls look a form up with peek() and do nothing when it is
 * not loaded, so an operation can report its steps without knowing which windows are up. The
 * integrity dialog has an order of calls: showIntegrityDialog brings it up, the setters then fill
 * it, and after closeIntegrityDialog they change nothing.
 */
#include "shell/operation_host.h"

#include "forms/frmInt.h"
#include "forms/frmMain.h"
#include "kit/responsive.h"
#include "shell/layouts.h"
#include "shell/message.h"
#include "shell/windows.h"
#include "views/integrity_view.h"
#include "views/panes.h"
#include "views/selection_list.h"
#include "views/text.h"

namespace vexa::shell {

void MainOperationHost::showOperationLayout() {
  if (w_.main.loaded()) ShowOperationLayout(w_);
}

void MainOperationHost::showDirectoryLayout() {
  if (w_.main.loaded()) ShowDirectoryLayout(w_);
}

void MainOperationHost::setMainCloseEnabled(bool enabled) {
  if (forms::frmMain* f = w_.main.peek()) f->setCloseCommandEnabled(enabled);
}

// Needs no main window, since the dialog has a holder of its own. The operation waits here until
// the dialog has closed.
uint8_t MainOperationHost::showMessage(const std::string& s, uint8_t mode) {
  return ShowMessage(w_, views::ProgramText(s), mode);
}

void MainOperationHost::drawPanes() {
  if (forms::frmMain* f = w_.main.peek()) views::DrawPanes(w_.p, *f);
}

void MainOperationHost::drawSelectionList() {
  if (forms::frmMain* f = w_.main.peek()) views::DrawSelectionList(w_.p, *f);
}

void MainOperationHost::setPathLabelVisible(bool visible) {
  if (forms::frmMain* f = w_.main.peek()) f->Label1->setVisible(visible);
}

void MainOperationHost::showSelectionBarText(const std::string& s) {
  forms::frmMain* f = w_.main.peek();
  if (!f) return;
  f->SelectIndex->show();
  // Cleared first, or Print would draw the new text over the old.
  f->SelectIndex->Cls();
  f->SelectIndex->Print(4, 0, views::ProgramText(s));
  f->SelectIndex->Refresh();
}

// False also when no main window is loaded.
bool MainOperationHost::mainMaximized() {
  forms::frmMain* f = w_.main.peek();
  return f && f->windowStateV() == kit::WindowState::Maximized;
}

void MainOperationHost::showIntegrityDialog() {
  forms::frmInt& d = w_.integrity.get();
  d.Show();
  // On the screen before the check holds the thread: its lines are then drawn as they change.
  kit::PaintShownWindows();
  d.Refresh();
}

void MainOperationHost::setIntegrityCheckView() {
  if (forms::frmInt* d = w_.integrity.peek()) views::ShowCheckView(*d);
}

void MainOperationHost::setIntegrityProgressLine(const std::string& s) {
  forms::frmInt* d = w_.integrity.peek();
  if (!d) return;
  d->Text1->setTextValue(views::ProgramText(s));
  // Redrawn at once: the check holds the thread, so a repaint left to the event loop would come
  // late.
  d->Text1->Refresh();
}

void MainOperationHost::setIntegrityResult(const std::string& s) {
  forms::frmInt* d = w_.integrity.peek();
  if (!d) return;
  d->Label2->setCaption(views::ProgramText(s));
  d->Label2->Refresh();
}

void MainOperationHost::setIntegrityEstimate(const std::string& s) {
  forms::frmInt* d = w_.integrity.peek();
  if (!d) return;
  d->Label4->setCaption(views::ProgramText(s));
  d->Label4->Refresh();
}

void MainOperationHost::setIntegrityElapsed(const std::string& s) {
  forms::frmInt* d = w_.integrity.peek();
  if (!d) return;
  d->Label6->setCaption(views::ProgramText(s));
  d->Label6->Refresh();
}

void MainOperationHost::closeIntegrityDialog() { w_.integrity.unload(); }

}  // namespace vexa::shell
