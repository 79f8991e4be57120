/*
 * Registers, for each form holder in the window set, the function that connects the form's events
 * once it loads. Wire itself connects nothing, so it has to run before start-up loads the first
 * form. The handlers keep references to the window set and its program, so both must outlive the
 * holders.
 */
#include "app/wiring.h"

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
#include "schedule/clock.h"
#include "schedule/options.h"
#include "schedule/scheduler.h"
#include "shell/main_window.h"
#include "shell/message.h"
#include "shell/startup.h"
#include "shell/system_menu.h"
#include "shell/windows.h"
#include "tour/boot.h"
#include "tour/tour.h"
#include "tour/tour_message.h"
#include "views/integrity_view.h"
#include "views/panes.h"
#include "views/selection_list.h"

namespace vexa::app {

void Wire(shell::Windows& w) {
  // The lambdas capture the Program itself through this reference, not the local name, so they
  // stay valid after Wire returns.
  Program& p = w.p;
  // Five subsystems share the main form, so their connections go together in its one load step.
  w.main.onLoad([&w, &p](forms::frmMain& f) {
    shell::ConnectMain(w, f);
    views::ConnectPanes(p, f);
    views::ConnectSelectionList(p, f);
    tour::ConnectHandOffs(w, f);
    schedule::ConnectScheduleClock(w, f);
  });
  w.tour.onLoad([&w](forms::frmTour& f) { tour::ConnectTour(w, f); });
  w.tourMess.onLoad([&w](forms::frmTourMess& f) { tour::ConnectTourMessage(w, f); });
  w.message.onLoad([&w](forms::frmMessage& f) { shell::ConnectMessage(w, f); });
  w.options.onLoad([&p](forms::frmOptions& f) { schedule::ConnectOptions(p, f); });
  w.automatic.onLoad([&w](forms::frmAuto& f) { schedule::ConnectScheduler(w, f); });
  // Nothing is captured here because ConnectBoot works from the form alone.
  w.boot.onLoad([](forms::frmBoot& f) { tour::ConnectBoot(f); });
  w.integrity.onLoad([&p](forms::frmInt& f) { views::ConnectIntegrityDialog(p, f); });
  w.startup.onLoad([&w](forms::frmStartup& f) { shell::ConnectSplash(w, f); });
  w.filesLog.onLoad([](forms::frmFilesLog& f) { shell::ConnectFilesLog(f); });
  w.drives.onLoad([](forms::frmDrives& f) { shell::ConnectDrives(f); });
}

}  // namespace vexa::app
