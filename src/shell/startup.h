// Start-up: the platform check, the user's colours saved, the welcome page, the splash while
// the disk is read, the main window with its panes and list, and the tour at page 1.
#pragma once

#include <cstdint>

namespace vexa::forms {
class frmStartup;
}

namespace vexa::shell {

class Windows;

// The whole sequence. It returns when the tour window is up at page 1, or earlier when the
// program ended (the platform was refused, or Exit Tour on the welcome page): w.ended().
void RunStartup(Windows& w);

// The splash window's load: its Close command is greyed.
void ConnectSplash(Windows& w, forms::frmStartup& f);

// Writes the main window's handle under "LoadStateNT" in section "Options" of IniPath.
void WriteLoadStateStamp(Windows& w);

// How long the splash stays up at least, in milliseconds: 1000, or VEXATOUR_SPLASH_MS.
uint32_t SplashHoldMs();

}  // namespace vexa::shell
