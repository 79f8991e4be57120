/*
 * Carries what the core reports while it works to the main window and the integrity dialog, and
 * ends the program. The core calls through pointers in Program; installMainViews points them at
 * the queued views, which pass each step to the window thread, where MainLoadView applies it to
 * frmMain. A step may arrive after that window has closed, so each MainLoadView method peeks at
 * the holder and drops the step when it is empty.
 */
#include "shell/windows.h"

#include "forms/frmAuto.h"
#include "forms/frmBoot.h"
#include "forms/frmDrives.h"
#include "forms/frmFilesLog.h"
#include "forms/frmInt.h"
#include "forms/frmMain.h"
#include "forms/frmMessage.h"
#include "forms/frmOptions.h"
#include "forms/frmStartup.h"
#include "forms/frmTour.h"
#include "forms/frmTourMess.h"
#include "shell/main_window.h"
#include "views/text.h"

namespace vexa::shell {

void MainLoadView::showPathLabel(const std::string& text) {
  forms::frmMain* f = w_.main.peek();
  if (!f) return;
  f->Label1->show();
  // The path is made of the names on the disk.
  f->Label1->setCaption(views::DiskText(text));
  f->Label1->Refresh();
}

void MainLoadView::setMainCloseEnabled(bool enabled) {
  if (forms::frmMain* f = w_.main.peek()) f->setCloseCommandEnabled(enabled);
}

void MainLoadView::setBusyPointer(bool busy) {
  if (forms::frmMain* f = w_.main.peek()) f->setBusyPointer(busy);
}

void MainLoadView::resetPaneScroll() {
  if (forms::frmMain* f = w_.main.peek()) f->Scroll->setValueV(0);
}

void MainLoadView::setCapacityLegend(const std::string& text) {
  if (forms::frmMain* f = w_.main.peek())
    f->Legend1->setCaption(views::ProgramText(text));
}

Windows::Windows(Program& program)
    : p(program),
      shell(program.shell),
      mainLoadView_(*this),
      loadView_(mainLoadView_),
      mainProgressView_(main),
      progressView_(mainProgressView_),
      dialogIntegrityView_(integrity),
      integrityView_(dialogIntegrityView_),
      defaultLoadView_(program.loadView),
      defaultProgressView_(program.progressView),
      defaultIntegrityView_(program.integrityView) {}

Windows::~Windows() {
  removeMainViews();
  // Forms still open go with the windows object (tests build one per case).
  for (kit::Form* f : std::initializer_list<kit::Form*>{
           main.peek(), tour.peek(), tourMess.peek(), automatic.peek(), integrity.peek(),
           options.peek(), boot.peek(), message.peek(), startup.peek(), filesLog.peek(),
           drives.peek()})
    delete f;
}

void Windows::installMainViews() {
  p.loadView = &loadView_;
  p.progressView = &progressView_;
  p.integrityView = &integrityView_;
}

// Each pointer goes back to its default only while it still points here, so a view set elsewhere
// stays and a second call, as from the destructor, changes nothing.
void Windows::removeMainViews() {
  if (p.loadView == &loadView_) p.loadView = defaultLoadView_;
  if (p.progressView == &progressView_) p.progressView = defaultProgressView_;
  if (p.integrityView == &integrityView_) p.integrityView = defaultIntegrityView_;
}

void Windows::End() {
  if (ended_) return;
  // Set before the unloads, so that a call of End set off by one of them returns at once and onEnd
  // runs only once.
  ended_ = true;
  tour.unload();
  tourMess.unload();
  startup.unload();
  CloseDialogs(*this);
  main.unload();
  if (onEnd) onEnd();
}

}  // namespace vexa::shell
