// The main window's modes: the full and compact layouts, the progress view of an operation
// and the return to the directory view; and the moves start-up makes by system version.
#pragma once

namespace vexa::shell {

class Windows;

void ShowFullLayout(Windows& w);
void ShowCompactLayout(Windows& w);
void ShowOperationLayout(Windows& w);
void ShowDirectoryLayout(Windows& w);

// Pane rows, map rows and, on a major version other than 4, the taller panes and lower
// status frames; then MapCapacity.
void ApplyVersionLayout(Windows& w);

}  // namespace vexa::shell
