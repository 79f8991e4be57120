// The System menu's two windows: the Files log, the changes the last files backup found, and
// System drives, the physical drives and their partition tables as start-up read them. Both
// show what the program already holds; neither reads a disk.
#pragma once

namespace vexa::forms {
class frmFilesLog;
class frmDrives;
}  // namespace vexa::forms

namespace vexa::shell {

class Windows;

// Each window's own events when it loads: Close (and Escape) closes it.
void ConnectFilesLog(forms::frmFilesLog& f);
void ConnectDrives(forms::frmDrives& f);
// Shows the window filled afresh (brought forward when it is open already).
void ShowFilesLog(Windows& w);
void ShowSystemDrives(Windows& w);

}  // namespace vexa::shell
