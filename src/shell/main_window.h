// The main window's own steps: its menus, its unload (the user's colours come back), the
// menu flags of discovery, Help Contents, and closing the dialogs.
#pragma once

namespace vexa::forms {
class frmMain;
}

namespace vexa::shell {

class Windows;

// The main window's own events when it loads: its menus and its unload handler; installs the
// main window's views of the core (load view, progress view, operation host).
void ConnectMain(Windows& w, forms::frmMain& f);
// The System, Configure and Logical menus as discovery found drives and partitions.
void ApplyMenuFlags(Windows& w, forms::frmMain& f);
// Unloads frmAuto, frmBoot, frmMessage, frmOptions and frmInt, in this order, then the System
// menu's windows; a window that is not open is left alone.
void CloseDialogs(Windows& w);
// Help, Contents: our help window.
void HelpContents(Windows& w);

}  // namespace vexa::shell
