#include "shell/windows.h"

#include "forms/frmAuto.h"
#include "forms/frmBoot.h"
#include "forms/frmInt.h"
#include "forms/frmMain.h"
#include "forms/frmMessage.h"
#include "forms/frmOptions.h"
#include "forms/frmStartup.h"
#include "forms/frmTour.h"
#include "forms/frmTourMess.h"
#include "schedule/options.h"
#include "shell/main_window.h"
#include "shell/message.h"
#include "shell/startup.h"
#include "tour/boot.h"
#include "tour/tour.h"
#include "tour/tour_message.h"

namespace vexa::shell {

void MainUi::showPathLabel(const std::string& text) {
  forms::frmMain* f = w_.main.peek();
  if (!f) return;
  f->Label1->show();
  f->Label1->setCaption(QString::fromLatin1(text.data(), int(text.size())));
  f->Label1->Refresh();
}

void MainUi::setMainCloseEnabled(bool enabled) {
  if (forms::frmMain* f = w_.main.peek()) f->setCloseCommandEnabled(enabled);
}

void MainUi::setBusyPointer(bool busy) {
  if (forms::frmMain* f = w_.main.peek()) f->setBusyPointer(busy);
}

void MainUi::resetPaneScroll() {
  if (forms::frmMain* f = w_.main.peek()) f->Scroll->setValueV(0);
}

void MainUi::setCapacityLegend(const std::string& text) {
  if (forms::frmMain* f = w_.main.peek())
    f->Legend1->setCaption(QString::fromLatin1(text.data(), int(text.size())));
}

Windows::Windows(Program& program) : p(program), mainUi_(*this), defaultUi_(program.ui) {
  main.onLoad([this](forms::frmMain& f) { ConnectMain(*this, f); });
  tour.onLoad([this](forms::frmTour& f) { tour::ConnectTour(*this, f); });
  tourMess.onLoad([this](forms::frmTourMess& f) { tour::ConnectTourMessage(*this, f); });
  message.onLoad([this](forms::frmMessage& f) { ConnectMessage(*this, f); });
  options.onLoad([this](forms::frmOptions& f) { schedule::ConnectOptions(p, f); });
  boot.onLoad([](forms::frmBoot& f) { tour::ConnectBoot(f); });
  startup.onLoad([this](forms::frmStartup& f) { ConnectSplash(*this, f); });
  automatic.onLoad([this](forms::frmAuto& f) {
    if (connectScheduler) connectScheduler(*this, f);
  });
  integrity.onLoad([this](forms::frmInt& f) {
    if (connectIntegrity) connectIntegrity(*this, f);
  });
}

Windows::~Windows() {
  removeMainUi();
  // Forms still open go with the windows object (tests build one per case).
  for (kit::Form* f : std::initializer_list<kit::Form*>{
           main.peek(), tour.peek(), tourMess.peek(), automatic.peek(), integrity.peek(),
           options.peek(), boot.peek(), message.peek(), startup.peek()})
    delete f;
}

void Windows::installMainUi() { p.ui = &mainUi_; }

void Windows::removeMainUi() {
  if (p.ui == &mainUi_) p.ui = defaultUi_;
}

void Windows::End() {
  if (ended_) return;
  ended_ = true;
  tour.unload();
  tourMess.unload();
  startup.unload();
  CloseDialogs(*this);
  main.unload();
  if (onEnd) onEnd();
}

}  // namespace vexa::shell
