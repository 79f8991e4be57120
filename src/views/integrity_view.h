// The two views of the integrity check dialog: the schedule view with the four frequencies,
// and the check view with the estimate, the elapsed time and the result line.
#pragma once

namespace vexa::forms {
class frmInt;
}

namespace vexa::views {

// Frame1 at top 600, 1815 high; the options, Label1 and Command1 shown; Label2 hidden.
void ShowScheduleView(forms::frmInt& f);
// Frame1 at top 1080, 1335 high, below the time lines; the options, Label1 and Command1
// hidden; Label2 shown.
void ShowCheckView(forms::frmInt& f);

}  // namespace vexa::views
