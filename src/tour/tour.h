// The tour engine: the page counter's window, drawing a page with its layout, markers and
// entry actions, Next and Exit Tour, and the one hand-off protocol of the main window's
// controls that the pages ask for.
#pragma once

#include <functional>

class QWidget;

namespace vexa::forms {
class frmTour;
class frmMain;
}  // namespace vexa::forms

namespace vexa::shell {
class Windows;
}

namespace vexa::tour {

// Load (caption, topmost, top left corner), activation, Next and Exit Tour.
void ConnectTour(shell::Windows& w, forms::frmTour& f);
// The main window's Backup, Restore, Files Backup, Automatic Select and Integrity steps.
void ConnectHandOffs(shell::Windows& w, forms::frmMain& f);

// Clears the text area, then places the window, sets Next, the caption and the markers,
// draws the lines of TourPage and runs the page's entry actions.
void ShowTourPage(shell::Windows& w);
void NextPage(shell::Windows& w);
// Closes the dialogs and the main window, then ends the program.
void ExitTour(shell::Windows& w);

// Hides the marker (if any), closes the tour window, refreshes the main window, runs the
// body, moves TourPage to nextPage and shows the tour window again; `after` runs last. A body
// that returns false was called off: the tour window comes back at the same page (its
// activation puts the marker up again) and `after` does not run.
void HandOff(shell::Windows& w, QWidget* marker, const std::function<bool()>& body, int nextPage,
             const std::function<void()>& after = {});

// F6: the main window with the control the page asks for focused (or its menu open), and
// back to the tour window with its page's button focused.
void FocusMainWindow(shell::Windows& w);
void FocusTourWindow(shell::Windows& w);
void FocusPageButton(forms::frmTour& t);
// Backspace in a pane on page 7: the root with the demonstration marks, as a click on the
// tour window brings it back.
void ReturnToRoot(shell::Windows& w);

// Page 7's demonstration marks on the root of the first partition.
void SetDemonstrationMarks(shell::Windows& w);

}  // namespace vexa::tour
