// The main window's one-second clock: the Date and Time boxes, the schedule watch and the
// scheduled backup it runs when the due minute comes.
#pragma once

namespace vexa::forms {
class frmMain;
}
namespace vexa::shell {
class Windows;
}

namespace vexa::schedule {

// Timer1's tick and the X key of the Date and Time boxes (called when frmMain loads).
void ConnectScheduleClock(shell::Windows& w, forms::frmMain& f);

// One tick: the Date and Time boxes, then, with the watch armed, the minimized caption, the
// due backup, or a missed minute's move to the next period.
void ScheduleTick(shell::Windows& w);

// The scheduled files backup of the first partition, and the schedule moved on after it.
void RunScheduledBackup(shell::Windows& w);

}  // namespace vexa::schedule
