// The tour's one-line message window: its three messages by TourMessageState.
#pragma once

namespace vexa::forms {
class frmTourMess;
}
namespace vexa::shell {
class Windows;
}

namespace vexa::tour {

// Clears the text area, then sets the heights and draws the lines of TourMessageState (0
// waiting, 1 running, 2 done) and refreshes; any other state only clears. It draws whether
// the window is shown or not.
void ShowTourMessage(shell::Windows& w);
// Activation in state 2 places the window, sets its caption and draws the message.
void ConnectTourMessage(shell::Windows& w, forms::frmTourMess& f);

}  // namespace vexa::tour
