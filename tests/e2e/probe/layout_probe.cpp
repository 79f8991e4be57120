// Where the end-to-end driver clicks: the program's own forms laid out by the program's own
// steps (the tour's pages, the main window, the message dialog), without showing them, and
// the centre of each control it presses printed in its window's pixels:
//
//   <name> <x> <y>
//
// Run under the same platform, fonts and style as the program it drives.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>

#include "app/wiring.h"
#include "forms/frmAuto.h"
#include "forms/frmMain.h"
#include "forms/frmMessage.h"
#include "forms/frmTour.h"
#include "kit/kit.h"
#include "model/program.h"
#include "shell/layouts.h"
#include "shell/message.h"
#include "shell/windows.h"
#include "tour/tour.h"

namespace {

void print(const char* name, QWidget* control, QWidget* window) {
  const QPoint c = control->mapTo(window, control->rect().center());
  std::printf("%s %d %d\n", name, c.x(), c.y());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vexa::kit::SetupApplication(app);
  vexa::Program p;
  vexa::shell::Windows w(p);
  vexa::app::Wire(w);

  // Next on the welcome page and on pages 2 and 6.
  for (int page : {0, 2, 6}) {
    p.TourPage = int16_t(page);
    vexa::tour::ShowTourPage(w);
    vexa::forms::frmTour& t = w.tour.get();
    print(page == 0 ? "next0" : page == 2 ? "next2" : "next6", t.Command1, &t);
  }

  // Backup, Restore and Files Backup on the main window as it is shown: maximized.
  vexa::forms::frmMain& m = w.main.get();
  vexa::shell::ApplyVersionLayout(w);
  m.setWindowStateV(vexa::kit::WindowState::Maximized);
  print("backup", m.Command1, &m);
  print("restore", m.Command2, &m);
  print("files_backup", m.Command7, &m);
  // The selection row's lower spin arrow (the next partition).
  const QPoint down = m.Selectscroll->mapTo(&m, QPoint(m.Selectscroll->width() / 2,
                                                       m.Selectscroll->height() * 3 / 4));
  std::printf("select_next %d %d\n", down.x(), down.y());

  // The menu bar: its height (the main window's controls sit below it), the titles of the
  // Automatic and Integrity menus, and the Select entry where its menu opens under its title.
  std::printf("menubar 0 %d\n", m.menuBar()->height());
  const QRect automatic = m.menuBar()->actionGeometry(m.AUTOMATIC_MENU->action());
  const QRect integrity = m.menuBar()->actionGeometry(m.INTEGRITY_MENU->action());
  std::printf("menu_automatic %d %d\n", automatic.center().x(), automatic.center().y());
  std::printf("menu_integrity %d %d\n", integrity.center().x(), integrity.center().y());
  QMenu* am = m.AUTOMATIC_MENU->menu();
  am->ensurePolished();
  am->adjustSize();
  const QRect select = am->actionGeometry(m.AUTOMATIC_SELECT->action());
  std::printf("automatic_select %d %d\n", automatic.left() + select.center().x(),
              automatic.bottom() + 1 + select.center().y());

  // The Help menu's title and its Contents entry where the menu opens under its title.
  const QRect help = m.menuBar()->actionGeometry(m.HELP_MENU->action());
  std::printf("menu_help %d %d\n", help.center().x(), help.center().y());
  QMenu* hm = m.HELP_MENU->menu();
  hm->ensurePolished();
  hm->adjustSize();
  const QRect contents = hm->actionGeometry(m.HELP_CONTENTS->action());
  std::printf("help_contents %d %d\n", help.left() + contents.center().x(),
              help.bottom() + 1 + contents.center().y());

  // Set on the scheduler dialog.
  vexa::forms::frmAuto& a = w.automatic.get();
  print("set", a.Command1, &a);

  // Yes and No of the restore's confirmation, as its layout places them for its text.
  QTimer::singleShot(0, &m, [&w] {
    vexa::forms::frmMessage* f = w.message.peek();
    if (!f) return;
    print("yes", f->Command2, f);
    print("no", f->Command3, f);
    f->requestClose();
  });
  vexa::shell::ShowMessage(
      w, " Logical drive C: is selected for restoration. Are you absolutely sure?", 2);
  std::fflush(stdout);
  return 0;
}
