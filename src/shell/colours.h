// The tour's colour scheme and the user's own colours, swapped while the main window is up.
#pragma once

#include "shell/shell_state.h"

namespace vexa::shell {

// Reads the 25 system colours into SavedColours.
void SaveColours(ShellState& s);
void FillTourColours(ShellState& s);
// One SetSysColors call of 24 entries each: indexes 0 and 2 to 24. The desktop colour
// (index 1) is never changed.
void ApplyTourColours(const ShellState& s);
void RestoreColours(const ShellState& s);

}  // namespace vexa::shell
