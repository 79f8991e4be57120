// The System menu's two windows: the Files log, the changes the last files backup found, and
// System drives, the physical drives and their partition tables as start-up read them. Both
// show what the program already holds; neither reads a disk.
#pragma once

#include <string>
#include <vector>

#include "model/ops_state.h"

namespace vexa {
struct Program;
}

namespace vexa::forms {
class frmFilesLog;
class frmDrives;
}  // namespace vexa::forms

namespace vexa::shell {

class Windows;

// One row of the Files log: the name with its folder, the kind of change, the size, the date
// and the time, as shown.
struct FilesLogRow {
  std::string name, change, size, date, time;
  bool operator==(const FilesLogRow&) const = default;
};
std::vector<FilesLogRow> FilesLogRows(const FilesBackupState& f);
// The line above the list: when the last files backup ran and what it found, or that there
// was none yet.
std::string FilesLogHeading(const Program& p);
// The change's kind as the log names it.
const char* ChangeText(const ChangeEntry& c);

// Each window's own events when it loads: Close (and Escape) closes it.
void ConnectFilesLog(forms::frmFilesLog& f);
void ConnectDrives(forms::frmDrives& f);
// Shows the window filled afresh (brought forward when it is open already).
void ShowFilesLog(Windows& w);
void ShowSystemDrives(Windows& w);

}  // namespace vexa::shell
