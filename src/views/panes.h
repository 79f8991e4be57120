// The two directory panes: drawing, selecting, scrolling and opening folders.
#pragma once

namespace vexa {
struct Program;
}
namespace vexa::forms {
class frmMain;
}

namespace vexa::views {

// Draws both panes from the current directory.
void DrawPanes(Program& p, forms::frmMain& f);
// Connects the panes' mouse, bar and scroll-bar events (called when frmMain loads).
void ConnectPanes(Program& p, forms::frmMain& f);

}  // namespace vexa::views
