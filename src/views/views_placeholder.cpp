#include "views/panes.h"
#include "views/selection_list.h"

// Placeholder until the panes and the selection list land.
namespace vexa::views {
void DrawPanes(Program&, forms::frmMain&) {}
void ConnectPanes(Program&, forms::frmMain&) {}
void DrawSelectionList(Program&, forms::frmMain&) {}
void ConnectSelectionList(Program&, forms::frmMain&) {}
}  // namespace vexa::views
