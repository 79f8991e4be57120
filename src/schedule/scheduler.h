// The automatic backup scheduler dialog: its load, the frequency, day, hour and minute with
// their steps, the two switches, the partition list and the ways it closes.
#pragma once

namespace vexa::forms {
class frmAuto;
}
namespace vexa::shell {
class Windows;
}

namespace vexa::schedule {

// The dialog's load (in its order) and the steps of its controls.
void ConnectScheduler(shell::Windows& w, forms::frmAuto& f);

// Sets the option buttons and the day, hour and minute controls from ScheduleFlags and
// NextBackup. Each control set to a new value runs its step, which may move NextBackup
// before the next line reads it.
void ShowSchedule(shell::Windows& w, forms::frmAuto& f);
// NextBackup into Text1.
void ShowNextBackupText(shell::Windows& w, forms::frmAuto& f);
// The partition list with its heart logos and status texts, and the selection bar.
void DrawScheduleList(shell::Windows& w, forms::frmAuto& f);

// The rows the list shows: every partition up to five.
int ScheduleListRows(shell::Windows& w);

}  // namespace vexa::schedule
