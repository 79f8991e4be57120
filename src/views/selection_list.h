// The one-row partition selection list of the main window.
#pragma once

namespace vexa {
struct Program;
}
namespace vexa::forms {
class frmMain;
}

namespace vexa::views {

// Draws the row of the partition at the value of Selectscroll.
void DrawSelectionList(Program& p, forms::frmMain& f);
// Connects the list's double-clicks and its scroll bar's change step (called when frmMain loads).
void ConnectSelectionList(Program& p, forms::frmMain& f);

}  // namespace vexa::views
