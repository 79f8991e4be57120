#include "shell/main_window.h"

#include <QString>

#include "forms/frmAuto.h"
#include "forms/frmBoot.h"
#include "forms/frmDrives.h"
#include "forms/frmFilesLog.h"
#include "forms/frmInt.h"
#include "forms/frmMain.h"
#include "forms/frmMessage.h"
#include "forms/frmOptions.h"
#include "shell/colours.h"
#include "shell/system_menu.h"
#include "shell/windows.h"

namespace vexa::shell {

void ApplyMenuFlags(Windows& w, forms::frmMain& f) {
  f.SYSTEM_MENU->setEnabled(w.p.disk.SystemMenuEnabled);
  f.CONFIGURE_MENU->setEnabled(w.p.disk.ConfigureMenuEnabled);
  f.LOGICAL_MENU->setEnabled(w.p.disk.LogicalMenuEnabled);
}

void CloseDialogs(Windows& w) {
  w.automatic.unload();
  w.boot.unload();
  w.message.unload();
  w.options.unload();
  w.integrity.unload();
  // The System menu's windows belong to the main window and go with it.
  w.filesLog.unload();
  w.drives.unload();
}

void HelpContents(Windows& w) {
  QWidget* owner = w.main.peek();
  w.p.disk.LastResult =
      w.help.WinHelpA(owner, QString::fromStdString(w.shell.HelpPath), platform::kHelpContents, 0);
  // The tour window stays on top; the help the user asked for comes up above it, in the same
  // layer, rather than beneath it.
  if (QWidget* help = w.help.window(); help && help->isVisible()) {
    if (!(help->windowFlags() & Qt::WindowStaysOnTopHint)) {
      help->setWindowFlag(Qt::WindowStaysOnTopHint, true);
      help->show();
    }
    help->raise();
    help->activateWindow();
  }
}

void ConnectMain(Windows& w, forms::frmMain& f) {
  w.installMainViews();
  ApplyMenuFlags(w, f);
  // Shown without being modal; choosing it again brings the open window forward.
  QObject::connect(f.CONFIGURE_OPTIONS, &kit::MenuEntry::Click, &f, [&w] { w.options->Show(); });
  QObject::connect(f.CONFIGURE_BOOTDISK, &kit::MenuEntry::Click, &f, [&w] { w.boot->Show(); });
  QObject::connect(f.SYSTEM_DRIVES, &kit::MenuEntry::Click, &f, [&w] { ShowSystemDrives(w); });
  QObject::connect(f.SYSTEM_FILESLOG, &kit::MenuEntry::Click, &f, [&w] { ShowFilesLog(w); });
  QObject::connect(f.HELP_CONTENTS, &kit::MenuEntry::Click, &f, [&w] { HelpContents(w); });
  QObject::connect(&f, &kit::Form::Unloading, &f, [&w] {
    RestoreColours(w);
    CloseDialogs(w);
    w.removeMainViews();
  });
}

}  // namespace vexa::shell
