// The tour's colour scheme and the user's own colours, swapped while the main window is up.
#pragma once

namespace vexa::shell {

class Windows;

// Reads the 25 system colours into SavedColours.
void SaveColours(Windows& w);
void FillTourColours(Windows& w);
// One SetSysColors call of 24 entries each: indexes 0 and 2 to 24. The desktop colour
// (index 1) is never changed.
void ApplyTourColours(Windows& w);
void RestoreColours(Windows& w);

}  // namespace vexa::shell
