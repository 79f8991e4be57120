// The two views of the integrity check dialog: the schedule view with the four frequencies,
// and the check view with the estimate, the elapsed time and the result line.
#pragma once

namespace vexa {
struct Program;
}

namespace vexa::forms {
class frmInt;
}

namespace vexa::views {

// Frame1 at top 600, 1815 high; the options, Label1 and Command1 shown; Label2 hidden.
void ShowScheduleView(forms::frmInt& f);
// Frame1 at top 1080, 1335 high, below the time lines; the options, Label1 and Command1
// hidden; Label2 shown.
void ShowCheckView(forms::frmInt& f);

// Text1: the next check's date, or " Next Backup" when none is set or under Always.
void ShowNextCheckText(const Program& p, forms::frmInt& f);

// The dialog's events, connected when it loads: its activation sets it up with Daily selected
// (storing nothing), the four options store their frequency once it is ready, and Check Now
// closes it.
void ConnectIntegrityDialog(Program& p, forms::frmInt& f);

}  // namespace vexa::views
